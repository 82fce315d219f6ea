#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace xlsx {

// A new .xlsx workbook built in memory and written by save(). Rows and columns count from 0
// (row 0, column 0 is cell A1). Cells hold either a text or a number.
class Workbook
{
public:
    // One cell of a row source: a text, a number, or nothing.
    struct Value
    {
        enum class Kind { Empty, Text, Number };
        Kind kind = Kind::Empty;
        QString text;
        double number = 0;
    };
    // Rows firstRow .. firstRow + rows - 1 of a sheet, columns 0 .. columns - 1, asked for cell by
    // cell while the workbook is written: a long list goes out without a copy of its cells.
    struct RowSource
    {
        int firstRow = 0;
        int rows = 0;
        int columns = 0;
        std::function<void(int row, int col, Value& value)> cell; // row counted from firstRow
    };

    class Sheet
    {
    public:
        void setText(int row, int col, const QString& text);
        void setNumber(int row, int col, double value);
        // Width in characters of the default font, as the spreadsheet program counts it.
        void setColumnWidth(int col, double width);
        // The number format of a column's number cells ("0.00": two decimals), its titles left
        // alone.
        void setColumnNumberFormat(int col, const QString& format)
        {
            m_formats.insert(col, format);
        }
        // The sheet's rows from a source; the cells set one by one lie above or below them.
        void setRows(RowSource source) { m_source = std::move(source); }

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
        QMap<int, QString> m_formats;
        RowSource m_source;
    };

    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Adds a sheet; the first one added is the sheet the spreadsheet program opens.
    Sheet& addSheet(const QString& name);
    int sheetCount() const { return int(m_sheets.size()); }
    Sheet& sheet(int index) { return *m_sheets[size_t(index)]; }

    // Strings inline in the cells instead of a shared string table (both are valid .xlsx). The
    // rows are then written out one by one as they are made, which keeps little in memory.
    void setInlineStrings(bool on) { m_inlineStrings = on; }
    // Called as the rows are written, with the rows written and the rows in all; false stops the
    // writing: save() then fails, removes the file and cancelled() is true.
    void setProgress(std::function<bool(qint64 done, qint64 total)> progress)
    {
        m_progress = std::move(progress);
    }
    bool cancelled() const { return m_cancelled; }

    // Writes the file, replacing an existing one. On failure returns false and errorString()
    // says why; a half-written file is removed.
    bool save(const QString& path);
    QString errorString() const { return m_error; }

private:
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    bool m_inlineStrings = false;
    std::function<bool(qint64, qint64)> m_progress;
    bool m_cancelled = false;
    QString m_error;
};

// "A" for column 0, "Z" for 25, "AA" for 26, ...
QString columnName(int col);
// "A1" for (0, 0), "AB12" for (11, 27).
QString cellName(int row, int col);
// The reverse of cellName; false for a text that is not a cell reference.
bool parseCellName(QStringView ref, int* row, int* col);

} // namespace xlsx
