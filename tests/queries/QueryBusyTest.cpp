#include "MachinePace.h"
#include "PgTestServer.h"
#include "PressButton.h"
#include "QueryToolOutcome.h"
#include "ScopedEnv.h"
#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/PgBackend.h"
#include "platform/db/QueryRows.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/BusyRun.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "queries/MyQueryDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using ui::BusyRun;
using ui::MessageBox;

namespace {

// Runs for hours on 51 products: 51^8 rows counted.
const QString kEndless = u"SELECT COUNT(*) AS n FROM 产品 a, 产品 b, 产品 c, 产品 d, 产品 e, "
                         u"产品 f, 产品 g, 产品 h"_s;

// The query tool while a statement runs, on both engines.
class QueryBusyTest : public ::testing::TestWithParam<ShopOptions::Engine>
{
protected:
    void SetUp() override
    {
        ShopOptions options;
        options.engine = GetParam();
        if (options.engine == ShopOptions::Engine::Postgres)
            MERVANTA_REQUIRE_PG_SERVER();
        m_shop = std::make_unique<ShopFixture>(options);
        for (const QString& name : {u"x甲"_s, u"x乙"_s, u"丙"_s})
            db().execute(u"INSERT INTO 固定资产 (物品名称, 数量) VALUES (?, 1)"_s, {name});
        for (int i = 1; i <= 51; ++i)
            db().execute(u"INSERT INTO 产品 (产品名称) VALUES (?)"_s, {u"产品%1"_s.arg(i)});
    }
    void TearDown() override { m_shop.reset(); }
    db::Connection& db() { return *theApp.m_pConnection; }
    bool server() const { return GetParam() == ShopOptions::Engine::Postgres; }

    // Runs the statement as the operator does: from a query file (anyone), or typed into the
    // search box (the administrator).
    void runStatement(CMyQueryDlg& dlg, const QString& statement, bool typed)
    {
        if (typed) {
            dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(statement);
            PressButton(&dlg, u"fuzzyButton"_s);
            return;
        }
        const QString file = theApp.m_strAppFolder + u"语句.Sql"_s;
        ASSERT_TRUE(text::writeLines(file, {statement}));
        ui::FileDialog::queueFileName(file);
        PressButton(&dlg, u"openFileButton"_s);
        ui::FileDialog::clear();
    }

    // The statements of this test's sessions still running on the server.
    qint64 runningOnServer(const QByteArray& application)
    {
        return db::QueryWholeNumber(db().backend(),
                                    u"SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                    u"application_name = ? AND state = 'active'"_s,
                                    {QString::fromLatin1(application)});
    }

    // The grid column of a field.
    static int columnOf(const CMyQueryDlg& dlg, const QString& title)
    {
        for (int c = 1; c <= dlg.m_nColumnCount; ++c)
            if (dlg.m_grid.GetItemText(0, c) == title)
                return c;
        return -1;
    }

    // 数量 of the asset, as another workstation reads it; "" when it is gone.
    QString countOf(const QString& name)
    {
        db::Recordset rs(db(), u"SELECT 数量 FROM 固定资产 WHERE 物品名称 = ?"_s, {name});
        return rs.isEOF() ? QString() : rs.value(0).toString();
    }

    std::unique_ptr<ShopFixture> m_shop;
};

// Another workstation writing to the shop's database on a thread of its own, over and over, until
// stopped: the failures it met.
class CWritingWorkstation
{
public:
    explicit CWritingWorkstation(std::unique_ptr<db::Connection> connection)
        : m_connection(std::move(connection)), m_thread([this] { run(); })
    {
        // A write that failed counts too: the test then sees its failure.
        while (m_writes == 0)
            QThread::msleep(5);
    }
    ~CWritingWorkstation() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // After stop().
    const std::vector<std::string>& failures() const { return m_failures; }

private:
    void run()
    {
        for (int i = 0; !m_stop; ++i) {
            try {
                m_connection->execute(u"UPDATE 产品 SET 备注 = ? WHERE 产品名称 = '产品1'"_s,
                                      {QString::number(i)});
                ++m_writes;
            } catch (const db::DbError& e) {
                m_failures.push_back(e.description().toStdString());
                ++m_writes;
            }
            QThread::msleep(2);
        }
    }
    std::unique_ptr<db::Connection> m_connection;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_writes{0};
    std::vector<std::string> m_failures;
    std::thread m_thread;
};

// Waits until condition holds; gross: the work it waits for takes milliseconds.
bool WaitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.hasExpired(60000))
            return false;
        QThread::msleep(10);
    }
    return true;
}

