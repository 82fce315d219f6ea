#include "PrintPage.h"

#include "MoneyText.h"
#include "posting/ListColumns.h"
#include "platform/print/FontMap.h"
#include "platform/clock/Clock.h"

#include <QDate>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QString kWholesaleForm = u"Dovrel家具有限公司批发送货单"_s;
const QString kStockInForm = u"山东Dovrel家具有限公司入库单"_s;

// Windows places a line of text by the top of its cell; the CJK faces' ideographs fill the
// em box from 0.88 em above the baseline.
constexpr qreal kAscent = 0.88;

// Padding loops stop here whatever the font says (a zero-width blank must not hang the job).
constexpr int kMaxPadding = 2000;
// Blank rows a filled page rules at most, whatever range of rows it is given.
constexpr qint64 kMaxFillRows = 1000;

bool isLeftTitle(const QString& t)
{
    return t == u"产品" || t == u"名称" || t == u"产品名称" || t == u"规格型号";
}

// atof: the leading number of a text, 0 when there is none.
double leadingNumber(const QString& s)
{
    const QByteArray bytes = s.toLatin1();
    return std::atof(bytes.constData());
}

// The fewest blanks (up to kMaxPadding) that, put around s as pad(s, n) puts them, make it at
// least width wide. The count is worked out from the blank's width and then checked against the
// text as measured, so that a long print measures each cell a few times, not once a blank.
template <typename Pad>
QString padded(const QFont& font, const QString& s, qreal width, int blanksPerStep, Pad pad)
{
    const qreal w = PrintTextWidth(font, s);
    if (w >= width)
        return s;
    const qreal blank = PrintTextWidth(font, u" "_s) * blanksPerStep;
    int n = blank > 0 ? int(std::min<qreal>(kMaxPadding, std::ceil((width - w) / blank)))
                      : kMaxPadding;
    while (n < kMaxPadding && PrintTextWidth(font, pad(s, n)) < width)
        ++n;
    while (n > 0 && PrintTextWidth(font, pad(s, n - 1)) >= width)
        --n;
    return pad(s, n);
}

// s with blanks added at both ends, one at each a step, until it is width wide.
QString centred(const QFont& font, const QString& s, qreal width)
{
    return padded(font, s, width, 2, [](const QString& t, int n) {
        const QString blanks(n, u' ');
        return blanks + t + blanks;
    });
}

// s with blanks in front until it is width wide (right-aligned), its end never past width.
QString rightAligned(const QFont& font, const QString& s, qreal width)
{
    QString out =
        padded(font, s, width, 1, [](const QString& t, int n) { return QString(n, u' ') + t; });
    if (out.size() > s.size() && PrintTextWidth(font, out) > width)
        out.remove(0, 1);
    return out;
}

// The row numbers' column is this wide at least.
constexpr qreal kRowNumberWidth = 80;
// A cell's text starts 15 after its column's left rule; it ends at least 5 before the right one,
// so that it stands 20 clear of the next column's text.
constexpr qreal kTextClearance = 20;
// The measuring of a print steps once this many rows.
constexpr int kMeasureStepRows = 64;

QString moneyText(QString s)
{
    if (s.startsWith(u'.'))
        s.prepend(u'0');
    const qsizetype dot = s.indexOf(u'.');
    if (!s.isEmpty() && dot < 0)
        s += u".00"_s;
    else if (dot >= 0 && dot == s.size() - 2)
        s += u'0';
    return s;
}

// The page total's row: the amount in capitals, blanks, the figures.
QString totalLine(qint64 cents, int blanks)
{
    const double magnitude = std::llabs(cents) / 100.0;
    const bool negative = cents < 0;
    const QString capitals =
        (negative ? u"合计金额：负"_s : u"合计金额："_s) + AmountToChineseCapital(magnitude);
    const QString figures =
        u"(小写:"_s + (negative ? u"-"_s : QString()) + FormatMoney(magnitude) + u"元)"_s;
    return capitals + QString(blanks, u' ') + figures;
}

