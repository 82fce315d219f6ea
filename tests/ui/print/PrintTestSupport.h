#pragma once

#include "ui/print/PrintPage.h"

#include <QProcess>
#include <QStringList>

// A grid for the page layout: row 0 holds the column titles.
class TableSource : public PrintGridSource
{
public:
    TableSource(QList<QStringList> rows, QList<int> widths)
        : m_rows(std::move(rows)), m_widths(std::move(widths))
    {
    }
    int rowCount() const override { return int(m_rows.size()); }
    int columnCount() const override { return int(m_widths.size()); }
    QString text(int row, int col) const override
    {
        return row < m_rows.size() && col < m_rows[row].size() ? m_rows[row][col] : QString();
    }
    int columnWidth(int col) const override { return m_widths.value(col, -1); }

private:
    QList<QStringList> m_rows;
    QList<int> m_widths;
};

// The PDF writer names some ideographs of the CJK faces by the radical that shares their glyph
// (日 comes back as the Kangxi radical ⽇, 角 as ⻆); read back as the ideographs.
inline QString ideographs(const QString& s)
{
    static const QString radicals = QStringLiteral("⻅⻉⻋⻔⻘⻙⻚⻛⻜⻝⻢⻣⻥⻦⻧⻨⻩⻬⻮⻆⻓⻊");
    static const QString unified = QStringLiteral("见贝车门青韦页风飞食马骨鱼鸟卤麦黄齐齿角长足");
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const qsizetype k = radicals.indexOf(out[i]);
        if (k >= 0)
            out[i] = unified[k];
        else if (out[i].unicode() >= 0x2F00 && out[i].unicode() <= 0x2FDF) // Kangxi radicals
            out[i] = QString(out[i]).normalized(QString::NormalizationForm_KC)[0];
    }
    return out;
}

// The text of one page of a PDF (pages count from 1), as pdftotext reads it.
inline QString pdfPageText(const QString& pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return ideographs(QString::fromUtf8(p.readAllStandardOutput()));
}

inline int pdfPageCount(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}
