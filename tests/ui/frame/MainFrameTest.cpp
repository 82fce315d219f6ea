/*
 * Tests the main window as a whole: status bar, title, progress display, toolbar, closing, and the
 * process chart that an administrator rearranges with the mouse. Each test fills the database or
 * folder, builds a frame from the fixture's environment, and then sends events directly or reports
 * progress through a global function. Results are read from widgets, from grabbed pixels or from
 * the database. Time-dependent progress tests replace the clock, and message boxes are answered
 * from a queue filled beforehand.
 */
#include "ui/MainFrame.h"
#include "FrameFixture.h"
#include "ScopedPaceClock.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "ui/DispatchTable.h"
#include "ui/Progress.h"
#include "ui/ThinSplitterWnd.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

class MainFrame : public FrameFixture
{
protected:
    // Users, Info.txt and env must be ready before this call, as tests expect their effect as soon
    // as the frame is built. The frame is not shown; tests that need it on screen call show()
    // themselves.
    std::unique_ptr<CMainFrame> makeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(env);
        frame->resize(1000, 700);
        return frame;
    }
    CProgStatusBar* statusBar(CMainFrame& f) { return f.m_wndStatusBar; }
};

} // namespace

TEST_F(MainFrame, OnlineOperatorsAreListedEveryTenSeconds)
{
    addUser(u"张三"_s, u"在线"_s);
    addUser(u"李四"_s, u"离线1"_s);
    addUser(u"王五"_s, u"在线"_s);
    addUser(u"赵六"_s, u"离线"_s);
    auto frame = makeFrame();
    // The remark has to be 在线 itself; 离线1 and 离线 do not count. Each name is followed by a blank,
    // including the last.
    EXPECT_EQ(statusBar(*frame)->GetPaneText(0), u"张三 王五 "_s);
    EXPECT_EQ(statusBar(*frame)->GetPaneText(1), u"在线用户"_s);
    EXPECT_TRUE(frame->GetView()->IsOnlineTimerActive());

    m_db->execute(u"UPDATE 用户密码 SET 备注='在线' WHERE 用户名='李四'"_s);
    // Sending the timer event by hand refreshes the list at once, without a wait of ten seconds.
    QTimerEvent tick(1);
    QApplication::sendEvent(frame->GetView(), &tick);
    EXPECT_EQ(statusBar(*frame)->GetPaneText(0), u"张三 李四 王五 "_s);

    frame->GetView()->StopOnlineTimer();
    EXPECT_FALSE(frame->GetView()->IsOnlineTimerActive());
}

TEST_F(MainFrame, CompanyTitleComesFromInfoTxt)
{
    auto frame = makeFrame();
    EXPECT_EQ(frame->GetView()->m_strCompanyName, u"XX公司生产管理系统"_s);

    ASSERT_TRUE(text::writeLines(m_folder.file(u"Info.txt"_s), {u"某某家具厂"_s, u"x"_s}));
    // A new frame is needed to pick up the file. The assignment destroys the old one, so the view
    // pointer is fetched afterwards.
    frame = makeFrame();
    CMervantaView* view = frame->GetView();
    EXPECT_EQ(view->m_strCompanyName, u"某某家具厂"_s);

    // Red letters, centred, with a cyan shadow to the lower right.
    view->resize(800, 400);
    const QImage image = view->grab().toImage();
    // Each starts beyond the opposite end, so the first red pixel sets both red limits. redRight
    // stays -1 if nothing red was drawn.
    int redLeft = image.width(), redRight = -1, cyanRight = -1;
    for (int y = 55; y < 130; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, which would otherwise make the comparison with plain
            // RGB values fail.
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            if (c == 0xFF0000) {
                redLeft = qMin(redLeft, x);
                redRight = qMax(redRight, x);
            } else if (c == 0x00FFFF) {
                cyanRight = qMax(cyanRight, x);
            }
        }
    }
    ASSERT_GE(redRight, 0);
    // Compares the left margin with the right one and allows 6 pixels of difference.
    EXPECT_NEAR(redLeft, image.width() - 1 - redRight, 6);
    EXPECT_GT(cyanRight, redRight);

    // An empty first line gives an empty title; the default text belongs to the case without a
    // file.
    ASSERT_TRUE(text::writeLines(m_folder.file(u"Info.txt"_s), {QString()}));
    EXPECT_EQ(makeFrame()->GetView()->m_strCompanyName, QString());
}

