#include "masterdata/MasterDataDlg.h"
#include "PartnerFixture.h"
#include "platform/text/GbkText.h"
#include "platform/ui/Clock.h"
#include "platform/ui/MessageBox.h"

#include <QLineEdit>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

class MasterDataDlgTest : public PartnerFixture
{
protected:
    void SetUp() override
    {
        PartnerFixture::SetUp();
        ui::Clock::setFixedNow(QDateTime(QDate(2024, 11, 20), QTime(9, 0)));
    }
    void TearDown() override
    {
        ui::Clock::reset();
        PartnerFixture::TearDown();
    }
    static QLineEdit* edit(CMasterDataDlg& dlg, int id)
    {
        return static_cast<QLineEdit*>(dlg.control(id));
    }
};

} // namespace

TEST_F(MasterDataDlgTest, RightsGate)
{
    g_nUserRights = RIGHT_SALES;
    CMasterDataDlg refused;
    refused.m_strTable = u"客户"_s;
    EXPECT_EQ(refused.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"无此操作权限!"_s});

    g_nUserRights = RIGHT_FINANCE | RIGHT_WAREHOUSE;
    for (const QString& table : {u"客户"_s, u"供应商"_s, u"员工"_s, u"工序"_s}) {
        CMasterDataDlg dlg;
        dlg.m_strTable = table;
        dlg.initDialog();
        EXPECT_FALSE(dlg.isEnded()) << table.toStdString();
        EXPECT_EQ(dlg.windowTitle(), table);
    }
}

TEST_F(MasterDataDlgTest, StaffWithoutCategoryFileGetsTheRootAndCopiesTheWarehouse)
{
    db().execute(
        u"INSERT INTO 员工 (姓名, 工号, 仓库代号, 员工类别) VALUES ('甲', '1', '002', '车间')"_s);
    CMasterDataDlg dlg;
    dlg.m_strTable = u"员工"_s;
    dlg.initDialog();
    ASSERT_NE(dlg.m_hRoot, nullptr);
    EXPECT_EQ(dlg.m_hRoot->text(0), u"全部"_s);
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 2);
    EXPECT_EQ(dlg.m_grid.GetColumnWidth(1), 0);

    edit(dlg, 1006)->setText(u"5"_s); // column 3 of 员工 is 顺序
    dlg.OnAdd();                      // no category yet: 新类别 is made and used
    ASSERT_EQ(dlg.m_grid.GetRowCount(), 3);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 3), u"5"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 9), u"新类别"_s);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 10), u"002"_s);
    dlg.m_grid.SetItemText(2, 2, u"乙"_s);
    dlg.m_grid.SetItemText(2, 8, u"2"_s);
    dlg.OnOK();
    dlg.OnOK();
    EXPECT_EQ(count(u"SELECT * FROM 员工"_s), 2);

    dlg.OnCancel();
    EXPECT_EQ(text::readLines(m_folder.file(u"员工列表宽.txt"_s)).size(), dlg.m_nFieldCount + 1);
}

TEST_F(MasterDataDlgTest, SupplierBalancesAndMonths)
{
    db().execute(
        u"INSERT INTO 供应商 (供应商类别, 供应商, 电话, 地址) VALUES ('木', '林木', '1', '东')"_s);
    db().execute(
        u"INSERT INTO 进货明细 (供应商, 日期, 数量, 单价, 结帐情况) VALUES ('林木', #2024-11-3#, 3, 2.5, '赊帐')"_s);
    db().execute(
        u"INSERT INTO 进货明细 (供应商, 日期, 数量, 单价, 结帐情况) VALUES ('林木', #2024-11-30#, 1, 10, '赊帐')"_s);
    db().execute(
        u"INSERT INTO 进货明细 (供应商, 日期, 数量, 单价, 结帐情况) VALUES ('林木', #2024-12-1#, 1, 10, '赊帐')"_s);
    CMasterDataDlg dlg;
    dlg.m_strTable = u"供应商"_s;
    dlg.initDialog();
    EXPECT_TRUE(dlg.control(7)->isVisibleTo(&dlg));
    EXPECT_EQ(edit(dlg, 1021)->text(), u"2024-11-1"_s);
    EXPECT_EQ(edit(dlg, 1006)->text(), u"2024-11-20"_s);
    edit(dlg, 1006)->setText(u"2024-11-30"_s);
    dlg.OnComputeBalances();
    EXPECT_EQ(dlg.m_grid.GetItemText(1, 12), u"17.50"_s);
    EXPECT_EQ(column(u"SELECT * FROM 供应商"_s, u"应付款"_s), QStringList{u"17.5"_s});

    dlg.OnNextMonth();
    EXPECT_EQ(edit(dlg, 1021)->text(), u"2024-12-1"_s);
    EXPECT_EQ(edit(dlg, 1006)->text(), u"2024-12-31"_s);
    dlg.OnNextMonth();
    EXPECT_EQ(edit(dlg, 1021)->text(), u"2025-1-1"_s);
    EXPECT_EQ(edit(dlg, 1006)->text(), u"2025-1-31"_s);

    edit(dlg, 1021)->clear();
    dlg.OnComputeBalances();
    EXPECT_EQ(MessageBox::shownTexts().last(), u"请输入截止日期！"_s);
}

TEST_F(MasterDataDlgTest, QueryIsReadOnlyAndDeleteIsAtOnce)
{
    db().execute(u"INSERT INTO 客户 (客户名) VALUES ('王家')"_s);
    db().execute(u"INSERT INTO 客户 (客户名) VALUES ('李家')"_s);
    CMasterDataDlg dlg;
    dlg.m_strTable = u"客户"_s;
    dlg.initDialog();
    dlg.m_grid.SetFocusCell(1, 3);
    dlg.OnDelete();
    EXPECT_EQ(column(u"SELECT * FROM 客户"_s, u"客户名"_s), QStringList{u"李家"_s});
    edit(dlg, 1006)->setText(u"李"_s);
    dlg.OnQuery();
    EXPECT_EQ(dlg.m_grid.GetRowCount(), 2);
    EXPECT_FALSE(dlg.control(3)->isEnabled());
    EXPECT_FALSE(dlg.m_grid.isEnabled());
}
