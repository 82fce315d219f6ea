/*
 * Paints the background picture, the company title and a chart of process boxes, and lets an
 * administrator move and stretch the boxes with the mouse. OnInitialUpdate or ShowProcessChart
 * opens the recordset that both painting and dragging read. A press picks a row and a chart mode,
 * moves and the release pass through ApplyDrag, which writes the changed cell values to that row,
 * and the next paint reads them back. Apart from this, a timer reads the users online every 10
 * seconds and puts them in the status bar.
 */
#include "MervantaView.h"

#include "posting/TextRules.h"

#include "Progress.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/print/FontMap.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// A number column read the way the chart always read it: a text's leading digits, 0 when none.
int intValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        // Only an optional sign and the digits after it count: " 12cm" gives 12, "-3.7" gives -3,
        // and "abc" or a lone "+" gives 0.
        const QString s = v.toString().trimmed();
        int i = 0;
        if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
            ++i;
        while (i < s.size() && s[i].isDigit())
            ++i;
        return s.left(i).toInt();
    }
    return static_cast<int>(v.toDouble()); // truncates toward zero
}

bool containsPoint(const QRect& r, const QPoint& p) // left <= x < right, top <= y < bottom
{
    // Written out because the right and bottom edges are excluded: a box from 100 with width 50
    // holds 100 to 149, so of two boxes side by side only one contains a given point.
    return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() &&
           p.y() < r.top() + r.height();
}