// The total of grid rows first to end - 1 in cents; the stock-in note totals whole yuan.
qint64 pageCents(const PrintColumns& m, qint64 first, qint64 end, bool stockIn)
{
    qint64 cents = 0;
    for (qint64 r = std::max<qint64>(first, 1); r < std::min<qint64>(end, m.rowCents.size()); ++r)
        cents += m.rowCents[r];
    return stockIn ? cents / 100 * 100 : cents;
}

// The edges and the table's width from the columns' widths.
void placeColumns(PrintColumns& m)
{
    qreal x = 0;
    for (int c : std::as_const(m.printed)) {
        m.edges[c] = x;
        x += m.widths[c];
    }
    m.width = x;
}

// compose(n) with the most blanks n (at least one, up to kMaxPadding) that keep it within limit:
// its second part pushed to the right end without passing it.
template <typename Compose> QString spread(const QFont& font, qreal limit, Compose compose)
{
    const qreal one = PrintTextWidth(font, compose(1));
    const qreal blank = PrintTextWidth(font, u" "_s);
    int n = 1;
    if (one < limit && blank > 0)
        n += int(std::min<qreal>(kMaxPadding - 1, std::floor((limit - one) / blank)));
    while (n > 1 && PrintTextWidth(font, compose(n)) > limit)
        --n;
    while (n < kMaxPadding && PrintTextWidth(font, compose(n + 1)) <= limit)
        ++n;
    return compose(n);
}

bool isWholesale(const PrintPageParams& p)
{
    return p.title.contains(kWholesaleForm);
}

// Where a page's parts lie from the top, for a page of n rows.
struct PageRows
{
    qreal top = 0;   // the title's top
    qreal lineY = 0; // the line under the title
    qreal z = 0;     // the table's top
    qreal rowH = 0;
    qreal extra = 0; // how far a row's texts move down in its row
};

PageRows pageRows(const PrintPageParams& p, qint64 n)
{
    const int titleH = std::max(1, p.titleFontHeight);
    const int bodyH = std::max(1, p.bodyFontHeight);
    PageRows g;
    g.top = std::max<qreal>(p.top, 35);
    if (isWholesale(p))
        g.top += 50;
    g.lineY = g.top + titleH + 20;
    g.rowH = bodyH + 20;
    if (isWholesale(p)) {
        g.extra = n + 7 > 0 ? std::max<qint64>(0, 900 / (n + 7) - 70) : 0;
        g.rowH = std::max<qreal>(g.rowH + 2 * g.extra, 70);
    }
    // The table starts a title's height under the line above it, or lower where the line's own
    // font is larger: the date never runs into the table's rule and titles.
    g.z = g.lineY + std::max<qreal>(titleH, bodyH * 1.2 + 12);
    return g;
}

QStringList copyLabels(const QString& title, const QString& text2)
{
    if (title.contains(kStockInForm)) {
        QStringList labels = {u"(白)"_s, u" 仓"_s, u" 库"_s, u"  "_s, u"(黄)"_s, u" 采"_s,
                              u" 购"_s,  u" "_s,   u"  "_s,   u"(红)"_s, u" 供"_s, u" 应"_s,
                              u" 商"_s,  u"  "_s,  u"(蓝)"_s, u" 财"_s,  u" 务"_s, u" "_s};
        // Paid in cash: the supplier takes no copy, the red one goes to the accounts.
        if (text2.indexOf(u"现金"_s) > 0) {
            const QStringList cash = {u" 财"_s, u" 务"_s, u"  "_s, u"  "_s,
                                      QString(), QString(), QString()};
            for (int i = 0; i < cash.size(); ++i)
                labels[10 + i] = cash[i];
        }
        return labels;
    }
    if (title.contains(kWholesaleForm))
        return {u"(白)"_s, u" 存"_s, u" 根"_s, u"  "_s, u"(红)"_s, u" 客"_s,
                u" 户"_s,  u" "_s,   u"(蓝)"_s, u" 仓"_s, u" 库"_s,  u" "_s,
                u"(黄)"_s, u" 财"_s, u" 务"_s,  u" "_s,   u" "_s,    u" "_s};
    return {};
}

} // namespace