TEST_F(MainFrame, ProgressBarLiesOnTheFirstPane)
{
    addUser(u"张三"_s, u"在线"_s);
    auto frame = makeFrame();
    frame->show();
    CProgStatusBar* bar = statusBar(*frame);
    QProgressBar* progress = bar->GetProgressCtrl();
    // A pane's geometry is relative to its parent, the progress bar's to the status bar, so the
    // corner is mapped over. It is computed at each call because resizing moves the pane.
    auto paneRect = [&] {
        QLabel* pane = bar->GetPane(0);
        return QRect(pane->parentWidget()->mapTo(bar, pane->geometry().topLeft()), pane->size());
    };
    EXPECT_TRUE(progress->isHidden());

    // Any long operation reports without knowing the window.
    ReportProgress(57);
    EXPECT_FALSE(progress->isHidden());
    EXPECT_EQ(progress->value(), 57);
    EXPECT_EQ(progress->geometry(), paneRect());
    ReportProgress(150);
    // QProgressBar ignores values outside its range and would have stayed at 57, so the position
    // is cut to 100 before it gets there. GetProgress still returns what was reported.
    EXPECT_EQ(progress->value(), 100);
    EXPECT_EQ(bar->GetProgress(), 150);

    frame->resize(1200, 800);
    // Lets pending layout work finish before the two rectangles are compared.
    QApplication::processEvents();
    EXPECT_EQ(progress->geometry(), paneRect());

    ReportProgress(0);
    EXPECT_TRUE(progress->isHidden());
    EXPECT_EQ(bar->GetPaneText(0), u"张三 "_s); // no idle text comes back
    // A second 0 must neither fail nor bring the bar back.
    ReportProgress(0);
    EXPECT_TRUE(progress->isHidden());
}

// A fill that reports every row gets the bar painted one position a frame at most; the control
// always holds the last position, painted when the event loop turns.
TEST_F(MainFrame, ProgressOfEveryRowIsPaintedOnceAFrame)
{
    // The paces read this clock, so the expected counts depend on advance() and not on the speed
    // of the machine.
    ScopedPaceClock clock;
    auto frame = makeFrame();
    frame->show();
    QApplication::processEvents();
    QProgressBar* progress = statusBar(*frame)->GetProgressCtrl();
    struct PaintCount : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The comparison adds 1 for a paint event and 0 for others. Returning false passes the
            // event on, so the bar is still painted.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } count;
    progress->installEventFilter(&count);

    // 20000 rows of a tenth of a millisecond each: two seconds on the paces' clock.
    for (int row = 1; row <= 20000; ++row) {
        // Runs from 1 to 100 and never yields 0, which would hide the bar.
        ReportProgress((row - 1) % 100 + 1);
        if (row % 10 == 0)
            clock.advance(1);
    }
    ReportProgress(37);
    // Once a frame; the bar appearing and the last position may each paint once more.
    const qint64 frames = clock.now() / CProgressPace::kFrameMs + 1;
    EXPECT_GE(count.paints, frames);
    EXPECT_LE(count.paints, frames + 2);
    EXPECT_EQ(progress->value(), 37);
    // Taken before the loop turns, so the increase below comes from processEvents.
    const int painted = count.paints;
    QApplication::processEvents();
    EXPECT_GT(count.paints, painted); // the last position once the loop turns
    ReportProgress(0);
    EXPECT_TRUE(progress->isHidden());
}

TEST(ProgressPace, OnePositionAFrame)
{
    ScopedPaceClock clock;
    for (const auto first : {CProgressPace::First::AtOnce, CProgressPace::First::AfterAFrame}) {
        CProgressPace pace(first);
        // AtOnce grants the first call, AfterAFrame makes it wait a full frame counted from
        // construction.
        EXPECT_EQ(pace.Due(), first == CProgressPace::First::AtOnce);
        EXPECT_FALSE(pace.Due());
        clock.advance(CProgressPace::kFrameMs - 1);
        // One millisecond short of a frame is refused. Asking too early does not restart the wait,
        // because the next millisecond is enough.
        EXPECT_FALSE(pace.Due());
        clock.advance(1);
        EXPECT_TRUE(pace.Due());
        // A granted call uses up the frame, so asking again at the same moment fails.
        EXPECT_FALSE(pace.Due());
    }
}

