#include "ui/DispatchRegistry.h"
#include "ui/DispatchTable.h"

#include <QDialog>
#include <QFile>

#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// "class doc=… mode=… table=… title=… filter=…" with only the members that are set.
QString describe(const QString& target, const DialogMembers& m)
{
    // A member that is set but empty still prints its key, so it differs from an unset one:
    // 销售结单/退货 ends in " filter=", while 采购单查询 has no filter at all. The company name is not
    // printed.
    QString s = target;
    if (m.strDocType)
        s += u" doc="_s + *m.strDocType;
    if (m.nMode)
        s += u" mode="_s + QString::number(*m.nMode);
    if (m.strTable)
        s += u" table="_s + *m.strTable;
    if (m.strTitle)
        s += u" title="_s + *m.strTitle;
    if (m.strFilter)
        s += u" filter="_s + *m.strFilter;
    return s;
}

} // namespace

// The list is compared by position, so it fixes the order of the items as well as their targets. A
// new navigation item needs its row here at the same place.
TEST(NavigationDispatch, EveryItemOpensItsDialogInItsMode)
{
    const QList<QPair<QString, QString>> expected = {
        {u"成本核算"_s, u"CProductCostDlg"_s},
        {u"生产计划日表"_s, u"CProductionPlanDlg table=生产计划表"_s},
        {u"生产计划月表"_s, u"CProductionPlanDlg table=生产计划月表"_s},
        {u"订单/生产单"_s, u"CSalesDlg doc=生产单"_s},
        {u"订单/生产单查询"_s, u"CProductionOrderQueryDlg"_s},
        {u"生成采购计划"_s, u"CProductionPurchaseDlg"_s},
        {u"修改采购计划"_s, u"CPurchaseOrderLinesDlg"_s},
        {u"进货"_s, u"CPurchaseDlg doc=进货单"_s},
        {u"采购"_s, u"CPurchaseDlg doc=采购单"_s},
        {u"外购"_s, u"CPurchaseDlg doc=外购单"_s},
        {u"销售"_s, u"CSalesDlg doc=销售单"_s},
        {u"库存"_s, u"CInventoryDlg"_s},
        {u"入库"_s, u"CStockSlipDlg mode=1"_s},
        {u"出库"_s, u"CStockSlipDlg mode=2"_s},
        {u"出入库查询"_s, u"CStockQueryDlg"_s},
        {u"物品名称"_s, u"CProductCatalogDlg"_s},
        {u"客户"_s, u"CMasterDataDlg table=客户"_s},
        {u"员工"_s, u"CMasterDataDlg table=员工"_s},
        {u"工序"_s, u"CMasterDataDlg table=工序"_s},
        {u"工序-工资"_s, u"CProcessWageDlg"_s},
        {u"我的查询"_s, u"CMyQueryDlg mode=1"_s},
        {u"派工"_s, u"CWorkshopDlg mode=1"_s},
        {u"验收"_s, u"CWorkshopDlg mode=2"_s},
        {u"统计"_s, u"CEmployeeDlg"_s},
        {u"仓库"_s, u"CWarehouseDlg"_s},
        {u"供应商"_s, u"CMasterDataDlg table=供应商"_s},
        {u"应付帐款"_s, u"CTradeQueryDlg table=进货明细 title=应付帐款"_s},
        {u"应收帐款"_s, u"CTradeQueryDlg table=销货明细 title=应收帐款"_s},
        {u"今日明细"_s, u"CDailyCashDlg"_s},
        {u"消费明细"_s, u"CCashLedgerDlg"_s},
        {u"进货查询"_s, u"CTradeQueryDlg table=进货明细 title=进货查询"_s},
        {u"外购查询"_s, u"CTradeQueryDlg table=外购明细 title=外购查询"_s},
        {u"销售查询"_s, u"CTradeQueryDlg table=销货明细 title=销售查询"_s},
        {u"销售结单/退货"_s, u"CDocumentQueryDlg table=销货单 title=销售单查询 filter="_s},
        {u"进货结单/退货"_s, u"CDocumentQueryDlg table=进货单 title=进货单查询 filter="_s},
        {u"外购结单/退货"_s, u"CDocumentQueryDlg table=外购单 title=外购单查询 filter="_s},
        {u"采购单查询"_s, u"CDocumentQueryDlg table=采购单 title=采购单查询"_s},
        {u"入库单查询"_s, u"CDocumentQueryDlg table=出入库单 title=出入库单查询 filter=入库"_s},
        {u"出库单查询"_s, u"CDocumentQueryDlg table=出入库单 title=出入库单查询 filter=出库"_s},
        {u"销售月查询"_s, u"CProductionPlanDlg table=产品类别月销售统计"_s},
        {u"公司信息"_s, u"CCompanyInfoDlg"_s},
        {u"数据备份"_s, u"OnDataBackup"_s},
        {u"数据恢复"_s, u"OnDataRestore"_s},
        {u"初始化数据"_s, u"OnDataClear"_s},
    };
    const auto& table = NavigationDispatchTable();
    // The sizes must agree before the loop, which indexes the table with the positions of the
    // expected list.
    ASSERT_EQ(table.size(), size_t(expected.size()));
    for (int i = 0; i < expected.size(); ++i) {
        const NavigationEntry& row = table[size_t(i)];
        EXPECT_EQ(row.text, expected[i].first) << i;
        EXPECT_EQ(describe(row.target, row.members), expected[i].second) << row.text.toStdString();
        const NavigationEntry* found = FindNavigationEntry(expected[i].first);
        ASSERT_NE(found, nullptr);
        // Comparing addresses shows that the lookup hands out the table's own row, and that no
        // earlier row with the same text hides this one.
        EXPECT_EQ(found, &row);
    }
    // The loop has already asserted that these three texts are found, so the pointers can be
    // dereferenced here.
    EXPECT_EQ(FindNavigationEntry(u"公司信息"_s)->kind, DispatchKind::CompanyInfo);
    EXPECT_EQ(FindNavigationEntry(u"数据备份"_s)->kind, DispatchKind::Command);
    EXPECT_EQ(FindNavigationEntry(u"销售"_s)->kind, DispatchKind::Dialog);
    // Matching is exact.
    EXPECT_EQ(FindNavigationEntry(u"销售 "_s), nullptr);
    EXPECT_EQ(FindNavigationEntry(QString()), nullptr);
}

