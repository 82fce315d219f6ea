#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// The text of a PDF as pdftotext reads it. The PDF writer names some ideographs by the radical
// that shares their glyph; those come back as the ideographs.
inline QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x2F00 && c <= 0x2FDF)
            text[i] = QString(text[i]).normalized(QString::NormalizationForm_KC)[0];
        else if (c == 0x2ECB) // the simplified cart radical
            text[i] = QChar(0x8F66);
        else if (c == 0x2ED4) // the simplified gate radical
            text[i] = QChar(0x95E8);
    }
    return text;
}

// Checks what came back out of a PDF: each of shown is in the text, none of hidden; a failure
// names the piece and prints the whole text.
inline void ExpectPrintedTexts(const QString& text, const QStringList& shown,
                               const QStringList& hidden = {})
{
    for (const QString& s : shown)
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << '\n' << text.toStdString();
    for (const QString& s : hidden)
        EXPECT_FALSE(text.contains(s)) << s.toStdString() << '\n' << text.toStdString();
}