// A clock that runs a quarter second at each look: the box shows after the first looks and its
// seconds go on, whatever the machine's speed.
std::function<qint64()> QuarterSecondPerLook()
{
    return [t = qint64(0)]() mutable { return t += 250; };
}

// An endless statement, an operator's from a file or the administrator's typed, ends at once
// when 取消 is pressed in the busy box: the grid stays as it was, he is told, and the program's
// connection and the dialog go on at once.
TEST_P(QueryBusyTest, EndlessStatementEndsAtOnceOnCancel)
{
    const QByteArray application = "mv_busy_" + QByteArray::number(getpid());
    const ScopedEnv named("PGAPPNAME", application);
    const struct
    {
        int rights;
        bool typed;
    } cases[] = {{kClerkRights, false}, {RIGHTS_ADMIN, true}, {RIGHTS_ADMIN, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rights " << c.rights << (c.typed ? " typed" : ""));
        g_nUserRights = c.rights;
        MessageBox::clear();
        BusyRun::clear();
        CMyQueryDlg dlg;
        dlg.initDialog();
        ASSERT_EQ(dlg.m_nRowCount, 4);
        const QStringList firstRow = {dlg.m_grid.GetItemText(1, 1), dlg.m_grid.GetItemText(1, 2)};

        BusyRun::setClock(QuarterSecondPerLook());
        QList<qint64> seconds;
        bool modal = false;
        BusyRun::setShowHandler([&](const BusyRun::Shown& shown) {
            seconds << shown.seconds;
            modal = QApplication::activeModalWidget() == BusyRun::showing() &&
                    BusyRun::showing()->windowModality() == Qt::ApplicationModal;
            if (shown.seconds >= 2)
                BusyRun::pressCancel();
        });
        QElapsedTimer took;
        took.start();
        runStatement(dlg, kEndless, c.typed);
        // Ended by 取消, never by the operator's five minutes nor by an end of its own.
        EXPECT_LT(took.elapsed(), 60000);
        EXPECT_EQ(seconds, QList<qint64>({0, 1, 2}));
        EXPECT_TRUE(modal);
        ASSERT_FALSE(BusyRun::shown().isEmpty());
        EXPECT_TRUE(BusyRun::shown().first().text.startsWith(u"SELECT COUNT(*) AS n FROM 产品 a"_s))
            << BusyRun::shown().first().text.toStdString();
        EXPECT_EQ(BusyRun::showing(), nullptr);

        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_EQ(MessageBox::shown().first().text, CMyQueryDlg::CancelledMessage());
        EXPECT_EQ(MessageBox::shown().first().caption, u"提示"_s);
        EXPECT_EQ(dlg.m_nRowCount, 4);
        EXPECT_EQ(dlg.m_strSQL, u"SELECT * FROM 固定资产"_s);
        EXPECT_EQ(QStringList({dlg.m_grid.GetItemText(1, 1), dlg.m_grid.GetItemText(1, 2)}),
                  firstRow);
        EXPECT_FALSE(dlg.isEnded());
        if (server()) {
            EXPECT_EQ(runningOnServer(application), 0);
        }

        // The program's connection right after, then the dialog's next statement.
        EXPECT_EQ(db().execute(u"UPDATE 固定资产 SET 数量 = 2 WHERE 物品名称 = '丙'"_s), 1);
        EXPECT_EQ(db::Recordset(db(), u"SELECT COUNT(*) AS n FROM 产品"_s).value(0).toInt(), 51);
        BusyRun::clear();
        MessageBox::clear();
        dlg.findChild<QLineEdit*>(u"searchEdit"_s)->clear();
        PressButton(&dlg, u"fuzzyButton"_s);
        EXPECT_EQ(dlg.m_nRowCount, 4);
        EXPECT_TRUE(MessageBox::shown().isEmpty());
        db().execute(u"UPDATE 固定资产 SET 数量 = 1 WHERE 物品名称 = '丙'"_s);
    }
}

// A statement that ends within the delay shows no box: its rows simply come.
TEST_P(QueryBusyTest, QuickStatementShowsNoBox)
{
    BusyRun::setClock([] { return qint64(BusyRun::kShowAfterMs - 1); });
    for (const int rights : {kClerkRights, RIGHTS_ADMIN}) {
        g_nUserRights = rights;
        CMyQueryDlg dlg;
        dlg.initDialog();
        EXPECT_EQ(dlg.m_nRowCount, 4);
        runStatement(dlg, u"SELECT 产品名称 FROM 产品"_s, false);
        EXPECT_EQ(dlg.m_nRowCount, 52);
    }
    EXPECT_TRUE(BusyRun::shown().isEmpty());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// A later portion that the fill waits for is cancelled like the statement: the rows shown stay
// (and those of the portion that came before 取消 reached the engine), and the operator is told.
TEST_P(QueryBusyTest, LaterPortionCancelledKeepsTheRowsShown)
{
    g_nUserRights = kClerkRights;
    CMyQueryDlg dlg;
    dlg.initDialog();
    dlg.m_nFillPortion = 2;
    BusyRun::setClock(QuarterSecondPerLook());
    int filling = 0;
    BusyRun::setShowHandler([&](const BusyRun::Shown&) {
        // A box of the open (a slow machine) waits for the first portion.
        if (dlg.m_bFilling && ++filling == 1)
            BusyRun::pressCancel();
    });
    runStatement(dlg, u"SELECT 数量 AS n FROM 固定资产 UNION ALL "_s + kEndless, false);
    EXPECT_EQ(filling, 1);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{CMyQueryDlg::CancelledMessage()});
    // Every row of 固定资产 shows 1; the rows of the endless part never come.
    EXPECT_TRUE(dlg.m_nRowCount == 3 || dlg.m_nRowCount == 4) << dlg.m_nRowCount;
    for (int r = 1; r < dlg.m_nRowCount; ++r)
        EXPECT_EQ(dlg.m_grid.GetItemText(r, 1), u"1"_s);
    EXPECT_FALSE(dlg.m_recordset->isReading());
    EXPECT_FALSE(dlg.m_bFilling);
    EXPECT_EQ(db::Recordset(db(), u"SELECT COUNT(*) AS n FROM 固定资产"_s).value(0).toInt(), 3);
}

// 存盘 and 删除 read again only the rows they write, by key, never the grid's statement: after a
// statement that would count for hours, cancelled before its first row or at its later rows,
// they end at once, another workstation writes all the while, and the grid is filled again after
// 删除 from the rows it holds.
TEST_P(QueryBusyTest, SaveAndDeleteAfterAnEndlessStatementEndAtOnce)
{
    g_nUserRights = RIGHTS_ADMIN;
    const QString count = u"(SELECT COUNT(*) FROM 产品 a, 产品 b, 产品 c, 产品 d, 产品 e, 产品 f, "
                          u"产品 g, 产品 h) < 0"_s;
    const struct
    {
        const char* name;
        QString statement;
    } cases[] = {
        // Its first two rows come at once, the count begins at the third.
        {"later rows never end", u"SELECT * FROM 固定资产 WHERE 物品名称 LIKE 'x*' OR "_s + count},
        {"cancelled before its first row", u"SELECT * FROM 固定资产 WHERE "_s + count},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(u"DELETE FROM 固定资产"_s);
        for (const QString& name : {u"x甲"_s, u"x乙"_s, u"丙"_s})
            db().execute(u"INSERT INTO 固定资产 (物品名称, 数量) VALUES (?, 1)"_s, {name});
        BusyRun::clear();
        MessageBox::clear();
        CMyQueryDlg dlg;
        dlg.initDialog();
        dlg.m_nFillPortion = 2;
        BusyRun::setClock(QuarterSecondPerLook());
        BusyRun::setShowHandler([](const BusyRun::Shown& shown) {
            if (shown.seconds >= 1)
                BusyRun::pressCancel();
        });
        runStatement(dlg, c.statement, true);
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{CMyQueryDlg::CancelledMessage()});
        const int name = columnOf(dlg, u"物品名称"_s);
        const int number = columnOf(dlg, u"数量"_s);
        ASSERT_GE(dlg.m_nRowCount, 3);
        ASSERT_EQ(dlg.m_grid.GetItemText(1, name), u"x甲"_s);
        ASSERT_EQ(dlg.m_grid.GetItemText(2, name), u"x乙"_s);
        const int rows = dlg.m_nRowCount;
        BusyRun::clear();
        MessageBox::clear();

        CWritingWorkstation other(m_shop->open());
        QElapsedTimer took;
        took.start();
        dlg.m_grid.SetItemText(1, number, u"7"_s);
        PressButton(&dlg, u"okButton"_s);
        dlg.m_grid.SetFocusCell(2, name);
        PressButton(&dlg, u"deleteButton"_s);
        EXPECT_LT(took.elapsed(), 60000); // gross: the statement counts for hours
        other.stop();
        EXPECT_EQ(other.failures(), std::vector<std::string>());
        EXPECT_TRUE(MessageBox::shown().isEmpty())
            << MessageBox::shownTexts().join(u'|').toStdString();
        EXPECT_EQ(countOf(u"x甲"_s), u"7"_s);
        EXPECT_EQ(countOf(u"x乙"_s), QString());
        EXPECT_EQ(countOf(u"丙"_s), u"1"_s);
        // The grid holds the rows it had, the one deleted gone, the one written as stored.
        EXPECT_EQ(dlg.m_nRowCount, rows - 1);
        EXPECT_EQ(dlg.m_grid.GetItemText(1, name), u"x甲"_s);
        EXPECT_EQ(dlg.m_grid.GetItemText(1, number), u"7"_s);
        for (int r = 1; r < dlg.m_nRowCount; ++r)
            EXPECT_NE(dlg.m_grid.GetItemText(r, name), u"x乙"_s);
        EXPECT_FALSE(dlg.isEnded());
    }
}

