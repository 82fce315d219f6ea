#pragma once

#include <QProcess>
#include <QString>

// The text of a PDF as pdftotext reads it, with the radicals the page renderer uses for some
// characters (户 comes back as its Kangxi radical form) folded back.
inline QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() >= 0x2F00 && text[i].unicode() <= 0x2FDF)
            text[i] = QString(text[i]).normalized(QString::NormalizationForm_KC)[0];
    }
    return text;
}
