#include "PressButton.h"
#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"
#include "queries/DailyCashDlg.h"
#include "queries/MyQueryDlg.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

class QueryDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageBox::setTestMode(true);
        MessageBox::clear();
        m_shop = std::make_unique<ShopFixture>();
        for (const auto& [name, remark] :
             {std::pair{u"x甲"_s, u"y"_s}, std::pair{u"x乙"_s, u""_s}, std::pair{u"丙"_s, u"y"_s}})
            db().execute(u"INSERT INTO 固定资产 (物品名称, 数量, 备注) VALUES ("_s +
                         db::quote(name) + u", 1, "_s + db::quote(remark) + u")"_s);
    }
    void TearDown() override
    {
        m_shop.reset();
        MessageBox::clear();
    }
    db::Connection& db() { return *theApp.m_pConnection; }
    QStringList texts() const
    {
        QStringList t;
        for (const auto& s : MessageBox::shown())
            t << s.text;
        return t;
    }
    std::unique_ptr<ShopFixture> m_shop;
};

TEST_F(QueryDlgTest, OperatorSearchesButCannotSave)
{
    g_nUserRights = 0x1000;
    CMyQueryDlg dlg;
    dlg.initDialog();
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"okButton"_s)->isEnabled());
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"deleteButton"_s)->isHidden());
    EXPECT_EQ(dlg.m_nRowCount, 4);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(1), 0); // 编码 hidden in the register
    // A statement typed by an operator is only search text.
    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"select"_s);
    PressButton(&dlg, u"fuzzyButton"_s);
    EXPECT_EQ(dlg.m_nRowCount, 1);
}

TEST_F(QueryDlgTest, MyQueryFileSearchAndClicks)
{
    ASSERT_TRUE(
        text::writeLines(theApp.m_strAppFolder + u"我的查询.txt"_s,
                         {u"SELECT * FROM 固定资产 WHERE 数量 = 1"_s, u"DELETE FROM 固定资产"_s}));
    CMyQueryDlg dlg;
    dlg.m_nMode = 1;
    dlg.initDialog();
    EXPECT_EQ(dlg.windowTitle(), u"我的查询"_s);
    EXPECT_EQ(dlg.m_nRowCount, 4);
    EXPECT_GT(dlg.m_grid.GetColumnWidth(1), 0);
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"okButton"_s)->isEnabled());

    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"x，y"_s);
    PressButton(&dlg, u"fuzzyButton"_s);
    EXPECT_EQ(dlg.m_nRowCount, 2);
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 0), u"1"_s);
    EXPECT_FALSE(dlg.findChild<QPushButton*>(u"okButton"_s)->isEnabled());
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"deleteButton"_s)->isHidden());

    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->clear();
    PressButton(&dlg, u"fuzzyButton"_s);
    EXPECT_EQ(dlg.m_nRowCount, 4);
    EXPECT_TRUE(dlg.findChild<QPushButton*>(u"okButton"_s)->isEnabled());
    for (int r = 1; r <= 3; ++r)
        dlg.OnGridClick(r, 2);
    EXPECT_EQ(dlg.m_strQueryText, u"x乙,丙"_s);
    EXPECT_EQ(dlg.m_strValue1, u"x乙"_s);

    // A rejected statement: the engine's description, the grid as it was.
    dlg.findChild<QLineEdit*>(u"searchEdit"_s)->setText(u"SELECT nosuch FROM 固定资产"_s);
    PressButton(&dlg, u"fuzzyButton"_s);
    ASSERT_FALSE(texts().isEmpty());
    EXPECT_TRUE(texts().last().contains(u"nosuch"_s));
    EXPECT_EQ(dlg.m_nRowCount, 4);
    EXPECT_EQ(db::Recordset(db(), u"SELECT * FROM 固定资产"_s).recordCount(), 3);
}

TEST_F(QueryDlgTest, DailyCashStepsByCalendarDay)
{
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    db().execute(u"INSERT INTO 进货单 (进货日期, 应付金额) VALUES (#2023-3-3#, -50)"_s);
    db().execute(u"INSERT INTO 进货明细 (产品, 日期) VALUES ('甲', #2023-12-31#)"_s);
    CDailyCashDlg dlg;
    dlg.initDialog();
    EXPECT_DOUBLE_EQ(dlg.m_cash.income[61], 50);
    EXPECT_EQ(dlg.m_nPurchaseRows, 1);
    PressButton(&dlg, u"okButton"_s);
    EXPECT_FALSE(dlg.isEnded());
    EXPECT_EQ(dlg.m_strDate, u"2023-12-31"_s);
    EXPECT_EQ(DayOfYear(dlg.m_time.date()), 364);
    EXPECT_EQ(dlg.m_nPurchaseRows, 2);
    EXPECT_EQ(dlg.m_gridPurchases.GetColumnWidth(2), 0);
    PressButton(&dlg, u"nextDayButton"_s);
    EXPECT_EQ(dlg.m_strDate, u"2024-01-01"_s);
    platform::Clock::reset();
}

TEST_F(QueryDlgTest, DailyCashNeedsTheFinanceRight)
{
    g_nUserRights = 0x1;
    CDailyCashDlg dlg;
    dlg.initDialog();
    EXPECT_TRUE(dlg.isEnded());
    EXPECT_EQ(texts(), QStringList{u"无此操作权限!"_s});
}

} // namespace