// 取消 while 存盘 or 删除 writes rolls it back: nothing of it is written, the grid stays as the
// operator left it, and the next 存盘 writes.
TEST_P(QueryBusyTest, CancelDuringSaveOrDeleteWritesNothing)
{
    g_nUserRights = RIGHTS_ADMIN;
    // Writing 数量 99, or deleting x乙, never ends (a trigger another workstation made).
    if (server()) {
        db().backend().execute(
            u"CREATE FUNCTION mv_test_endless() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
            u"IF TG_OP = 'DELETE' THEN IF OLD.\"物品名称\" = 'x乙' THEN PERFORM pg_sleep(3600); "
            u"END IF; RETURN OLD; END IF; IF NEW.\"数量\" = 99 THEN PERFORM pg_sleep(3600); "
            u"END IF; RETURN NEW; END$$"_s);
        db().backend().execute(u"CREATE TRIGGER mv_test_endless BEFORE UPDATE OR DELETE ON "
                               u"\"固定资产\" FOR EACH ROW EXECUTE FUNCTION mv_test_endless()"_s);
    } else {
        const QString endless = u" BEGIN SELECT COUNT(*) FROM 产品 a, 产品 b, 产品 c, 产品 d, "
                                u"产品 e, 产品 f, 产品 g, 产品 h; END"_s;
        db().backend().execute(u"CREATE TRIGGER mv_test_endless_update BEFORE UPDATE ON 固定资产 "
                               u"WHEN NEW.数量 = 99"_s +
                               endless);
        db().backend().execute(u"CREATE TRIGGER mv_test_endless_delete BEFORE DELETE ON 固定资产 "
                               u"WHEN OLD.物品名称 = 'x乙'"_s +
                               endless);
    }
    CMyQueryDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_nRowCount, 4);
    const int name = columnOf(dlg, u"物品名称"_s);
    const int number = columnOf(dlg, u"数量"_s);
    BusyRun::setClock(QuarterSecondPerLook());
    QStringList boxes;
    BusyRun::setShowHandler([&](const BusyRun::Shown& shown) {
        if (shown.seconds == 0)
            boxes << shown.text;
        if (shown.seconds >= 1)
            BusyRun::pressCancel();
    });
    QElapsedTimer took;
    took.start();
    dlg.m_grid.SetItemText(1, number, u"5"_s);  // written first
    dlg.m_grid.SetItemText(3, number, u"99"_s); // never ends
    PressButton(&dlg, u"okButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{CMyQueryDlg::SaveCancelledMessage()});
    EXPECT_EQ(countOf(u"x甲"_s), u"1"_s);
    EXPECT_EQ(countOf(u"丙"_s), u"1"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(1, number), u"5"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(3, number), u"99"_s);

    MessageBox::clear();
    dlg.m_grid.SetFocusCell(2, name);
    PressButton(&dlg, u"deleteButton"_s);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{CMyQueryDlg::DeleteCancelledMessage()});
    EXPECT_EQ(countOf(u"x乙"_s), u"1"_s);
    EXPECT_EQ(dlg.m_nRowCount, 4);
    EXPECT_LT(took.elapsed(), 60000); // gross: either would run for an hour
    EXPECT_EQ(boxes, QStringList({u"存盘"_s, u"删除"_s}));

    // The session the dialog writes on goes on.
    BusyRun::clear();
    MessageBox::clear();
    dlg.m_grid.SetItemText(3, number, u"2"_s);
    PressButton(&dlg, u"okButton"_s);
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_EQ(countOf(u"x甲"_s), u"5"_s);
    EXPECT_EQ(countOf(u"丙"_s), u"2"_s);
}

