/*
 * Collects sheets of cells in memory, writes them to an .xlsx file through libxlsxwriter, and
 * converts between positions counted from 0 and references such as "A1". The setters only store
 * values; the library sees nothing until save(), which goes through the sheets in the order they
 * were added. For each sheet it sets widths and number formats, then writes the single cells above
 * the row source, the source's rows and the single cells below. Once the library's workbook
 * exists, a failure closes it, removes the file and leaves the reason in m_error.
 */
#include "Workbook.h"

#include <QFile>

#include <xlsxwriter.h>

namespace xlsx {

void Workbook::Sheet::setText(int row, int col, const QString& text)
{
    // The type held by the QVariant decides in save() whether the cell goes out as a number or as
    // text. A second call for the same cell replaces the first, whichever setter made it.
    m_cells.insert({row, col}, QVariant(text));
}

void Workbook::Sheet::setNumber(int row, int col, double value)
{
    m_cells.insert({row, col}, QVariant(value));
}

void Workbook::Sheet::setColumnWidth(int col, double width)
{
    m_widths.insert(col, width);
}

Workbook::Workbook() = default;
Workbook::~Workbook() = default;

Workbook::Sheet& Workbook::addSheet(const QString& name)
{
    // Each sheet has its own allocation, so the reference returned stays valid when later sheets
    // make the vector grow. The constructor is private to Sheet and its friend Workbook, hence the
    // plain new.
    m_sheets.push_back(std::unique_ptr<Sheet>(new Sheet(name)));
    return *m_sheets.back();
}

namespace {

QString describe(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

} // namespace

bool Workbook::save(const QString& path)
{
    // Both are reset so that a save after a failed or cancelled one reports only its own outcome.
    m_error.clear();
    m_cancelled = false;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    options.constant_memory = m_inlineStrings ? 1 : 0;
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book) {
        m_error = QStringLiteral("cannot create workbook %1").arg(path);
        return false;
    }

    // workbook_close() also frees the book, so a caller must return at once and touch neither the
    // book nor its sheets and formats again.
    auto fail = [&](const QString& why) {
        m_error = why;
        // Closing writes the file; an abandoned workbook must not leave one behind.
        workbook_close(book);
        QFile::remove(path);
        return false;
    };

    // Progress counts only the rows of the row sources, over all sheets together; cells set one by
    // one are not in the total.
    qint64 total = 0;
    for (const auto& sheet : m_sheets)
        total += sheet->m_source.rows;
    qint64 done = 0;
    // Rows written since the progress was last told.
    constexpr int kProgressRows = 256;