// Rows are looked up by id, so unlike the navigation list this one does not fix the table's order.
// With equal sizes and distinct ids in the list, a command added to the table fails the test until
// it gets a row here.
TEST(MenuCommands, EveryCommandOpensItsDialogInItsMode)
{
    struct Row
    {
        int id;
        QString menu;
        QString handler;
        // Target and members in the form that describe gives; empty for the two commands that have
        // no target, 退出 and 操作说明.
        QString what;
        bool frameParent;
        bool narrow;
    };
    const QList<Row> expected = {
        {32799, u"系统/设置公司"_s, u"OnCompanyInfo"_s, u"CCompanyInfoDlg"_s, true, false},
        {32811, u"系统/设置权限"_s, u"OnRights"_s, u"CPermissionDlg"_s, false, false},
        {32812, u"系统/修改密码"_s, u"OnChangePassword"_s, u"CChangePasswordDlg"_s, false, false},
        {32777, u"系统/产品管理"_s, u"OnProducts"_s, u"CProductCatalogDlg"_s, true, true},
        {32778, u"系统/商家管理"_s, u"OnSuppliers"_s, u"CMasterDataDlg table=供应商"_s, true, true},
        {32779, u"系统/客户管理"_s, u"OnCustomers"_s, u"CMasterDataDlg table=客户"_s, true, true},
        {32793, u"系统/员工管理"_s, u"OnEmployees"_s, u"CMasterDataDlg table=员工"_s, true, true},
        {32810, u"系统/数据压缩"_s, u"OnDataCompact"_s, u"OnDataCompact"_s, true, false},
        {32795, u"系统/数据备份"_s, u"OnDataBackup"_s, u"OnDataBackup"_s, true, false},
        {32796, u"系统/数据恢复"_s, u"OnDataRestore"_s, u"OnDataRestore"_s, true, false},
        {32797, u"系统/数据清零"_s, u"OnDataClear"_s, u"OnDataClear"_s, true, false},
        {32809, u"系统/设置网络"_s, u"CMervantaApp::OnNetworkSettings"_s,
         u"CMervantaApp::OnNetworkSettings"_s, true, false},
        {32780, u"系统/退出"_s, u"OnExit"_s, QString(), true, false},
        // 进货 sets nothing: the dialog's constructor gives "进货单".
        {32782, u"进货/进货"_s, u"OnPurchase"_s, u"CPurchaseDlg"_s, true, true},
        {32783, u"进货/进货查询"_s, u"OnPurchaseQuery"_s,
         u"CTradeQueryDlg table=进货明细 title=进货查询"_s, true, true},
        {32784, u"进货/进货退货"_s, u"OnPurchaseReturn"_s,
         u"CDocumentQueryDlg table=进货单 title=进货单查询 filter="_s, true, true},
        {32785, u"进货/进货结帐"_s, u"OnPurchaseSettle"_s,
         u"CTradeQueryDlg table=进货明细 title=应付帐款"_s, true, true},
        {32786, u"销售/销售"_s, u"OnSales"_s, u"CSalesDlg doc=销售单"_s, true, true},
        {32787, u"销售/销售查询"_s, u"OnSalesQuery"_s,
         u"CTradeQueryDlg table=销货明细 title=销售查询"_s, true, true},
        {32788, u"销售/销售退货"_s, u"OnSalesReturn"_s,
         u"CDocumentQueryDlg table=销货单 title=销售单查询 filter="_s, true, true},
        {32789, u"销售/销售结帐"_s, u"OnSalesSettle"_s,
         u"CTradeQueryDlg table=销货明细 title=应收帐款"_s, true, true},
        {65535, u"库存"_s, u"OnStock"_s, u"CInventoryDlg"_s, true, true},
        {32792, u"财务"_s, u"OnFinance"_s, u"CCashLedgerDlg"_s, true, true},
        {32803, u"查询"_s, u"OnQuery"_s, u"CMyQueryDlg mode=1"_s, true, true},
        {32790, u"帮助/关于"_s, u"OnHelpAbout"_s, u"CMervantaApp::OnAppAbout"_s, true, false},
        {32791, u"帮助/操作说明"_s, u"OnHelpManual"_s, QString(), true, false},
    };
    const auto& table = MenuCommandTable();
    ASSERT_EQ(table.size(), size_t(expected.size()));
    for (int i = 0; i < expected.size(); ++i) {
        const Row& want = expected[i];
        const CommandEntry* row = FindCommand(want.id);
        ASSERT_NE(row, nullptr) << want.id;
        EXPECT_EQ(row->menuText, want.menu);
        EXPECT_EQ(row->handler, want.handler);
        EXPECT_EQ(describe(row->target, row->members), want.what) << want.menu.toStdString();
        EXPECT_EQ(row->narrowColumn, want.narrow) << want.menu.toStdString();
        // The parent matters here only for rows that open a dialog; for the other kinds the list's
        // frameParent value is not compared.
        if (row->kind == DispatchKind::Dialog) {
            EXPECT_EQ(row->frameParent, want.frameParent) << want.menu.toStdString();
        }
    }
    EXPECT_EQ(FindCommand(ID_SYS_EXIT)->kind, DispatchKind::Exit);
    EXPECT_EQ(FindCommand(ID_HELP_MANUAL)->kind, DispatchKind::Manual);

    // Every menu item carries a command of the table; the top-level 库存, 财务 and 查询 are items.
    int items = 0;
    // An entry with id 0 carries no command and is not counted, but the items below it are. 库存 has
    // an id at the top level and counts there. The total must equal the 26 expected rows, so a
    // command that is missing from the menu, or stands in it twice, changes the sum.
    for (const MenuItem& top : MainMenu()) {
        if (top.id) {
            ++items;
            EXPECT_NE(FindCommand(top.id), nullptr) << top.text.toStdString();
        }
        for (const MenuItem& item : top.items) {
            if (item.id) {
                ++items;
                EXPECT_NE(FindCommand(item.id), nullptr) << item.text.toStdString();
            }
        }
    }
    EXPECT_EQ(items, expected.size());
}

