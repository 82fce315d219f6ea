/*
 * Three fixed tables tie the main window's navigation texts, command ids and menu layout to what
 * each of them opens. A navigation text is looked up with FindNavigationEntry and a menu or
 * toolbar id with FindCommand. The row found names a kind, a target and the DialogMembers to set
 * on the dialog. For the Dialog and Command kinds the target has to be the very name given to
 * RegisterDialog or RegisterCommand, since an unregistered name opens or runs nothing and no
 * message comes from the registry. MainMenu holds only texts and ids, which meet the command rows
 * through the id.
 */
#include "DispatchTable.h"

using namespace Qt::StringLiterals;

namespace {

// Leaves every optional unset, so a factory from MakeDialogFactory assigns nothing and the dialog
// keeps what its constructor chose.
DialogMembers none()
{
    return {};
}
// This helper and the next two set one member and leave the others unset. A member takes effect
// only if the dialog class declares the matching field (m_strDocType here). MakeDialogFactory
// leaves the assignment out at compile time otherwise, so a row with the wrong helper still builds
// and its value is simply not used.
DialogMembers docType(const QString& t)
{
    DialogMembers m;
    m.strDocType = t;
    return m;
}
// Any number counts as set, 0 included, because the factory tests whether the optional holds a
// value and not what the value is.
DialogMembers mode(int n)
{
    DialogMembers m;
    m.nMode = n;
    return m;
}
DialogMembers table(const QString& t)
{
    DialogMembers m;
    m.strTable = t;
    return m;
}
// The filter stays unset here, which is not the same as an empty one: the dialog's own filter is
// left alone.
DialogMembers titleTable(const QString& title, const QString& tbl)
{
    DialogMembers m;
    m.strTitle = title;
    m.strTable = tbl;
    return m;
}
// Sets the filter even when it is an empty string: the optional then holds a value, and the
// factory writes that empty text over whatever the dialog's constructor put there.
DialogMembers query(const QString& title, const QString& tbl, const QString& filter)
{
    DialogMembers m = titleTable(title, tbl);
    m.strFilter = filter;
    return m;
}

constexpr DispatchKind Dlg = DispatchKind::Dialog;
constexpr DispatchKind Cmd = DispatchKind::Command;

} // namespace