QRect bandRect(int left, int top, int right, int bottom)
{
    // right and bottom are exclusive here, unlike QRect's own right() and bottom(): 95 to 105 is
    // 10 wide and covers 95 to 104.
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

CMervantaView::CMervantaView(const CFrameEnv* env, QWidget* parent) : QWidget(parent), m_pApp(env)
{
    setObjectName(u"CMervantaView"_s);
    setAutoFillBackground(true);
    // The start-up has already warned about a missing picture.
    if (m_pApp && QFile::exists(m_pApp->appFolder + u"背景.jpg"_s))
        m_picBackground.LoadPictureFile(m_pApp->appFolder + u"背景.jpg"_s);
}

CMervantaView::~CMervantaView() = default;

void CMervantaView::OnInitialUpdate()
{
    // The default title stays when there is no environment or Info.txt cannot be read.
    m_strCompanyName = u"XX公司生产管理系统"_s;
    if (!m_pApp)
        return;
    bool ok = false;
    const QString first = text::readFirstLine(m_pApp->dataFolder + u"Info.txt"_s, &ok);
    if (ok)
        m_strCompanyName = first;
    OpenProcessSet(u"SELECT * FROM 工序"_s);
    // The test keeps a second call from starting a second timer, whose identifier would replace
    // the first so that it could no longer be stopped.
    if (!m_nTimerId)
        m_nTimerId = startTimer(10000);
    // The first pass runs at once, so the list does not wait 10 seconds.
    OnTimer();
}

void CMervantaView::OpenProcessSet(const db::BoundStatement& statement)
{
    db::Connection* connection = m_pApp && m_pApp->connection ? m_pApp->connection() : nullptr;
    if (!connection)
        return;
    try {
        // The new set is built before the old one is replaced, so a failing query leaves the
        // previous chart in place.
        auto set = std::make_unique<db::Recordset>(*connection, statement.sql, statement.values);
        m_pProcessSet = std::move(set);
    } catch (const db::DbError& e) {
        ui::MessageBox::info(this, e.description());
    }
}

db::BoundStatement CMervantaView::ProcessChartSql(const QString& category)
{
    // The category is taken literally: a "_" or "%" in its name matches only itself.
    return db::BoundStatement(u"SELECT * FROM 工序 Where "_s) +
           textrules::LikePrefix(u"工序类别"_s, category);
}

void CMervantaView::ShowProcessChart(const QString& category)
{
    OpenProcessSet(ProcessChartSql(category));
    // Shows a hidden chart and also ends a running drag, because m_nDragRow is a position in the
    // set just replaced.
    m_nChartMode = CHART_IDLE;
    update();
}

void CMervantaView::StopOnlineTimer()
{
    if (m_nTimerId)
        killTimer(m_nTimerId);
    // Zero means no timer, and it lets OnInitialUpdate start one again.
    m_nTimerId = 0;
}

bool CMervantaView::IsOnlineTimerActive() const
{
    return m_nTimerId != 0;
}

void CMervantaView::timerEvent(QTimerEvent*)
{
    OnTimer();
}

void CMervantaView::OnTimer()
{
    db::Connection* connection = m_pApp && m_pApp->connection ? m_pApp->connection() : nullptr;
    if (!connection || !connection->isOpen())
        return;
    try {
        m_pUserSet =
            std::make_unique<db::Recordset>(*connection, u"SELECT 用户名, 备注 FROM 用户密码"_s);
        QString online;
        // Each name is followed by a space, so two users online give "A B " and none gives an
        // empty text.
        for (m_pUserSet->moveFirst(); !m_pUserSet->isEOF(); m_pUserSet->moveNext()) {
            if (m_pUserSet->value(u"备注"_s).toString() == u"在线"_s)
                online += m_pUserSet->value(u"用户名"_s).toString() + u' ';
        }
        m_pUserSet->close();
        // Assigned only after the whole set was read, so an error halfway leaves the last full
        // list.
        m_strOnlineUsers = online;
    } catch (const db::DbError&) {
        // A workstation that lost the share keeps the last list; the next pass tries again.
        m_pUserSet.reset();
        return;
    }
    m_pUserSet.reset();
    if (CProgStatusBar* bar = StatusBar()) {
        bar->SetPaneText(0, m_strOnlineUsers);
        bar->SetPaneText(1, u"在线用户"_s);
    }
}

CProgStatusBar* CMervantaView::StatusBar() const
{
    // Takes the bar that carries the status bar identifier or sits directly in the window. Null
    // when the window has none, so callers test for it.
    for (CProgStatusBar* bar : window()->findChildren<CProgStatusBar*>()) {
        if (bar->property("ctrlId").toInt() == AFX_IDW_STATUS_BAR ||
            bar->parentWidget() == window())
            return bar;
    }
    return nullptr;
}

QRect CMervantaView::ChartBoxRect(int x, int y, int w, int h) const
{
    // Turns cells into pixels: with the chart at 100 and cells 40 wide, x = 3 and w = 2 give a
    // left edge of 220 and a width of 80.
    const int left = m_nChartLeft + m_nCellWidth * x;
    const int top = m_nChartTop + m_nCellHeight * y;
    return QRect(left, top, m_nCellWidth * w, m_nCellHeight * h);
}

// Reads the row the set stands on, so the caller has to position it first and catch DbError.
CMervantaView::Box CMervantaView::ReadBox() const
{
    Box b;
    b.x = intValue(m_pProcessSet->value(u"x"_s));
    b.y = intValue(m_pProcessSet->value(u"y"_s));
    // A box is never narrower or lower than one cell.
    b.w = qMax(1, intValue(m_pProcessSet->value(u"w"_s)));
    b.h = qMax(1, intValue(m_pProcessSet->value(u"h"_s)));
    b.name = m_pProcessSet->value(u"名称"_s).toString();
    return b;
}

void CMervantaView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect view = rect();
    if (m_picBackground.IsLoaded())
        m_picBackground.RenderPicture(&p, view);

    // The company title: red letters with a cyan shadow two pixels to the lower right.
    QFont title = print::makeFont(u"隶书"_s, 50, 900);
    p.setFont(title);
    const QFontMetrics fm(title);
    const int cx = fm.horizontalAdvance(m_strCompanyName);
    // A title wider than the view gives a negative x and loses the same amount at both ends.
    // drawText expects the baseline, so adding the ascent below puts the top of the letters at 60.
    const int x = (view.width() - cx) / 2;
    p.setPen(QColor(0, 255, 255));
    p.drawText(x + 2, 62 + fm.ascent(), m_strCompanyName);
    p.setPen(QColor(255, 0, 0));
    p.drawText(x, 60 + fm.ascent(), m_strCompanyName);

    if (CProgStatusBar* bar = StatusBar()) {
        // Compared first, so that a repaint does not set an unchanged text again.
        if (bar->GetPaneText(0) != m_strOnlineUsers)
            bar->SetPaneText(0, m_strOnlineUsers);
    }
    if (m_nChartMode == CHART_HIDDEN || !m_pProcessSet)
        return;

    const QFont chartFont = print::makeFont(u"仿宋"_s, 12, 900);
    p.setFont(chartFont);
    const QFontMetrics cfm(chartFont);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // The frame is 10 by 10 cells, whatever the rows hold; boxes are not clipped to it.
    const int right = m_nChartLeft + 10 * m_nCellWidth;
    const int bottom = m_nChartTop + 10 * m_nCellHeight;
    const QPoint frame[5] = {{m_nChartLeft, m_nChartTop},
                             {right, m_nChartTop},
                             {right, bottom},
                             {m_nChartLeft, bottom},
                             {m_nChartLeft, m_nChartTop}};
    p.drawPolyline(frame, 5);

    // Painting only reads the rows; a drag is written by the mouse handlers.
    try {
        if (m_pProcessSet->isEmpty())
            return;
        for (m_pProcessSet->moveFirst(); !m_pProcessSet->isEOF(); m_pProcessSet->moveNext()) {
            const Box b = ReadBox();
            const QRect r = ChartBoxRect(b.x, b.y, b.w, b.h);
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            // An outline drawn with a pen reaches one pixel past the rectangle's width and height,
            // so both shrink by one to keep it inside the box.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(QColor(255, 0, 0));
            const int tw = cfm.horizontalAdvance(b.name);
            const int th = cfm.height();
            const int tx = (r.width() - tw) / 2 + r.left();
            const int ty = (r.height() - th) / 2 + r.top();
            p.drawText(tx, ty + cfm.ascent(), b.name);
        }
    } catch (const db::DbError&) {
        // A row that cannot be read leaves the rest of the chart undrawn.
    }
}

