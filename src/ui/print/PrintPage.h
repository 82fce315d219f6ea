#pragma once

#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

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

    // The texts whose string equals s (for tests and the copy labels).
    QList<Text> find(const QString& s) const;
};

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
    // The inputs the page shares with the rest of the program.
    QString remark;
    QImage logo;
    int titleFontHeight = 50;
    int bodyFontHeight = 30;
    int* columns = nullptr; // the per-column print directives; entries may be changed
    int columnSlots = 0;
};

// Lays out one page of grid rows firstRow to endRow - 1.
PrintPageModel LayoutGridPage(const PrintGridSource& grid, const PrintPageParams& params);
// Draws a laid-out page; logo is drawn into the model's logo box when the model has one.
void PaintPage(QPainter* painter, const PrintPageModel& page, const QImage& logo);

// Helpers of the layout, also used by the other printed forms.
qreal PrintTextWidth(const QFont& font, const QString& text);