// Several rows may share a dialog class and differ only in members: "入库" and "出库" both open
// CStockSlipDlg, with mode 1 and mode 2. A new row for an existing dialog therefore needs its
// members chosen with care, not just its target.
const std::vector<NavigationEntry>& NavigationDispatchTable()
{
    // Built once, at the first call, and constant afterwards, so the pointers FindNavigationEntry
    // hands out stay valid until the program ends.
    static const std::vector<NavigationEntry> rows = {
        {u"成本核算"_s, Dlg, u"CProductCostDlg"_s, none()},
        {u"生产计划日表"_s, Dlg, u"CProductionPlanDlg"_s, table(u"生产计划表"_s)},
        {u"生产计划月表"_s, Dlg, u"CProductionPlanDlg"_s, table(u"生产计划月表"_s)},
        {u"订单/生产单"_s, Dlg, u"CSalesDlg"_s, docType(u"生产单"_s)},
        {u"订单/生产单查询"_s, Dlg, u"CProductionOrderQueryDlg"_s, none()},
        {u"生成采购计划"_s, Dlg, u"CProductionPurchaseDlg"_s, none()},
        {u"修改采购计划"_s, Dlg, u"CPurchaseOrderLinesDlg"_s, none()},
        {u"进货"_s, Dlg, u"CPurchaseDlg"_s, docType(u"进货单"_s)},
        {u"采购"_s, Dlg, u"CPurchaseDlg"_s, docType(u"采购单"_s)},
        {u"外购"_s, Dlg, u"CPurchaseDlg"_s, docType(u"外购单"_s)},
        {u"销售"_s, Dlg, u"CSalesDlg"_s, docType(u"销售单"_s)},
        {u"库存"_s, Dlg, u"CInventoryDlg"_s, none()},
        {u"入库"_s, Dlg, u"CStockSlipDlg"_s, mode(1)},
        {u"出库"_s, Dlg, u"CStockSlipDlg"_s, mode(2)},
        {u"出入库查询"_s, Dlg, u"CStockQueryDlg"_s, none()},
        {u"物品名称"_s, Dlg, u"CProductCatalogDlg"_s, none()},
        {u"客户"_s, Dlg, u"CMasterDataDlg"_s, table(u"客户"_s)},
        {u"员工"_s, Dlg, u"CMasterDataDlg"_s, table(u"员工"_s)},
        {u"工序"_s, Dlg, u"CMasterDataDlg"_s, table(u"工序"_s)},
        {u"工序-工资"_s, Dlg, u"CProcessWageDlg"_s, none()},
        {u"我的查询"_s, Dlg, u"CMyQueryDlg"_s, mode(1)},
        {u"派工"_s, Dlg, u"CWorkshopDlg"_s, mode(1)},
        {u"验收"_s, Dlg, u"CWorkshopDlg"_s, mode(2)},
        {u"统计"_s, Dlg, u"CEmployeeDlg"_s, none()},
        {u"仓库"_s, Dlg, u"CWarehouseDlg"_s, none()},
        {u"供应商"_s, Dlg, u"CMasterDataDlg"_s, table(u"供应商"_s)},
        {u"应付帐款"_s, Dlg, u"CTradeQueryDlg"_s, titleTable(u"应付帐款"_s, u"进货明细"_s)},
        {u"应收帐款"_s, Dlg, u"CTradeQueryDlg"_s, titleTable(u"应收帐款"_s, u"销货明细"_s)},
        {u"今日明细"_s, Dlg, u"CDailyCashDlg"_s, none()},
        {u"消费明细"_s, Dlg, u"CCashLedgerDlg"_s, none()},
        {u"进货查询"_s, Dlg, u"CTradeQueryDlg"_s, titleTable(u"进货查询"_s, u"进货明细"_s)},
        {u"外购查询"_s, Dlg, u"CTradeQueryDlg"_s, titleTable(u"外购查询"_s, u"外购明细"_s)},
        {u"销售查询"_s, Dlg, u"CTradeQueryDlg"_s, titleTable(u"销售查询"_s, u"销货明细"_s)},
        {u"销售结单/退货"_s, Dlg, u"CDocumentQueryDlg"_s,
         query(u"销售单查询"_s, u"销货单"_s, QString())},
        {u"进货结单/退货"_s, Dlg, u"CDocumentQueryDlg"_s,
         query(u"进货单查询"_s, u"进货单"_s, QString())},
        {u"外购结单/退货"_s, Dlg, u"CDocumentQueryDlg"_s,
         query(u"外购单查询"_s, u"外购单"_s, QString())},
        // The filter keeps its empty constructor value here.
        {u"采购单查询"_s, Dlg, u"CDocumentQueryDlg"_s, titleTable(u"采购单查询"_s, u"采购单"_s)},
        {u"入库单查询"_s, Dlg, u"CDocumentQueryDlg"_s,
         query(u"出入库单查询"_s, u"出入库单"_s, u"入库"_s)},
        {u"出库单查询"_s, Dlg, u"CDocumentQueryDlg"_s,
         query(u"出入库单查询"_s, u"出入库单"_s, u"出库"_s)},
        {u"销售月查询"_s, Dlg, u"CProductionPlanDlg"_s, table(u"产品类别月销售统计"_s)},
        {u"公司信息"_s, DispatchKind::CompanyInfo, u"CCompanyInfoDlg"_s, none()},
        {u"数据备份"_s, Cmd, u"OnDataBackup"_s, none()},
        {u"数据恢复"_s, Cmd, u"OnDataRestore"_s, none()},
        {u"初始化数据"_s, Cmd, u"OnDataClear"_s, none()},
    };
    return rows;
}

// Gives nullptr for a text without a row, which the caller has to test for. The comparison is
// exact, so "进货" does not find "进货查询", and a changed caption in the navigation needs the same
// change in its row. If two rows had the same text, the earlier one would win.
const NavigationEntry* FindNavigationEntry(const QString& itemText)
{
    for (const NavigationEntry& e : NavigationDispatchTable()) {
        if (e.text == itemText)
            return &e;
    }
    return nullptr;
}