qreal PrintTextWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QList<PrintPageModel::Text> PrintPageModel::find(const QString& s) const
{
    QList<Text> found;
    for (const Text& t : texts)
        if (t.text == s)
            found << t;
    return found;
}

PrintColumns MeasurePrintColumns(const PrintGridSource& grid, const PrintPageParams& p)
{
    return *MeasurePrintColumns(grid, p, PrintMeasureStep());
}

std::optional<PrintColumns> MeasurePrintColumns(const PrintGridSource& grid,
                                                const PrintPageParams& p,
                                                const PrintMeasureStep& step)
{
    PrintColumns m;
    const int bodyH = std::max(1, p.bodyFontHeight);
    const QFont bodyFont = print::makeFont(u"宋体"_s, bodyH, 400);
    // Only as many columns as there are directives are ever printed.
    const int columns = std::max(0, std::min(grid.columnCount(), kPrintColumnSlots));
    m.widths = QList<qreal>(columns, 0);
    m.edges = QList<qreal>(columns, 0);
    m.directives = QList<int>(columns, 0);
    for (int c = 0; c < columns; ++c)
        m.titles << grid.text(0, c);
    for (int c = 0; c < columns; ++c) {
        if (c == 0) {
            m.widths[0] = kRowNumberWidth;
            m.directives[0] = 1;
            m.printed << 0;
            continue;
        }
        const int directive = p.columns.value(c);
        if (directive == 0)
            continue;
        const qreal w = grid.columnWidth(c);
        const qreal width = std::floor(w * w / (1.5 * bodyH));
        if (width <= 0)
            continue;
        m.directives[c] = directive;
        m.widths[c] = directive >= 2 ? directive : width;
        m.printed << c;
    }
    QList<int> amounts;
    for (int c : std::as_const(m.printed))
        if (m.titles[c] == u"金额")
            amounts << c;
    m.hasAmount = !amounts.isEmpty();

    // Columns printed at their screen width grow to hold their longest text, over every row of
    // the grid, so that all pages of a print have the same columns. The row numbers and the
    // columns of a fixed width (a form's) grow too, just enough to keep each text off the next
    // column: a big figure or a six-digit row number never runs into its neighbour. The 备注
    // column prints a long text smaller instead.
    QList<int> measured;
    for (int c : std::as_const(m.printed))
        if (c == 0 || m.titles[c] != u"备注" || m.directives[c] == 1)
            measured << c;
    QList<qreal> widest(columns, 0);
    m.rowCents = QList<qint64>(std::max(0, grid.rowCount()), 0);
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (step && r % kMeasureStepRows == 0 && !step(r))
            return std::nullopt;
        for (int c : std::as_const(measured)) {
            QString s = grid.text(r, c);
            if (IsMoneyTitle(m.titles[c]))
                s = moneyText(s);
            const qreal tw = PrintTextWidth(bodyFont, s);
            if (c != 0 && m.directives[c] == 1) {
                if (tw + kTextClearance > m.widths[c])
                    m.widths[c] = tw + std::max<qreal>(2 * bodyH, kTextClearance);
            } else {
                widest[c] = std::max(widest[c], tw);
            }
        }
        // Added up in cents: a sum of cents never leaves a residue that prints as 0.00.
        if (r > 0)
            for (int c : std::as_const(amounts))
                m.rowCents[r] += std::llround(leadingNumber(grid.text(r, c)) * 100);
    }
    for (int c : std::as_const(measured))
        if (c == 0 || m.directives[c] != 1)
            m.widths[c] = std::max(m.widths[c], widest[c] + kTextClearance);
    placeColumns(m);
    return m;
}