// A dialog's own bar, moved by every step of a long operation, moves once a frame at most.
TEST(ProgressPace, ADialogsBarMovesOnceAFrame)
{
    ScopedPaceClock clock;
    QProgressBar bar;
    bar.setRange(0, 50000);
    int moves = 0;
    // valueChanged fires when the value differs, and each step passes a new number, so each real
    // move of the bar is counted once.
    QObject::connect(&bar, &QProgressBar::valueChanged, [&moves] { ++moves; });
    const std::function<void(int)> step = PacedBarSteps(&bar);
    // Half a second on the paces' clock.
    for (int i = 1; i <= 50000; ++i) {
        step(i);
        if (i % 100 == 0)
            clock.advance(1);
    }
    // The + 1 is the first step, which moves the bar at time 0; after that comes one move for each
    // full frame.
    EXPECT_EQ(moves, clock.now() / CProgressPace::kFrameMs + 1);
}

TEST_F(MainFrame, ToolbarMenuAndWindowFrame)
{
    auto frame = makeFrame();
    QStringList texts;
    for (QAction* a : frame->GetToolBar()->actions()) {
        texts << a->iconText();
        EXPECT_FALSE(a->icon().isNull());
        const QWidget* button = frame->GetToolBar()->widgetForAction(a);
        EXPECT_GE(button->minimumWidth(), 50);
        EXPECT_LE(button->maximumWidth(), 90);
    }
    EXPECT_EQ(texts,
              (QStringList{u"产品"_s, u"进货"_s, u"销售"_s, u"库存"_s, u"财务"_s, u"退出"_s}));
    // The toolbar's 库存 and the menu's 库存 are one command.
    EXPECT_EQ(frame->GetToolBar()->actions()[3]->data().toInt(), 65535);
    EXPECT_EQ(frame->GetCommandAction(ID_STOCK)->data().toInt(), 65535);
    EXPECT_TRUE(frame->GetCommandAction(ID_STOCK)->icon().isNull()); // the menu shows its text
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);

    // Client area: 8 px strip, the bar 4 px between the columns, column 0 a fifth of the width.
    auto* splitter = frame->m_wndSplitter;
    EXPECT_EQ(splitter->GetPane(0, 0)->geometry().top(), 8);
    EXPECT_EQ(splitter->GetPane(0, 1)->geometry().left(),
              splitter->GetPane(0, 0)->geometry().width() + 4);
}

// The window manager's close button asks as the exit command does: No leaves everything as it
// was, Yes goes the normal way out.
TEST_F(MainFrame, WindowCloseAsksAndGoesTheNormalWayOut)
{
    auto frame = makeFrame();
    // Queued before the event is sent, because the box is answered while the event is being
    // handled.
    ui::MessageBox::queueAnswer(ui::IDNO);
    QCloseEvent no;
    QApplication::sendEvent(frame.get(), &no);
    // A new QCloseEvent counts as accepted, so false shows that the frame refused it.
    EXPECT_FALSE(no.isAccepted());
    EXPECT_EQ(shutdowns, 0);

    ui::MessageBox::queueAnswer(ui::IDYES);
    QCloseEvent yes;
    QApplication::sendEvent(frame.get(), &yes);
    EXPECT_TRUE(yes.isAccepted());
    EXPECT_EQ(shutdowns, 1);

    // One box for each close event: the way out after Yes does not ask again.
    ASSERT_EQ(ui::MessageBox::shown().size(), 2);
    for (const ui::MessageBox::Shown& box : ui::MessageBox::shown()) {
        EXPECT_EQ(box.text, u"确实要退出吗？"_s);
        EXPECT_EQ(box.caption, u"提示"_s);
        EXPECT_EQ(box.buttons, ui::MessageBox::Buttons::YesNo);
        EXPECT_EQ(box.icon, ui::MessageBox::Icon::Information);
    }
}

// --- the process chart ------------------------------------------------------------------------

