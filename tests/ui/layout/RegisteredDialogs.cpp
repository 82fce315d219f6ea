/*
 * Builds the list of ways in which dialogs get opened and runs each of them in a test shop,
 * handing the shown dialog to a visitor. The list starts from the navigation and menu tables, adds
 * two cases set by hand and the registered classes still missing, and ends with dialogs
 * constructed directly. SetUp registers the dialogs and fills the shop; visitEveryDialog then
 * takes the cases one by one, catches each dialog through a modal handler and returns the names of
 * those that never reached it.
 */
#include "RegisteredDialogs.h"

#include "app/ProgramDialogs.h"
#include "documents/TradeQueryDlg.h"
#include "finance/IncomeExpenseEntryDlg.h"
#include "inventory/StockLineDlg.h"
#include "masterdata/ProductDetailDlg.h"
#include "masterdata/WarehouseDlg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "production/ProductionOrderQueryDlg.h"
#include "purchasing/LineItemDlg.h"
#include "sales/CustomerOrderPickDlg.h"
#include "sales/DiscountCalcDlg.h"
#include "shell/AboutDlg.h"
#include "shell/LoginDlg.h"
#include "shell/NetworkSettingsDlg.h"
#include "ui/AmountDlg.h"
#include "ui/DispatchTable.h"
#include "ui/TreeTextEditDlg.h"
#include "workshop/WorkRecordDlg.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// Unset and empty strings are both dropped, and the mode comes last whatever else is set. The
// parts editor case below gives "拆分,书桌(1.2米),1", which add wraps into
// "CPurchaseDlg(拆分,书桌(1.2米),1)".
QString describe(const DialogMembers& m)
{
    QStringList parts;
    for (const auto& value : {m.strDocType, m.strTitle, m.strTable, m.strFilter}) {
        if (value && !value->isEmpty())
            parts << *value;
    }
    if (m.nMode)
        parts << QString::number(*m.nMode);
    return parts.join(u',');
}

void registerAll()
{
    // Both SetUp and RegisteredDialogCases come through here; the function's static makes the
    // registration run on the first call only.
    static const bool once = [] {
        RegisterProgramDialogs();
        return true;
    }();
    Q_UNUSED(once);
}

// A dialog another one opens on its own stack, with the members that opener sets.
template <class T> DialogCase direct(const QString& className, std::function<void(T&)> set = {})
{
    // The dialog is built when the case runs, not when the list is made, so the shop must be open
    // by then. The members stay default because set writes straight into the dialog, before
    // DoModal.
    return {className, DialogMembers(), className, [set] {
                T dlg;
                if (set)
                    set(dlg);
                dlg.DoModal();
            }};
}

} // namespace

std::vector<DialogCase> RegisteredDialogCases()
{
    registerAll();
    std::vector<DialogCase> cases;
    auto add = [&cases](const QString& cls, const DialogMembers& members) {
        // The navigation and the menu share many targets. A case is dropped only when class and
        // members both match, so one class stays in the list once for each mode it is opened in.
        for (const DialogCase& c : cases) {
            if (c.className == cls && c.members == members)
                return;
        }
        const QString text = describe(members);
        // The empty last field leaves open unset, which sends the case through
        // RunRegisteredDialog.
        cases.push_back({cls, members, text.isEmpty() ? cls : u"%1(%2)"_s.arg(cls, text), {}});
    };
    for (const NavigationEntry& e : NavigationDispatchTable()) {
        if (e.kind == DispatchKind::Dialog || e.kind == DispatchKind::CompanyInfo)
            add(e.target, e.members);
    }
    for (const CommandEntry& e : MenuCommandTable()) {
        if (e.kind == DispatchKind::Dialog || e.kind == DispatchKind::CompanyInfo)
            add(e.target, e.members);
    }
    // Opened from other dialogs: the parts editor of a composite product, a product's trade
    // history and a partner's documents.
    DialogMembers parts;
    parts.strDocType = u"拆分"_s;
    parts.nMode = 1;
    parts.strTitle = u"书桌(1.2米)"_s;
    add(u"CPurchaseDlg"_s, parts);
    DialogMembers history;
    history.nMode = 1;
    add(u"CProductTradeHistoryDlg"_s, history);
    const QStringList registered = RegisteredDialogs();
    // This has to follow the table rows and the hand-set cases, since it adds only classes that no
    // case names yet.
    for (const QString& cls : registered) {
        bool named = false;
        for (const DialogCase& c : cases)
            named = named || c.className == cls;
        if (!named)
            add(cls, DialogMembers());
    }
    cases.push_back(direct<CAboutDlg>(u"CAboutDlg"_s));
    cases.push_back(direct<CAmountDlg>(u"CAmountDlg"_s));
    cases.push_back(direct<CCustomerOrderPickDlg>(
        u"CCustomerOrderPickDlg"_s, [](CCustomerOrderPickDlg& d) { d.m_strCustomer = u"王五"_s; }));
    cases.push_back(direct<CDiscountCalcDlg>(u"CDiscountCalcDlg"_s));
    cases.push_back(direct<CIncomeExpenseEntryDlg>(u"CIncomeExpenseEntryDlg"_s));
    cases.push_back(direct<CLineItemDlg>(u"CLineItemDlg"_s));
    cases.push_back(direct<CLoginDlg>(u"CLoginDlg"_s));
    cases.push_back(direct<CNetworkSettingsDlg>(u"CNetworkSettingsDlg"_s));
    cases.push_back(direct<CProductDetailDlg>(u"CProductDetailDlg"_s));
    cases.push_back(direct<CSettleChoiceDlg>(u"CSettleChoiceDlg"_s));
    cases.push_back(direct<CStockLineDlg>(u"CStockLineDlg"_s));
    cases.push_back(direct<CTreeTextEditDlg>(u"CTreeTextEditDlg"_s));
    // The code and name are those of the first warehouse that SetUp gives the shop.
    cases.push_back(direct<CWarehouseStockDlg>(u"CWarehouseStockDlg"_s, [](CWarehouseStockDlg& d) {
        d.m_strWarehouseCode = u"001"_s;
        d.m_strWarehouseName = u"成品库"_s;
    }));
    cases.push_back(direct<CWorkRecordDlg>(u"CWorkRecordDlg"_s));
    return cases;
}

