#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace xlsx {

// Reads the cells of an .xlsx workbook. open() reads the workbook and selects its first sheet;
// cells are then read by row and column, both counted from 0 (cell A1 is (0, 0)).
//
// The sheets and the string table are read as a stream, a piece at a time, and their cells kept
// compactly: a sheet is bounded by the cells and the text it holds (kMaxCells, kMaxTextChars), not
// by the size of its file, so that every sheet the program writes reads back whole.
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

    // The most cells a sheet may hold and the most characters of text a workbook's strings and
    // a sheet's own texts may hold together: some hundreds of megabytes kept.
    static constexpr qint64 kMaxCells = 24'000'000;
    static constexpr qint64 kMaxTextChars = 96'000'000;

    Reader();
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // False when the file is missing or is not a readable workbook; errorString() says why.
    bool open(const QString& path);
    QString errorString() const { return m_error; }
    // Whether the last open() or selectSheet() failed because the sheet or the workbook holds
    // more than the reader keeps (rather than being broken).
    bool tooLarge() const { return m_tooLarge; }

    // While a sheet is read: called with the bytes read of it and the bytes it holds; false stops
    // the reading (open() or selectSheet() then fail, errorString() saying "cancelled").
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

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

    // Test seam: the most bytes one part and all parts of a workbook may unpack to, and the most
    // cells a sheet may hold (0: the defaults). A part over a limit makes open() or selectSheet()
    // fail.
    static void setLimits(qint64 entryBytes, qint64 workbookBytes, qint64 cells = 0);

    // One cell as kept: its place, its kind and its value or the index of its text.
    struct Stored
    {
        qint32 row;
        quint32 colAndType; // the column in the low 16 bits, the kind above
        union {
            double number;
            qint64 text;
        };
    };

private:
    struct Archive;
    bool loadSheet(int index);
    bool loadStrings(const QString& part);
    bool fail(const QString& why);
    const Stored* find(int row, int col) const;

    std::unique_ptr<Archive> m_zip;
    QString m_error;
    bool m_tooLarge = false;
    Progress m_progress;
    QStringList m_sheetNames;
    QStringList m_sheetPaths;
    std::vector<QString> m_shared;
    qint64 m_sharedChars = 0;
    int m_current = -1;
    std::vector<Stored> m_cells;      // by row, then column
    std::vector<quint32> m_rowStarts; // where each row's cells begin; m_rows + 1 of them
    std::vector<QString> m_texts;     // the sheet's own texts (inline strings, formulas' text)
    int m_rows = 0;
    int m_cols = 0;
};

} // namespace xlsx
