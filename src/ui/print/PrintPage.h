#pragma once

#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

// What a printed grid page reads from its grid.
class PrintGridSource
{
public:
    virtual ~PrintGridSource() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QString text(int row, int col) const = 0;
    virtual int columnWidth(int col) const = 0;
};

// One printed page, in drawing units (print::PrintDocument::kUnitsPerInch): texts placed by the
// top-left corner of their line, one-unit rules, the logo box.
struct PrintPageModel
{
    struct Text
    {
        qreal x = 0;
        qreal y = 0;
        QString text;
        QFont font;
    };
    QList<Text> texts;
    QList<QLineF> lines;
    bool hasLogo = false;
    QRectF logoBox;

    // For the checks of a page: the grid rows drawn, the ruled row positions (data rows and
    // blank fill rows), the table's right edge, the page total in cents as printed.
    int dataRows = 0;
    int ruledRows = 0;
    qreal tableRight = 0;
    qint64 totalCents = 0;
    bool hasTotalRow = false;
    // How far the page reaches to the right and down (its texts and rules), in drawing units.
    qreal right = 0;
    qreal bottom = 0;

    // The texts whose string equals s (for tests and the copy labels).
    QList<Text> find(const QString& s) const;
};

// A printed table has at most this many columns: the grid's columns past them never print.
constexpr int kPrintColumnSlots = 38;
// The rows a page may be set to hold at most.
constexpr int kPrintMaxRowsPerPage = 100;

struct PrintPageParams
{
    int firstRow = 1;
    int endRow = 2;
    QString title;
    int left = 100;
    int top = 50;
    QString text1;
    QString text2;
    bool fill = false;
    QString text3;
    QString remark;
    QImage logo;
    int titleFontHeight = 50;
    int bodyFontHeight = 30;
    // The print directive of each grid column (index = grid column, a column past the list is 0):
    // 0 not printed, 1 printed at a width taken from its screen width and widened to its texts,
    // 2 or more printed at that width. Column 0 always prints.
    QList<int> columns;
};

// The table's columns as one print measures them, once over all the grid's rows: every page of
// the print has the same columns, and every text of a column lies inside it (the 备注 column
// prints a long text smaller instead).
struct PrintColumns
{
    QList<int> printed;     // the grid columns printed, in order
    QList<int> directives;  // the directives as printed (column 0 is 1, a column 0 wide is 0)
    QList<qreal> widths;    // by grid column, the row numbers' column 0 included
    QList<qreal> edges;     // left edge of each printed column, from the left margin
    QStringList titles;     // the column titles (grid row 0)
    qreal width = 0;        // the table's width
    bool hasAmount = false; // a 金额 column prints, so a page may close with its total
    // The 金额 figures of each grid row in cents, added up over the 金额 columns printed
    // (index = grid row, row 0 the titles' 0): a page's total is the sum of its rows'.
    QList<qint64> rowCents;
};

// Called now and then while a print's columns are measured, with the grid rows measured so far;
// false stops the measuring.
using PrintMeasureStep = std::function<bool(qint64 rows)>;

PrintColumns MeasurePrintColumns(const PrintGridSource& grid, const PrintPageParams& params);
// The same, stepping as it goes; nothing when a step said stop.
std::optional<PrintColumns> MeasurePrintColumns(const PrintGridSource& grid,
                                                const PrintPageParams& params,
                                                const PrintMeasureStep& step);
// Widens the table (its columns after the row numbers, in proportion to their widths) so that
// the total row of every page of a print at rowsPerPage rows a page fits inside its borders.
// Returns the first grid row of the page whose total row is the widest (1 when none has one).
int FitPageTotals(const PrintPageParams& params, int rowsPerPage, PrintColumns* columns);
// Lays out one page of grid rows firstRow to endRow - 1 with the columns measured for the print.
PrintPageModel LayoutGridPage(const PrintGridSource& grid, const PrintPageParams& params,
                              const PrintColumns& columns);
// The same for a page printed alone: its columns are measured first.
PrintPageModel LayoutGridPage(const PrintGridSource& grid, const PrintPageParams& params);
// The most data rows (up to kPrintMaxRowsPerPage) a page of pageHeight drawing units holds at these settings,
// the rows under the table (remark, a total when the table has a 金额 column, text1) included;
// 0 when not even one row fits.
int PrintRowsThatFit(const PrintPageParams& params, bool hasAmount, qreal pageHeight);
// Draws a laid-out page; logo is drawn into the model's logo box when the model has one.
void PaintPage(QPainter* painter, const PrintPageModel& page, const QImage& logo);

// Helpers of the layout, also used by the other printed forms.
qreal PrintTextWidth(const QFont& font, const QString& text);
