#include "PgTestServer.h"
#include "PressButton.h"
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

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;
using ui::BusyRun;
using ui::MessageBox;

namespace {

constexpr int kClerkRights = 16388;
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

    std::unique_ptr<ShopFixture> m_shop;
};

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

INSTANTIATE_TEST_SUITE_P(Engines, QueryBusyTest, shopEngines(), ShopEngineName());

} // namespace
