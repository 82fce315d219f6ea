#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace xlsx {

// A new .xlsx workbook built in memory and written by save(). Rows and columns count from 0
// (row 0, column 0 is cell A1). Cells hold either a text or a number.
class Workbook
{
public:
    class Sheet
    {
    public:
        void setText(int row, int col, const QString& text);
        void setNumber(int row, int col, double value);
        // Width in characters of the default font, as the spreadsheet program counts it.
        void setColumnWidth(int col, double width);

        const QString& name() const { return m_name; }

    private:
        friend class Workbook;
        explicit Sheet(const QString& name) : m_name(name) {}

        struct Key
        {
            int row;
            int col;
            bool operator<(const Key& o) const { return row != o.row ? row < o.row : col < o.col; }
        };
        QString m_name;
        QMap<Key, QVariant> m_cells; // QString or double
        QMap<int, double> m_widths;
    };

    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Adds a sheet; the first one added is the sheet the spreadsheet program opens.
    Sheet& addSheet(const QString& name);
    int sheetCount() const { return int(m_sheets.size()); }
    Sheet& sheet(int index) { return *m_sheets[size_t(index)]; }

    // Strings inline in the cells instead of a shared string table (both are valid .xlsx).
    void setInlineStrings(bool on) { m_inlineStrings = on; }

    // Writes the file, replacing an existing one. On failure returns false and errorString()
    // says why; a half-written file is removed.
    bool save(const QString& path);
    QString errorString() const { return m_error; }

private:
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    bool m_inlineStrings = false;
    QString m_error;
};

// "A" for column 0, "Z" for 25, "AA" for 26, ...
QString columnName(int col);
// "A1" for (0, 0), "AB12" for (11, 27).
QString cellName(int row, int col);
// The reverse of cellName; false for a text that is not a cell reference.
bool parseCellName(QStringView ref, int* row, int* col);

} // namespace xlsx