namespace {

// A dialog with the usual mode members, recording what it saw when it ran.
struct FakeDlg
{
    explicit FakeDlg(QWidget* parent) : m_pParent(parent) {}
    QString m_strDocType = u"进货单"_s; // a constructor value, as the purchase dialog has
    // None of the expected rows sets this mode, so a factory that overwrote an unset mode with 0
    // or 1 would show up in seen.
    int m_nMode = -7;
    QString m_strTitle, m_strTable, m_strFilter;
    QWidget* m_pParent;
    int DoModal()
    {
        // Every member is passed as set, so seen prints all five keys even when a value is empty.
        // That is why the expected texts below contain "table= title= filter=".
        seen = describe(u"FakeDlg"_s, DialogMembers{m_strDocType, m_nMode, m_strTable, m_strTitle,
                                                    m_strFilter, std::nullopt});
        return 1;
    }
    // Static, because the factory creates the dialog itself and the test never holds the object.
    // Each run overwrites the text of the run before.
    static inline QString seen;
};

// Has the company name but none of the mode members, so the factory template must also compile for
// a class that lacks them.
struct FakeCompanyDlg
{
    explicit FakeCompanyDlg(QWidget*) {}
    QString m_strCompanyName;
    int DoModal()
    {
        // The mark makes the value after the run differ from the one passed in, which shows
        // whether the dialog's change travels back to the caller.
        m_strCompanyName += u"!"_s;
        return 1;
    }
};

} // namespace