int FitPageTotals(const PrintPageParams& p, int rowsPerPage, PrintColumns* m)
{
    if (!m->hasAmount || rowsPerPage < 1)
        return 1;
    const QFont bodyFont = print::makeFont(u"宋体"_s, std::max(1, p.bodyFontHeight), 400);
    const bool stockIn = p.title.contains(kStockInForm);
    qreal widest = 0;
    int widestFirst = 1;
    const qint64 rows = m->rowCents.size();
    for (qint64 first = 1; first < rows; first += rowsPerPage) {
        const qint64 cents = pageCents(*m, first, first + rowsPerPage, stockIn);
        if (cents == 0)
            continue;
        const qreal w = PrintTextWidth(bodyFont, totalLine(cents, 1));
        if (w > widest) {
            widest = w;
            widestFirst = int(first);
        }
    }
    // The total row starts 15 in from the left border and ends 15 before the right one.
    const qreal extra = widest + 30 - m->width;
    if (extra <= 0)
        return widestFirst;
    qreal others = 0;
    for (int c : std::as_const(m->printed))
        if (c != 0)
            others += m->widths[c];
    for (int c : std::as_const(m->printed)) {
        if (others > 0 && c != 0)
            m->widths[c] += extra * m->widths[c] / others;
        else if (others <= 0 && c == 0)
            m->widths[c] += extra;
    }
    placeColumns(*m);
    // Rounding may leave the table a hair short: the last column takes it.
    if (m->width < widest + 30 && !m->printed.isEmpty()) {
        m->widths[m->printed.last()] += widest + 30 - m->width;
        placeColumns(*m);
    }
    return widestFirst;
}

PrintPageModel LayoutGridPage(const PrintGridSource& grid, const PrintPageParams& p)
{
    return LayoutGridPage(grid, p, MeasurePrintColumns(grid, p));
}