// 存盘 and 删除 that wait for another workstation holding the rows (on the local file, the whole
// file: its write lock) end within a moment of 取消, long before the wait's own limit, with the
// cancelled message and not the busy one: nothing is written, and once the other workstation
// lets go the same 存盘 writes.
TEST_P(QueryBusyTest, CancelWhileAnotherWorkstationHoldsTheRowsEndsTheWait)
{
    g_nUserRights = RIGHTS_ADMIN;
    CMyQueryDlg dlg;
    dlg.initDialog();
    ASSERT_EQ(dlg.m_nRowCount, 4);
    const int name = columnOf(dlg, u"物品名称"_s);
    const int number = columnOf(dlg, u"数量"_s);
    auto other = m_shop->open();
    auto hold = std::make_unique<db::Transaction>(*other);
    other->backend().lockRowsForWrites(u"固定资产"_s, u"物品名称"_s, {u"x乙"_s, u"丙"_s});
    const MachinePace pace;
    QElapsedTimer clock;
    clock.start();
    qint64 pressedAt = -1;
    BusyRun::setClock(QuarterSecondPerLook());
    BusyRun::setShowHandler([&](const BusyRun::Shown& shown) {
        if (shown.seconds >= 1 && pressedAt < 0) {
            pressedAt = clock.elapsed();
            BusyRun::pressCancel();
        }
    });
    const struct
    {
        const char* name;
        std::function<void()> press;
        QString message;
    } cases[] = {
        {"存盘",
         [&] {
             dlg.m_grid.SetItemText(3, number, u"8"_s);
             PressButton(&dlg, u"okButton"_s);
         },
         CMyQueryDlg::SaveCancelledMessage()},
        {"删除",
         [&] {
             dlg.m_grid.SetFocusCell(2, name);
             PressButton(&dlg, u"deleteButton"_s);
         },
         CMyQueryDlg::DeleteCancelledMessage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clear();
        pressedAt = -1;
        clock.restart();
        c.press();
        const qint64 afterCancel = clock.elapsed() - pressedAt;
        ASSERT_GE(pressedAt, 0) << "no box showed";
        // Ended by 取消: the wait's own end would tell the other workstation's hold.
        EXPECT_EQ(MessageBox::shownTexts(), QStringList{c.message});
        // gross: the wait would last its five seconds
        EXPECT_LT(afterCancel, pace.bound(300)) << afterCancel;
        RecordProperty(std::string(c.name == std::string("存盘") ? "save" : "delete") +
                           "_ms_after_cancel",
                       int(afterCancel));
    }
    EXPECT_EQ(countOf(u"丙"_s), u"1"_s);
    EXPECT_EQ(countOf(u"x乙"_s), u"1"_s);
    EXPECT_EQ(dlg.m_nRowCount, 4);

    // Let go, the same 存盘 writes.
    hold.reset();
    BusyRun::clear();
    MessageBox::clear();
    PressButton(&dlg, u"okButton"_s);
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << MessageBox::shownTexts().join(u'|').toStdString();
    EXPECT_EQ(countOf(u"丙"_s), u"8"_s);
}

// A 取消 that reaches the work after it has ended changes nothing of it: the operator is told what
// it did. Each work waits for another workstation until its box shows; then that workstation lets
// go, the work's result is awaited where another workstation sees it, and only then is 取消
// pressed.
TEST_P(QueryBusyTest, ACancelAfterTheWorkEndedReportsWhatItDid)
{
    g_nUserRights = RIGHTS_ADMIN;
    CMyQueryDlg dlg;
    dlg.initDialog();
    const int name = columnOf(dlg, u"物品名称"_s);
    const int number = columnOf(dlg, u"数量"_s);
    const struct
    {
        const char* name;
        std::function<void()> work;
        QString count; // of 丙 once it ran
        QStringList messages;
    } cases[] = {
        {"a statement that changes data",
         [&] {
             runStatement(dlg, u"UPDATE 固定资产 SET 数量 = 数量 + 5 WHERE 物品名称 = '丙'"_s,
                          false);
         },
         u"6"_s, QStringList{CMyQueryDlg::EndedBeforeCancelMessage(1)}},
        {"存盘",
         [&] {
             dlg.m_grid.SetItemText(3, number, u"8"_s);
             PressButton(&dlg, u"okButton"_s);
         },
         u"8"_s, QStringList()},
        {"删除",
         [&] {
             dlg.m_grid.SetFocusCell(3, name);
             PressButton(&dlg, u"deleteButton"_s);
         },
         QString(), QStringList()},
    };
    auto other = m_shop->open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BusyRun::clear();
        MessageBox::clear();
        // The grid shows the rows as they are now.
        dlg.findChild<QLineEdit*>(u"searchEdit"_s)->clear();
        PressButton(&dlg, u"fuzzyButton"_s);
        ASSERT_EQ(dlg.m_grid.GetItemText(3, name), u"丙"_s);
        // Every write of 丙 waits for the other workstation.
        auto hold = std::make_unique<db::Transaction>(*other);
        other->backend().lockRowsForWrites(u"固定资产"_s, u"物品名称"_s, {u"丙"_s});
        BusyRun::setClock(QuarterSecondPerLook());
        bool ended = false;
        BusyRun::setShowHandler([&](const BusyRun::Shown&) {
            if (!hold)
                return;
            hold.reset();
            ended = WaitUntil([&] { return countOf(u"丙"_s) == c.count; });
            BusyRun::pressCancel();
        });
        c.work();
        EXPECT_TRUE(ended);
        EXPECT_FALSE(hold) << "no box showed";
        EXPECT_EQ(countOf(u"丙"_s), c.count);
        EXPECT_EQ(MessageBox::shownTexts(), c.messages);
    }
    EXPECT_EQ(dlg.m_nRowCount, 3);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, name), u"x乙"_s);
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryBusyTest, shopEngines(), ShopEngineName());

} // namespace