// The two flags that end each row are frameParent and narrowColumn, in that order; both are plain
// bools, so swapping them compiles without complaint. The rights and password rows have
// frameParent false: with no parent, the factory skips the early initDialog and the placing over
// the main view.
const std::vector<CommandEntry>& MenuCommandTable()
{
    // For the Exit and Manual kinds the target is an empty string, because the kind alone says
    // what to run.
    static const std::vector<CommandEntry> rows = {
        {ID_SYS_COMPANY, u"系统/设置公司"_s, u"OnCompanyInfo"_s, DispatchKind::CompanyInfo,
         u"CCompanyInfoDlg"_s, none(), true, false},
        {ID_SYS_RIGHTS, u"系统/设置权限"_s, u"OnRights"_s, Dlg, u"CPermissionDlg"_s, none(),
         false, false},
        {ID_SYS_PASSWORD, u"系统/修改密码"_s, u"OnChangePassword"_s, Dlg,
         u"CChangePasswordDlg"_s, none(), false, false},
        {ID_SYS_PRODUCTS, u"系统/产品管理"_s, u"OnProducts"_s, Dlg, u"CProductCatalogDlg"_s,
         none(), true, true},
        {ID_SYS_SUPPLIERS, u"系统/商家管理"_s, u"OnSuppliers"_s, Dlg, u"CMasterDataDlg"_s,
         table(u"供应商"_s), true, true},
        {ID_SYS_CUSTOMERS, u"系统/客户管理"_s, u"OnCustomers"_s, Dlg, u"CMasterDataDlg"_s,
         table(u"客户"_s), true, true},
        {ID_SYS_EMPLOYEES, u"系统/员工管理"_s, u"OnEmployees"_s, Dlg, u"CMasterDataDlg"_s,
         table(u"员工"_s), true, true},
        {ID_SYS_COMPACT, u"系统/数据压缩"_s, u"OnDataCompact"_s, Cmd, u"OnDataCompact"_s, none(),
         true, false},
        {ID_SYS_BACKUP, u"系统/数据备份"_s, u"OnDataBackup"_s, Cmd, u"OnDataBackup"_s, none(),
         true, false},
        {ID_SYS_RESTORE, u"系统/数据恢复"_s, u"OnDataRestore"_s, Cmd, u"OnDataRestore"_s, none(),
         true, false},
        {ID_SYS_CLEAR, u"系统/数据清零"_s, u"OnDataClear"_s, Cmd, u"OnDataClear"_s, none(), true,
         false},
        {ID_SYS_NETWORK, u"系统/设置网络"_s, u"CMervantaApp::OnNetworkSettings"_s, Cmd,
         u"CMervantaApp::OnNetworkSettings"_s, none(), true, false},
        {ID_SYS_EXIT, u"系统/退出"_s, u"OnExit"_s, DispatchKind::Exit, QString(), none(), true,
         false},
        // Nothing is set: the purchase dialog's constructor already chose "进货单".
        {ID_PURCHASE, u"进货/进货"_s, u"OnPurchase"_s, Dlg, u"CPurchaseDlg"_s, none(), true,
         true},
        {ID_PURCHASE_QUERY, u"进货/进货查询"_s, u"OnPurchaseQuery"_s, Dlg, u"CTradeQueryDlg"_s,
         titleTable(u"进货查询"_s, u"进货明细"_s), true, true},
        {ID_PURCHASE_RETURN, u"进货/进货退货"_s, u"OnPurchaseReturn"_s, Dlg,
         u"CDocumentQueryDlg"_s, query(u"进货单查询"_s, u"进货单"_s, QString()), true, true},
        {ID_PURCHASE_SETTLE, u"进货/进货结帐"_s, u"OnPurchaseSettle"_s, Dlg, u"CTradeQueryDlg"_s,
         titleTable(u"应付帐款"_s, u"进货明细"_s), true, true},
        {ID_SALES, u"销售/销售"_s, u"OnSales"_s, Dlg, u"CSalesDlg"_s, docType(u"销售单"_s), true,
         true},
        {ID_SALES_QUERY, u"销售/销售查询"_s, u"OnSalesQuery"_s, Dlg, u"CTradeQueryDlg"_s,
         titleTable(u"销售查询"_s, u"销货明细"_s), true, true},
        {ID_SALES_RETURN, u"销售/销售退货"_s, u"OnSalesReturn"_s, Dlg, u"CDocumentQueryDlg"_s,
         query(u"销售单查询"_s, u"销货单"_s, QString()), true, true},
        {ID_SALES_SETTLE, u"销售/销售结帐"_s, u"OnSalesSettle"_s, Dlg, u"CTradeQueryDlg"_s,
         titleTable(u"应收帐款"_s, u"销货明细"_s), true, true},
        {ID_STOCK, u"库存"_s, u"OnStock"_s, Dlg, u"CInventoryDlg"_s, none(), true, true},
        {ID_FINANCE, u"财务"_s, u"OnFinance"_s, Dlg, u"CCashLedgerDlg"_s, none(), true, true},
        {ID_QUERY, u"查询"_s, u"OnQuery"_s, Dlg, u"CMyQueryDlg"_s, mode(1), true, true},
        {ID_HELP_ABOUT, u"帮助/关于"_s, u"OnHelpAbout"_s, Cmd, u"CMervantaApp::OnAppAbout"_s,
         none(), true, false},
        {ID_HELP_MANUAL, u"帮助/操作说明"_s, u"OnHelpManual"_s, DispatchKind::Manual, QString(),
         none(), true, false},
    };
    return rows;
}