// Only the left button of an administrator starts a drag, and only while the chart is shown. The
// row is remembered by its position in the set, counted along with the loop.
void CMervantaView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pApp || !m_pApp->administrator ||
        m_nChartMode == CHART_HIDDEN || !m_pProcessSet)
        return QWidget::mousePressEvent(event);
    const QPoint pt = event->position().toPoint();
    int mode = CHART_IDLE;
    int row = 0;
    try {
        int pos = 0;
        if (!m_pProcessSet->isEmpty()) {
            for (m_pProcessSet->moveFirst(); !m_pProcessSet->isEOF();
                 m_pProcessSet->moveNext(), ++pos) {
                const Box b = ReadBox();
                const QRect r = ChartBoxRect(b.x, b.y, b.w, b.h);
                const int right = r.left() + r.width();
                const int bottom = r.top() + r.height();
                // Later rows lie on top, so the last row that matches wins.
                if (containsPoint(bandRect(right - 5, r.top(), right + 5, bottom), pt)) {
                    mode = CHART_WIDEN;
                    row = pos;
                } else if (containsPoint(bandRect(r.left(), bottom - 5, right, bottom + 5), pt)) {
                    mode = CHART_HEIGHTEN;
                    row = pos;
                } else if (containsPoint(r, pt)) {
                    mode = CHART_MOVE;
                    row = pos;
                }
            }
        }
    } catch (const db::DbError&) {
        // After a read error no drag starts, even if an earlier row had matched.
        mode = CHART_IDLE;
    }
    m_nChartMode = mode;
    m_nDragRow = row;
    // The drag starts from where the button went down, and the press keeps the mouse until the
    // button is released, wherever that happens.
    m_ptMouse = pt;
}

void CMervantaView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_nChartMode <= CHART_IDLE)
        return QWidget::mouseMoveEvent(event);
    m_ptMouse = event->position().toPoint();
    // Each move may write to the database, but ApplyDrag returns early while the mouse stays
    // within the same cell.
    ApplyDrag();
    update();
}

void CMervantaView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_nChartMode > CHART_IDLE) {
        m_ptMouse = event->position().toPoint();
        // Applied before the mode goes back to idle, because ApplyDrag chooses what to change by
        // the mode.
        ApplyDrag();
        m_nChartMode = CHART_IDLE;
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

void CMervantaView::ApplyDrag()
{
    // The remembered row is only a position, so it is checked against the set's present count
    // before moving there.
    if (!m_pProcessSet || m_nDragRow < 0 || m_nDragRow >= m_pProcessSet->recordCount())
        return;
    try {
        m_pProcessSet->moveTo(m_nDragRow);
        const Box b = ReadBox();
        const QRect r = ChartBoxRect(b.x, b.y, b.w, b.h);
        const QPoint& m = m_ptMouse;
        switch (m_nChartMode) {
        case CHART_MOVE: {
            // The box's top left cell goes to the cell under the mouse: with the chart at 100 and
            // cells 40 wide, a mouse at 235 gives 135 / 40 = 3. Left of or above the chart gives
            // 0.
            const int x = qMax(0, (m.x() - m_nChartLeft) / m_nCellWidth);
            const int y = qMax(0, (m.y() - m_nChartTop) / m_nCellHeight);
            // The same cell as before returns before a value is set, so nothing is written.
            if (x == intValue(m_pProcessSet->value(u"x"_s)) &&
                y == intValue(m_pProcessSet->value(u"y"_s)))
                return;
            m_pProcessSet->setValue(u"x"_s, x);
            m_pProcessSet->setValue(u"y"_s, y);
            break;
        }
        case CHART_WIDEN: {
            // No width puts a mouse left of the box, or above or below it, inside: keep it.
            if (m.x() < r.left() || m.y() < r.top() || m.y() >= r.top() + r.height())
                return;
            // The cell under the mouse is included: for a box at 100 with cells 40 wide, 139 gives
            // 1 and 140 gives 2. With the test above, the result is at least 1.
            const int w = (m.x() - r.left()) / m_nCellWidth + 1;
            if (w == intValue(m_pProcessSet->value(u"w"_s)))
                return;
            m_pProcessSet->setValue(u"w"_s, w);
            break;
        }
        case CHART_HEIGHTEN: {
            // The same rule with the axes swapped: the mouse has to stay between the box's left
            // and right edges and not go above its top.
            if (m.y() < r.top() || m.x() < r.left() || m.x() >= r.left() + r.width())
                return;
            const int h = (m.y() - r.top()) / m_nCellHeight + 1;
            if (h == intValue(m_pProcessSet->value(u"h"_s)))
                return;
            m_pProcessSet->setValue(u"h"_s, h);
            break;
        }
        default:
            return;
        }
        // Reached only when a value has changed; this writes the new values to the row.
        m_pProcessSet->update();
    } catch (const db::DbError& e) {
        // The drag ends before the message appears, so later mouse moves do not repeat the failing
        // write. cancelUpdate then drops the values that were set but not written.
        m_nChartMode = CHART_IDLE;
        if (m_pProcessSet->isEditing())
            m_pProcessSet->cancelUpdate();
        ui::MessageBox::info(this, e.description());
    }
}