PrintPageModel LayoutGridPage(const PrintGridSource& grid, const PrintPageParams& p,
                              const PrintColumns& m)
{
    PrintPageModel page;
    // Positions are reals: no margin or count a page is given can overflow them.
    const qreal left = p.left;
    const int titleH = std::max(1, p.titleFontHeight);
    const int bodyH = std::max(1, p.bodyFontHeight);
    const QFont titleFont = print::makeFont(u"宋体"_s, titleH, 700);
    const QFont bodyFont = print::makeFont(u"宋体"_s, bodyH, 400);
    const QFont labelFont = print::makeFont(u"宋体"_s, 20, 400);
    const int labelH = 20;

    // Texts other than the cells also say how far the page reaches to the right.
    auto addText = [&](qreal x, qreal y, const QString& s, const QFont& f) {
        if (!s.isEmpty())
            page.texts.append({x, y, s, f});
    };
    auto addReachingText = [&](qreal x, qreal y, const QString& s, const QFont& f) {
        if (s.isEmpty())
            return;
        addText(x, y, s, f);
        page.right = std::max(page.right, x + PrintTextWidth(f, s));
        page.bottom = std::max(page.bottom, y + f.pixelSize());
    };
    auto addLine = [&](qreal x1, qreal y1, qreal x2, qreal y2) {
        page.lines.append(QLineF(x1, y1, x2, y2));
    };

    const QList<int>& printed = m.printed;
    const QList<qreal>& widths = m.widths;
    const QList<qreal>& edges = m.edges;
    const QStringList& titles = m.titles;
    const qreal right = left + m.width;
    page.tableRight = right;

    const bool stockIn = p.title.contains(kStockInForm);
    const PageRows g = pageRows(p, qint64(p.endRow) - p.firstRow);
    const qreal top = g.top;

    // Title, underlined, with the logo to its left.
    const qreal titleW = PrintTextWidth(titleFont, p.title);
    // A title wider than the table is centred over it too, but never runs off the paper (nor
    // pushes the logo off it).
    const qreal titleX =
        std::max(left + (right - left - titleW) / 2, p.logo.isNull() ? 0.0 : 150.0);
    addReachingText(titleX, top, p.title, titleFont);
    addLine(titleX, top + titleH, titleX + titleW, top + titleH);
    if (!p.logo.isNull()) {
        page.hasLogo = true;
        page.logoBox = QRectF(QPointF(titleX - 150, top - 35), QPointF(titleX - 10, top + 65));
    }

    // The line under the title: text2 on the left (its second part pushed to the right end),
    // the date or text3 in the middle. The date never covers text2: where the middle is taken it
    // stands between text2's parts, or after the first with the second moved on past it.
    const qreal lineY = g.lineY;
    const QString date = !p.text3.isEmpty()
                             ? p.text3
                             : u"日期:"_s + platform::Clock::today().toString(u"yyyy年MM月dd日 "_s);
    const qreal dateW = PrintTextWidth(bodyFont, date);
    qreal dateX = left + (right - left - dateW) / 2;
    const QString head = p.text2.trimmed();
    if (!head.isEmpty()) {
        const qreal headX = left + 15;
        // Underscores stand for blanks a part keeps inside it.
        const qsizetype blank = head.indexOf(u' ');
        const QString leftPart = QString(head.left(blank)).replace(u'_', u' ');
        const QString rightPart =
            blank < 0 ? QString() : QString(head.mid(blank + 1)).replace(u'_', u' ');
        const qreal clear = bodyH;
        const qreal leftEnd = headX + PrintTextWidth(bodyFont, leftPart);
        auto joined = [&](int n) { return leftPart + QString(n, u' ') + rightPart; };
        QString line = blank < 0 ? leftPart : spread(bodyFont, right - 15 - headX, joined);
        if (blank < 0) {
            dateX = std::max(dateX, leftEnd + clear);
        } else {
            const qreal rightStart =
                headX + PrintTextWidth(bodyFont, line) - PrintTextWidth(bodyFont, rightPart);
            if (dateX < leftEnd + clear || dateX + dateW + clear > rightStart) {
                dateX = (leftEnd + rightStart - dateW) / 2;
                if (dateX < leftEnd + clear) {
                    dateX = leftEnd + clear;
                    const qreal from = dateX + dateW + clear - headX;
                    line = padded(bodyFont, leftPart, from, 1,
                                  [&](const QString&, int n) {
                                      return leftPart + QString(std::max(1, n), u' ');
                                  }) +
                           rightPart;
                }
            }
        }
        addReachingText(headX, lineY, line, bodyFont);
    }
    addReachingText(dateX, lineY, date, bodyFont);

    const qreal rowH = g.rowH;
    const qreal extra = g.extra;

    // The table: a double rule, the column titles, then the rows, each under its rule.
    const qreal z = g.z;
    addLine(left, z - 11, right, z - 11);
    addLine(left, z - 10, right, z - 10);
    for (int c : printed)
        addText(left + edges[c] + 15, z + 3 + extra, centred(bodyFont, titles[c], widths[c] - 50),
                bodyFont);

    const qint64 available =
        std::max<qint64>(0, qint64(std::min(p.endRow, grid.rowCount())) - p.firstRow);
    const qint64 rows =
        p.fill ? std::clamp<qint64>(qint64(p.endRow) - p.firstRow, 0, kMaxFillRows) : available;
    for (qint64 i = 1; i <= rows; ++i) {
        const qint64 r = p.firstRow + i - 1;
        const qreal ruleY = z + i * rowH - 10;
        addLine(left, ruleY, right, ruleY);
        ++page.ruledRows;
        if (r >= grid.rowCount())
            continue;
        ++page.dataRows;
        const qreal y = z + i * rowH + 3 + extra;
        for (int c : printed) {
            const qreal cx = left + edges[c] + 15;
            const QString& t = titles[c];
            QString s = grid.text(int(r), c);
            if (c == 0) {
                addText(cx, y, centred(bodyFont, s, widths[c] - 50), bodyFont);
            } else if (isLeftTitle(t)) {
                addText(cx, y, s, bodyFont);
            } else if (IsMoneyTitle(t)) {
                s = moneyText(s);
                if (!s.isEmpty())
                    s = rightAligned(bodyFont, s, widths[c] - 30);
                addText(cx, y, s, bodyFont);
            } else if (t == u"备注") {
                QFont f = bodyFont;
                for (int h = bodyH - 1; h >= 1 && PrintTextWidth(f, s) > widths[c] - kTextClearance;
                     --h)
                    f = print::makeFont(u"宋体"_s, h, 400);
                addText(cx, y, s, f);
            } else {
                addText(cx, y, centred(bodyFont, s, widths[c] - 50), bodyFont);
            }
        }
    }

    // Ruling of the table: a double rule under the last row, the column edges, thick borders.
    qreal bottom = z + (rows + 1) * rowH - 10;
    addLine(left, bottom, right, bottom);
    addLine(left, bottom + 1, right, bottom + 1);
    for (int c : printed) {
        const qreal ex = left + edges[c] + widths[c];
        addLine(ex, z - 10, ex, bottom);
    }
    qint64 nextRow = rows + 1;
    auto closingRow = [&](const QString& s) {
        addReachingText(left + 15, z + nextRow * rowH + 3 + extra, s, bodyFont);
        ++nextRow;
        bottom = z + nextRow * rowH - 10;
        addLine(left, bottom, right, bottom);
        addLine(left, bottom + 1, right, bottom + 1);
    };
    if (!p.remark.isEmpty())
        closingRow(p.remark);

    const qint64 cents = pageCents(m, p.firstRow, qint64(p.firstRow) + available, stockIn);
    page.totalCents = cents;
    if (cents != 0) {
        // The figures pushed to the right end, inside the border; at least one blank, so that
        // a narrow table still shows the two forms apart.
        closingRow(spread(bodyFont, m.width - 30, [&](int n) { return totalLine(cents, n); }));
        page.hasTotalRow = true;
    }

    for (qreal d = 0; d < 3; ++d) {
        addLine(left + d, z - 10, left + d, bottom);
        addLine(right + d, z - 10, right + d, bottom);
    }
    page.right = std::max(page.right, right + 3);
    page.bottom = std::max(page.bottom, bottom + 1);

    addReachingText(left + 15, z + nextRow * rowH + 3 + extra, p.text1, bodyFont);

    const QStringList labels = copyLabels(p.title, p.text2);
    for (int i = 0; i < labels.size(); ++i)
        addReachingText(right + 10, titleH + labelH + rowH + top + 5 + i * labelH, labels[i],
                        labelFont);
    return page;
}