namespace {

class ProcessChart : public MainFrame
{
protected:
    // Follows Qt's convention: a move names no button but has the left one held, a release names
    // it with none held.
    void mouse(QWidget* w, QEvent::Type type, const QPoint& pt)
    {
        QMouseEvent e(type, QPointF(pt), QPointF(w->mapToGlobal(pt)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                         : Qt::MouseButtons(Qt::LeftButton),
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    void drag(CMervantaView* view, const QPoint& from, const QPoint& to)
    {
        mouse(view, QEvent::MouseButtonPress, from);
        mouse(view, QEvent::MouseMove, to);
        mouse(view, QEvent::MouseButtonRelease, to);
    }
    // Reads the table, not the view, so it shows what a drag really stored.
    QStringList boxes() { return rows(u"SELECT * FROM 工序"_s, {u"x"_s, u"y"_s, u"w"_s, u"h"_s}); }
};

} // namespace

TEST_F(ProcessChart, BoxIsDrawnOnItsCells)
{
    addProcess(u"开料"_s, u"沙发"_s, 2, 1, 3, 2);
    auto frame = makeFrame();
    CMervantaView* view = frame->GetView();
    view->resize(800, 600);
    // Cells are 60 by 30 pixels and the chart starts at (100, 150): 100 + 2 * 60 = 220 and 150 + 1
    // * 30 = 180. Three by two cells cover 180 by 60 pixels, and since QRect corners are inclusive
    // the box ends at (399, 239).
    EXPECT_EQ(view->ChartBoxRect(2, 1, 3, 2), QRect(QPoint(220, 180), QPoint(399, 239)));
    view->ShowProcessChart(u"沙发"_s);
    const QImage image = view->grab().toImage();
    EXPECT_EQ(image.pixel(220, 200) & 0xFFFFFF, 0x000000u); // left edge
    EXPECT_EQ(image.pixel(399, 200) & 0xFFFFFF, 0x000000u); // right edge, inside the box
    EXPECT_EQ(image.pixel(225, 185) & 0xFFFFFF, 0xFFFFFFu); // white inside
    EXPECT_EQ(image.pixel(100, 300) & 0xFFFFFF, 0x000000u); // the chart's frame
    // Painting never writes.
    view->m_nChartMode = CHART_MOVE;
    // Together with the mode this imitates a drag under way, so the grab paints that state; the
    // stored row must stay as it was.
    view->m_ptMouse = QPoint(600, 400);
    view->grab();
    view->m_nChartMode = CHART_IDLE;
    EXPECT_EQ(boxes(), QStringList{u"2|1|3|2"_s});
}

TEST_F(ProcessChart, AdministratorDragsBoxes)
{
    struct Case
    {
        const char* name;
        QPoint from;
        QPoint to;
        QString stored;
    };
    // The box x=2, y=1, w=3, h=2 spans (220,180)-(400,240).
    const QList<Case> cases = {
        {"move to the top-left corner", {250, 200}, {85, 140}, u"0|0|3|2"_s},
        {"move", {250, 200}, {530, 330}, u"7|6|3|2"_s},
        {"widen from 3 px inside the right edge", {397, 200}, {470, 200}, u"2|1|5|2"_s},
        {"widen from 3 px outside it", {403, 200}, {290, 200}, u"2|1|2|2"_s},
        {"widen with the mouse left of the box keeps the width",
         {397, 200},
         {100, 200},
         u"2|1|3|2"_s},
        {"heighten", {300, 238}, {300, 300}, u"2|1|3|5"_s},
    };
    // The drop point picks the cell: (530, 330) gives (530 - 100) / 60 = 7 and (330 - 150) / 30 =
    // 6, rounded down. A new width reaches through the cell under the mouse: x = 470 lies in
    // column 6, so 6 - 2 + 1 = 5. A drop beyond the top-left corner gives 0, 0.
    for (const Case& c : cases) {
        m_db->execute(u"DELETE FROM 工序"_s);
        addProcess(u"开料"_s, u"沙发"_s, 2, 1, 3, 2);
        auto frame = makeFrame();
        CMervantaView* view = frame->GetView();
        view->resize(800, 600);
        view->ShowProcessChart(u"沙发"_s);
        drag(view, c.from, c.to);
        EXPECT_EQ(boxes(), QStringList{c.stored}) << c.name;
        EXPECT_EQ(view->m_nChartMode, CHART_IDLE);
    }
}

TEST_F(ProcessChart, LaterBoxWinsAndOnlyTheAdministratorDrags)
{
    addProcess(u"开料"_s, u"沙发"_s, 0, 0, 3, 3);
    addProcess(u"打磨"_s, u"沙发"_s, 1, 1, 3, 3);
    auto frame = makeFrame();
    CMervantaView* view = frame->GetView();
    view->ShowProcessChart(u"沙发"_s);
    // The first box spans x 100 to 280 and y 150 to 240, the second x 160 to 340 and y 180 to 270,
    // so the press hits both. (430, 250) is column 5, row 3.
    drag(view, {190, 200}, {430, 250}); // in the overlap: the later row moves
    EXPECT_EQ(boxes(), (QStringList{u"0|0|3|3"_s, u"5|3|3|3"_s}));

    // Changed before the second frame is built. The press at (130, 160) is well inside the first
    // box, so an administrator's drag would move it.
    env.administrator = false;
    auto other = makeFrame();
    other->GetView()->ShowProcessChart(u"沙发"_s);
    drag(other->GetView(), {130, 160}, {500, 400});
    EXPECT_EQ(other->GetView()->m_nChartMode, CHART_IDLE);
    EXPECT_EQ(boxes(), (QStringList{u"0|0|3|3"_s, u"5|3|3|3"_s}));
}

TEST_F(ProcessChart, CategoryIsTakenLiterally)
{
    // Contains a quote and the LIKE wildcards % and _, each with a near match such as 50X棉 or axb
    // that an unescaped pattern would also find. Longer categories that begin with the wanted one,
    // such as 沙发/皮, do belong to the result.
    const QStringList categories = {u"沙发"_s,  u"沙发/皮"_s, u"O'Neil"_s, u"O'Neil/a"_s,
                                    u"50%棉"_s, u"50X棉"_s,   u"a_b"_s,    u"axb"_s};
    // The category doubles as the name, so the names read back tell which rows were matched.
    for (const QString& c : categories)
        addProcess(c, c, 0, 0, 1, 1);
    auto frame = makeFrame();
    CMervantaView* view = frame->GetView();
    const QList<QPair<QString, QStringList>> cases = {
        {u"沙发"_s, {u"沙发"_s, u"沙发/皮"_s}},
        {u"O'Neil"_s, {u"O'Neil"_s, u"O'Neil/a"_s}},
        {u"50%"_s, {u"50%棉"_s}},
        {u"a_b"_s, {u"a_b"_s}},
    };
    for (const auto& c : cases) {
        view->ShowProcessChart(c.first);
        ASSERT_TRUE(view->m_pProcessSet);
        QStringList names;
        for (view->m_pProcessSet->moveFirst(); !view->m_pProcessSet->isEOF();
             view->m_pProcessSet->moveNext())
            names << view->m_pProcessSet->value(u"名称"_s).toString();
        EXPECT_EQ(names, c.second) << c.first.toStdString();
    }
}

// Run by hand under xvfb-run to look at the window (not part of the suite).
TEST_F(MainFrame, DISABLED_ShowForScreenshot)
{
    addUser(u"张三"_s, u"在线"_s);
    addUser(u"管理员"_s, u"在线"_s);
    addProcess(u"开料"_s, u"沙发"_s, 2, 1, 3, 2);
    addProcess(u"打磨"_s, u"沙发"_s, 6, 4, 2, 2);
    const QString picture = qEnvironmentVariable("MERVANTA_BACKGROUND");
    // The picture and Info.txt go into the folder before the frame is built.
    if (!picture.isEmpty())
        QFile::copy(picture, m_folder.file(u"背景.jpg"_s));
    text::writeLines(m_folder.file(u"Info.txt"_s), {u"某某家具厂"_s});
    CMainFrame frame(env);
    frame.setWindowTitle(u"Quenlo进销存 4.29 - 张三"_s);
    frame.resize(1280, 800);
    frame.showMaximized();
    if (qEnvironmentVariableIsSet("MERVANTA_CHART"))
        frame.GetView()->ShowProcessChart(u"沙发"_s);
    // An unset variable reads as 0, which leaves the progress bar hidden; the wait below likewise
    // becomes 0.
    ReportProgress(qEnvironmentVariableIntValue("MERVANTA_PROGRESS"));
    QTest::qWait(qEnvironmentVariableIntValue("MERVANTA_WAIT_MS"));
    frame.grab().save(qEnvironmentVariable("MERVANTA_SHOT", u"/tmp/frame.png"_s));
}