// Gives nullptr for an unknown id. No row has id 0, so the id of a separator or a popup finds
// nothing.
const CommandEntry* FindCommand(int id)
{
    for (const CommandEntry& e : MenuCommandTable()) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

// An id of 0 has two uses: with child items the entry is a popup, with the text "-" it is a
// separator. "库存", "财务" and "查询" have an id and no children, so they are commands on the top level
// itself. Each non-zero id here has its row in MenuCommandTable; a new item needs one too, or
// FindCommand returns nullptr for it. The captions are written separately in both tables, so
// renaming an item means changing its menuText there as well.
const std::vector<MenuItem>& MainMenu()
{
    static const std::vector<MenuItem> menu = {
        {u"系统"_s,
         0,
         {{u"设置公司"_s, ID_SYS_COMPANY, {}},
          {u"设置权限"_s, ID_SYS_RIGHTS, {}},
          {u"修改密码"_s, ID_SYS_PASSWORD, {}},
          {u"-"_s, 0, {}},
          {u"产品管理"_s, ID_SYS_PRODUCTS, {}},
          {u"商家管理"_s, ID_SYS_SUPPLIERS, {}},
          {u"客户管理"_s, ID_SYS_CUSTOMERS, {}},
          {u"员工管理"_s, ID_SYS_EMPLOYEES, {}},
          {u"-"_s, 0, {}},
          {u"数据压缩"_s, ID_SYS_COMPACT, {}},
          {u"数据备份"_s, ID_SYS_BACKUP, {}},
          {u"数据恢复"_s, ID_SYS_RESTORE, {}},
          {u"数据清零"_s, ID_SYS_CLEAR, {}},
          {u"-"_s, 0, {}},
          {u"设置网络"_s, ID_SYS_NETWORK, {}},
          {u"-"_s, 0, {}},
          {u"退出"_s, ID_SYS_EXIT, {}}}},
        {u"进货"_s,
         0,
         {{u"进货"_s, ID_PURCHASE, {}},
          {u"进货查询"_s, ID_PURCHASE_QUERY, {}},
          {u"进货退货"_s, ID_PURCHASE_RETURN, {}},
          {u"进货结帐"_s, ID_PURCHASE_SETTLE, {}}}},
        {u"销售"_s,
         0,
         {{u"销售"_s, ID_SALES, {}},
          {u"销售查询"_s, ID_SALES_QUERY, {}},
          {u"销售退货"_s, ID_SALES_RETURN, {}},
          {u"销售结帐"_s, ID_SALES_SETTLE, {}}}},
        {u"库存"_s, ID_STOCK, {}},
        {u"财务"_s, ID_FINANCE, {}},
        {u"查询"_s, ID_QUERY, {}},
        {u"帮助"_s,
         0,
         {{u"关于"_s, ID_HELP_ABOUT, {}}, {u"操作说明"_s, ID_HELP_MANUAL, {}}}},
    };
    return menu;
}
