#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace xlsx {

// Fills cells of an existing workbook (a template) and saves it under another name, keeping
// everything else of it: styles, formulas, other sheets, pictures. The formulas are calculated
// anew when the saved workbook is opened, so they see the values written. Rows and columns count
// from 0, as in the rest of this folder.
class WorkbookTemplate
{
public:
    // False when the file is missing or is not a readable workbook; errorString() says why.
    bool open(const QString& path);
    // The sheet the cells go to (names compare without regard to case); false when there is none.
    bool selectSheet(const QString& name);

    void setText(int row, int col, const QString& text);
    void setNumber(int row, int col, double value);
    // Empties the cell, keeping its format.
    void clear(int row, int col);

    // Writes the filled workbook, replacing an existing file only once it is complete. On
    // failure returns false and errorString() says why.
    bool saveAs(const QString& path);
    QString errorString() const { return m_error; }

private:
    struct Part
    {
        QString name;
        QByteArray data;
    };
    int partIndex(const QString& name) const;
    bool fail(const QString& why);

    QList<Part> m_parts;
    QStringList m_sheetNames;
    QStringList m_sheetPaths;
    QString m_sheet; // path of the selected sheet's part
    // Per sheet part: (row << 32 | col) -> QString, double or an invalid QVariant (empty).
    QMap<QString, QMap<quint64, QVariant>> m_edits;
    QString m_error;
};

} // namespace xlsx
