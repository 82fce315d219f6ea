#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace xlsx {

// Reads the cells of an .xlsx workbook. open() reads the workbook and selects its first sheet;
// cells are then read by row and column, both counted from 0 (cell A1 is (0, 0)).
class Reader
{
public:
    struct Cell
    {
        enum class Type { Empty, Text, Number, Boolean, Error };
        Type type = Type::Empty;
        QString text;      // the text of a text, boolean or error cell
        double number = 0; // the value of a number or boolean cell
    };

    Reader();
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // False when the file is missing or is not a readable workbook; errorString() says why.
    bool open(const QString& path);
    QString errorString() const { return m_error; }

    QStringList sheetNames() const;
    int currentSheet() const { return m_current; }
    bool selectSheet(int index);
    // Sheet names compare without regard to case, as the spreadsheet program finds them.
    bool selectSheet(const QString& name);

    Cell cell(int row, int col) const;
    // The cell as text, as the spreadsheet program turns a value into text: numbers without
    // trailing zeros (12, 12.5), booleans TRUE/FALSE; "" for an empty cell.
    QString text(int row, int col) const;
    // By reference, e.g. text(u"AB12"_s); "" for an invalid reference.
    QString text(const QString& ref) const;

    // One past the last row and column that hold a cell in the current sheet.
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_cols; }

    static QString numberText(double value);

    // Test seam: the most bytes one part and all parts of a workbook may unpack to (0: the
    // defaults). A part over either limit makes open() or selectSheet() fail.
    static void setLimits(qint64 entryBytes, qint64 workbookBytes);

private:
    struct Archive;
    bool loadSheet(int index);
    bool fail(const QString& why);

    std::unique_ptr<Archive> m_zip;
    QString m_error;
    QStringList m_sheetNames;
    QStringList m_sheetPaths;
    QStringList m_shared;
    int m_current = -1;
    QHash<quint64, Cell> m_cells;
    int m_rows = 0;
    int m_cols = 0;
};

} // namespace xlsx