    for (const auto& sheet : m_sheets) {
        const QByteArray name = sheet->m_name.toUtf8();
        // With a null name the library makes up a default sheet name itself.
        lxw_worksheet* ws =
            workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.constData());
        if (!ws)
            return fail(QStringLiteral("invalid sheet name \"%1\"").arg(sheet->m_name));
        for (auto w = sheet->m_widths.cbegin(); w != sheet->m_widths.cend(); ++w) {
            const lxw_error e = worksheet_set_column(ws, lxw_col_t(w.key()), lxw_col_t(w.key()),
                                                     w.value(), nullptr);
            if (e != LXW_NO_ERROR)
                return fail(describe(e));
        }
        // Column formats apply to number cells; formats are the workbook's, made once each.
        QMap<int, lxw_format*> formats;
        for (auto f = sheet->m_formats.cbegin(); f != sheet->m_formats.cend(); ++f) {
            lxw_format* format = workbook_add_format(book);
            if (!format)
                return fail(QStringLiteral("cannot add a number format"));
            const QByteArray code = f.value().toUtf8();
            format_set_num_format(format, code.constData());
            formats.insert(f.key(), format);
        }
        // A column without a format gives null, which the library takes as its default cell
        // format.
        auto formatOf = [&](int col) { return formats.value(col, nullptr); };
        auto writeText = [&](int row, int col, const QString& value) {
            const QByteArray text = value.toUtf8();
            // An empty text is an empty cell (the writer would store a blank cell otherwise).
            if (text.isEmpty())
                return LXW_NO_ERROR;
            return worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), text.constData(),
                                          nullptr);
        };
        auto cellFailure = [&](int row, int col, lxw_error e) {
            return fail(QStringLiteral("%1: %2").arg(cellName(row, col), describe(e)));
        };
        const RowSource& source = sheet->m_source;
        // The map is ordered by row then column, which the inline-string mode requires: the cells
        // above the source's rows, its rows, then the cells below them.
        auto writeCells = [&](bool above) {
            for (auto c = sheet->m_cells.cbegin(); c != sheet->m_cells.cend(); ++c) {
                const int row = c.key().row;
                // With firstRow 2 and rows 3, the first pass writes rows 0 and 1 and the second
                // starts at row 5. Rows 2 to 4 belong to the source: a cell set singly there is
                // written by neither pass.
                if (source.rows > 0 &&
                    (above ? row >= source.firstRow : row < source.firstRow + source.rows))
                    continue;
                // Without a source the first pass has already written every cell, so the second
                // has nothing left to do.
                if (source.rows == 0 && !above)
                    break;
                lxw_error e;
                if (c.value().typeId() == QMetaType::Double)
                    e = worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(c.key().col),
                                               c.value().toDouble(), formatOf(c.key().col));
                else
                    e = writeText(row, c.key().col, c.value().toString());
                if (e != LXW_NO_ERROR)
                    return cellFailure(row, c.key().col, e);
            }
            return true;
        };
        if (!writeCells(true))
            return false;
        Value value;
        for (int i = 0; i < source.rows; ++i) {
            // Asked before the row is written, so the first call comes with 0 done. The count runs
            // on from sheet to sheet: 600 rows in all give calls at 0, 256 and 512, then the
            // closing one with 600.
            if (m_progress && done % kProgressRows == 0 && !m_progress(done, total)) {
                m_cancelled = true;
                return fail(QStringLiteral("cancelled"));
            }
            ++done;
            const int row = source.firstRow + i;
            for (int col = 0; col < source.columns; ++col) {
                // One Value serves all cells, so its kind is reset here; otherwise a source that
                // leaves a cell alone would repeat the cell before it. The text and number keep
                // their old contents and count only when the source sets the matching kind.
                value.kind = Value::Kind::Empty;
                source.cell(i, col, value);
                lxw_error e = LXW_NO_ERROR;
                if (value.kind == Value::Kind::Number)
                    e = worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), value.number,
                                               formatOf(col));
                else if (value.kind == Value::Kind::Text)
                    e = writeText(row, col, value.text);
                if (e != LXW_NO_ERROR)
                    return cellFailure(row, col, e);
            }
        }
        if (!writeCells(false))
            return false;
    }
    // The last call reports the full count and is the last chance to cancel before the file is
    // completed.
    if (m_progress && !m_progress(done, total)) {
        m_cancelled = true;
        return fail(QStringLiteral("cancelled"));
    }
    // The book is freed even when closing fails, so this branch cleans up by itself: going through
    // fail() would close it a second time.
    const lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR) {
        m_error = QStringLiteral("cannot write %1: %2").arg(path, describe(e));
        QFile::remove(path);
        return false;
    }
    return true;
}

// Letters count from 1 to 26 with no zero digit, hence the n - 1 in both places. For col 27, n is
// 28: 27 % 26 gives B, n becomes 1 and gives A, so the name is "AB".
QString columnName(int col)
{
    QString name;
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

QString cellName(int row, int col)
{
    return columnName(col) + QString::number(row + 1);
}

// Takes letters of either case followed by digits and nothing else, so "$A$1" is refused. "AB12"
// gives c = 1 * 26 + 2 = 28 and r = 12, hence column 27 and row 11. The outputs are set only on
// success.
bool parseCellName(QStringView ref, int* row, int* col)
{
    int i = 0;
    long long c = 0;
    // isLetter() and isDigit() also accept characters of other scripts, for which the arithmetic
    // would be wrong; the tests against 128 keep to ASCII.
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        // An .xlsx sheet has at most 16384 columns and 1048576 rows. Testing after each character
        // also keeps a long text from overflowing the sum.
        if (c > 16384)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    long long r = 0;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit() || ref[i].unicode() >= 128)
            return false;
        r = r * 10 + (ref[i].unicode() - u'0');
        if (r > 1048576)
            return false;
    }
    // Rows count from 1 in a reference, so "A0" names no cell.
    if (r == 0)
        return false;
    *row = int(r - 1);
    *col = int(c - 1);
    return true;
}

} // namespace xlsx