void RegisteredDialogTest::SetUp()
{
    registerAll();
    ShopOptions options;
    options.seeded = true;
    options.operatorName = u"张三"_s;
    options.warehouses = {{u"001"_s, u"成品库"_s}, {u"002"_s, u"原料库"_s}};
    options.warehouseCode = u"001"_s;
    options.warehouseName = u"成品库"_s;
    openShop(options);
    db::Connection& c = db();
    c.execute(
        u"INSERT INTO 产品 (产品类别, 产品名称, 规格型号, 单位, 最后进价, 零售价, 仓库代号, "
        "序号, 门店数, 仓库数) VALUES ('成品库书桌', '书桌', '1.2米', '张', 40, 80, '001', 1, "
        "1, 2)"_s);
    c.execute(u"INSERT INTO 产品 (产品类别, 产品名称, 单位, 最后进价, 零售价, 仓库代号, 序号) "
              "VALUES ('成品库椅子', '椅子', '把', 2, 3.5, '001', 2)"_s);
    c.execute(u"INSERT INTO 客户 (客户名) VALUES ('王五')"_s);
    c.execute(u"INSERT INTO 供应商 (供应商) VALUES ('木材厂')"_s);
    // The customer is the one that the CCustomerOrderPickDlg case asks for.
    c.execute(
        u"INSERT INTO 生产明细 (客户, 产品名称, 数量, 完成情况, 日期) VALUES ('王五', '书桌', "
        "2, '未下料', #2024-5-1#)"_s);
}

QStringList RegisteredDialogTest::visitEveryDialog(const Visitor& visit)
{
    QStringList notOpened;
    for (const DialogCase& c : RegisteredDialogCases()) {
        bool visited = false;
        // The handler receives each dialog that goes modal while the case runs. Its IDCANCEL ends
        // the dialog without user input, so the loop can go on to the next case.
        ui::Dialog::setModalHandler([&](ui::Dialog& dlg) {
            // A dialog the case's dialog opens in its turn is not this case's.
            if (visited || QString::fromLatin1(dlg.metaObject()->className()) != c.className)
                return int(ui::IDCANCEL);
            visited = true;
            dlg.show();
            QCoreApplication::processEvents();
            visit(c, dlg);
            dlg.hide();
            return int(ui::IDCANCEL);
        });
        // RunRegisteredDialog takes the members by non-const reference and may write to them, so
        // it gets a copy and the visitor's case stays as listed.
        DialogMembers members = c.members;
        if (c.open)
            c.open();
        else
            RunRegisteredDialog(c.className, nullptr, members);
        if (!visited)
            notOpened << c.name;
        // The handler holds references to visited and c, which end with this iteration, so it must
        // be gone before then.
        ui::Dialog::clearTestSeam();
    }
    return notOpened;
}