int PrintRowsThatFit(const PrintPageParams& p, bool hasAmount, qreal pageHeight)
{
    const int bodyH = std::max(1, p.bodyFontHeight);
    const int titleH = std::max(1, p.titleFontHeight);
    const bool labels = !copyLabels(p.title, p.text2).isEmpty();
    for (int n = kPrintMaxRowsPerPage; n >= 1; --n) {
        const PageRows g = pageRows(p, n);
        // The rows under the table: the remark, the total, text1.
        const qint64 closing = (p.remark.isEmpty() ? 0 : 1) + (hasAmount ? 1 : 0);
        const qint64 nextRow = n + 1 + closing;
        qreal bottom = g.z + nextRow * g.rowH - 10 + 1;
        if (!p.text1.isEmpty())
            bottom = std::max(bottom, g.z + nextRow * g.rowH + 3 + g.extra + bodyH);
        if (labels)
            bottom = std::max(bottom, titleH + 20 + g.rowH + g.top + 5 + 18 * 20);
        if (bottom <= pageHeight)
            return n;
    }
    return 0;
}

void PaintPage(QPainter* painter, const PrintPageModel& page, const QImage& logo)
{
    painter->save();
    painter->setPen(QPen(Qt::black, 1));
    if (page.hasLogo && !logo.isNull())
        painter->drawImage(page.logoBox, logo);
    for (const QLineF& l : page.lines)
        painter->drawLine(l);
    for (const PrintPageModel::Text& t : page.texts) {
        painter->setFont(t.font);
        painter->drawText(QPointF(t.x, t.y + kAscent * t.font.pixelSize()), t.text);
    }
    painter->restore();
}