TEST(DialogRegistry, FactorySetsOnlyTheGivenMembers)
{
    RegisterDialog(u"FakeDlg"_s, MakeDialogFactory<FakeDlg>());
    DialogMembers unset;
    // The 1 is what DoModal returned, passed through the factory and the registry.
    EXPECT_EQ(RunRegisteredDialog(u"FakeDlg"_s, nullptr, unset), 1);
    EXPECT_EQ(FakeDlg::seen, u"FakeDlg doc=进货单 mode=-7 table= title= filter="_s);

    // A copy of the row's members, because the run takes a non-const reference and must not alter
    // the table. The row sets table, title and filter only, so the document type and the mode keep
    // the constructor's values in the result.
    DialogMembers m = FindNavigationEntry(u"入库单查询"_s)->members;
    RunRegisteredDialog(u"FakeDlg"_s, nullptr, m);
    EXPECT_EQ(FakeDlg::seen, u"FakeDlg doc=进货单 mode=-7 table=出入库单 title=出入库单查询 filter=入库"_s);

    RegisterDialog(u"FakeCompanyDlg"_s, MakeDialogFactory<FakeCompanyDlg>());
    DialogMembers company;
    company.strCompanyName = u"某某家具厂"_s;
    RunRegisteredDialog(u"FakeCompanyDlg"_s, nullptr, company);
    // The factory copies the name into the dialog before the run and back into the members after
    // it.
    EXPECT_EQ(company.strCompanyName, u"某某家具厂!"_s);

    UnregisterDialog(u"FakeDlg"_s);
    UnregisterDialog(u"FakeCompanyDlg"_s);
    DialogMembers none;
    // An unknown class gives 0 and runs nothing. FakeDlg would have returned 1, so the result also
    // proves that unregistering took effect.
    EXPECT_EQ(RunRegisteredDialog(u"FakeDlg"_s, nullptr, none), 0);
}

namespace {

// The program's resident memory in bytes, as the system counts it.
qint64 residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    // A failed read gives -1, and a missing second field gives 0 below; the caller's check that
    // the value is above 0 stops the test in both cases.
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm counts resident pages, not bytes. With pages of 4096 bytes, 2560
    // pages make 10485760 bytes.
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

// A dialog that held a large list (many small rows, one of them outliving it, as a cache of the
// program does) gives the memory back once it is closed.
TEST(DialogRegistry, AClosedDialogGivesItsMemoryBack)
{
    const qint64 before = residentBytes();
    ASSERT_GT(before, 0);
    // Declared outside the factory so that it is still allocated when the memory is measured at
    // the end.
    std::unique_ptr<char[]> survivor;
    // The factory does the work itself and creates no dialog. It captures survivor by reference,
    // so it has to be unregistered before this test returns.
    RegisterDialog(u"CBigListDlg"_s, [&](QWidget*, DialogMembers&) {
        std::vector<std::unique_ptr<char[]>> rows;
        for (int i = 0; i < 60000; ++i) {
            // 60000 blocks of 1000 bytes make 60,000,000 bytes. Blocks this small share the heap,
            // whereas one large block could get a mapping of its own that goes back to the system
            // as soon as it is freed.
            rows.emplace_back(new char[1000]);
            // Writing to the blocks makes their pages resident; untouched pages would not show up
            // in the count.
            std::memset(rows.back().get(), 1, 1000);
        }
        // Allocated while the rows still exist. The rows are freed when the lambda returns, but
        // this block stays above them, so cutting the heap at its top alone would not give their
        // pages back.
        survivor = std::make_unique<char[]>(1000); // above the rows in the heap
        return 1;
    });
    DialogMembers members;
    EXPECT_EQ(RunRegisteredDialog(u"CBigListDlg"_s, nullptr, members), 1);
    UnregisterDialog(u"CBigListDlg"_s);
    // 60 MB were in use; what stays is far less than that.
    EXPECT_LT(residentBytes() - before, 15 * 1024 * 1024);
}
