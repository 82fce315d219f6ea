/*
 * Builds the folder and item structure of the navigation bar and loads it into the control.
 * ChooseNavigationLayout() takes the layout from the configuration file or falls back to the
 * built-in one, whose variant depends on the product title, and FillNavigationBar() copies the
 * result into the bar.
 */
#include "NavigationLayout.h"

#include "OutBarCtrl.h"
#include "core/MervantaApp.h"

using namespace Qt::StringLiterals;

QString ProductTitle()
{
    return QString::fromUtf16(PRODUCT_TITLE);
}

namespace {

NavFolder folder(const QString& name, const QStringList& items)
{
    NavFolder f{name, {}};
    // The size is read before the item is added, so items get image numbers 0, 1, 2 and so on in
    // list order.
    for (const QString& item : items)
        f.items.push_back(NavItem{item, int(f.items.size())});
    return f;
}

} // namespace

NavLayout BuiltInNavigationLayout(const QString& productTitle)
{
    const NavFolder purchase = folder(u"进货"_s, {u"进货"_s, u"进货结单/退货"_s, u"进货查询"_s});
    const NavFolder sales =
        folder(u"销售"_s, {u"销售"_s, u"销售结单/退货"_s, u"销售查询"_s, u"销售月查询"_s});
    const NavFolder stock = folder(u"库存"_s, {u"库存"_s, u"入库"_s, u"入库单查询"_s, u"出库"_s,
                                               u"出库单查询"_s, u"出入库查询"_s});
    const NavFolder settle =
        folder(u"结算"_s, {u"应收帐款"_s, u"应付帐款"_s, u"今日明细"_s, u"消费明细"_s});
    const QStringList masterItems = {u"物品名称"_s, u"供应商"_s, u"客户"_s, u"员工"_s, u"仓库"_s};
    const QStringList systemItems = {u"公司信息"_s, u"数据备份"_s, u"数据恢复"_s, u"初始化数据"_s};

    // The search starts at the second character, so a title that begins with "ERP" and has no
    // other match gives -1 and the six folders, while "X ERP" gives 2 and the eight.
    if (productTitle.indexOf(u"ERP"_s, 1) < 1)
        return {purchase,
                sales,
                stock,
                settle,
                folder(u"基础资料"_s, masterItems),
                folder(u"系统维护"_s, systemItems)};

    NavFolder procurement =
        folder(u"采购"_s, {u"采购"_s, u"采购单查询"_s, u"生成采购计划"_s, u"修改采购计划"_s});
    // These three are added by hand because folder() would number them 4 to 6; they carry 0 to 2
    // like the items of the 进货 folder.
    procurement.items.push_back({u"外购"_s, 0});
    procurement.items.push_back({u"外购结单/退货"_s, 1});
    procurement.items.push_back({u"外购查询"_s, 2});
    return {
        folder(u"生产"_s, {u"生产计划日表"_s, u"生产计划月表"_s, u"订单/生产单"_s,
                           u"订单/生产单查询"_s, u"我的查询"_s, u"派工"_s, u"验收"_s, u"统计"_s}),
        procurement,
        purchase,
        sales,
        stock,
        settle,
        folder(u"基础资料"_s, masterItems + QStringList{u"工序"_s, u"工序-工资"_s}),
        folder(u"系统维护"_s, systemItems + QStringList{u"成本核算"_s})};
}

NavLayout ChooseNavigationLayout(const QString& appFolder, bool administrator)
{
    NavLayout layout;
    // For the administrator the file is not even read. If reading fails, whatever it left in the
    // layout is dropped.
    if (!administrator && ReadNavigationConfig(appFolder + u"Config.txt"_s, &layout))
        return layout;
    return BuiltInNavigationLayout(ProductTitle());
}

void FillNavigationBar(COutBarCtrl& bar, const NavLayout& layout)
{
    for (const NavFolder& f : layout) {
        // The count is taken before the folder is added and so equals the index AddFolder()
        // returns.
        const int index = bar.AddFolder(f.name, quint32(bar.GetFolderCount()));
        for (const NavItem& item : f.items)
            bar.InsertItem(index, -1, item.text, item.image, 0);
    }
}
