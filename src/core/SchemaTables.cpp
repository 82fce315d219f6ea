/*
 * Keeps the database schema as data and turns it into SQL. Builders fill static collections on
 * first use: the tables a new database is delivered with, the tables that can be created by name,
 * the columns added to either kind, and the indexes. The lookups hand out references or pointers
 * into these collections, which never change and last until the program ends. CreateShippedTables
 * walks the delivered tables and creates those the database lacks, each in a transaction of its
 * own. Some indexes are on added columns, so IndexStatements yields them only when the caller's
 * column list already has those columns.
 */
#include "SchemaTables.h"

#include "platform/db/Connection.h"

#include <QDate>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// IDENTITY(1,1) starts at 1 and counts up by 1, so an insert leaves the column out, as the
// ledger's first row below does. These type strings go into CREATE TABLE exactly as written here.
const QString kKey = u"int IDENTITY(1,1)"_s;
const QString kInt = u"int"_s;
// A document key column whose 0 marks a row of no document: the automatic stock rows of
// receipts and sales (出入库单编码) and the order lines not yet received (进货单编码).
const QString kIntDefault0 = u"int DEFAULT 0"_s;
// Besides the factors of 产品 this types the keys in 进价记录, 外购明细, 采购明细 and 生产明细, while 进货明细 and 销货明细
// declare theirs int. Changing a type here does not reach a table that CreateShippedTables finds
// in place, since it skips that table.
const QString kLong = u"long"_s;
const QString kDouble = u"double"_s;
// Only 工作记录 uses this type, for its hours and wages; the other fractional columns are double.
const QString kFloat = u"float"_s;
const QString kDate = u"datetime"_s;
const QString kPicture = u"image"_s;

// text(50) gives "char(50)". In SQL char is the fixed-length type, which a server may hand back
// padded with blanks up to n.
QString text(int n)
{
    return u"char(%1)"_s.arg(n);
}

// Gives 31 columns whatever the month, named 1日 to 31日 without a leading zero. The caller picks
// the type: double for the sales statistics, int for the production plan.
QVector<CSchemaColumn> dayColumns(const QString& type)
{
    QVector<CSchemaColumn> columns;
    for (int day = 1; day <= 31; ++day)
        columns.append({u"%1日"_s.arg(day), type});
    return columns;
}

// Gives 1月 to 12月, all int; only 生产计划月表 takes them.
QVector<CSchemaColumn> monthColumns()
{
    QVector<CSchemaColumn> columns;
    for (int month = 1; month <= 12; ++month)
        columns.append({u"%1月"_s.arg(month), kInt});
    return columns;
}

// The order of the tables is the order in which CreateShippedTables creates them and
// ProgramTableNames lists them; no table refers to another by a foreign key, so no statement
// depends on it. The order of the columns inside a table does matter: screens read by position,
// and buildAdditions numbers its columns on from the last one here. A column inserted in the
// middle shifts both.
QVector<CSchemaTable> buildShippedTables()
{
    QVector<CSchemaTable> tables;

    // The catalogue and the document dialogs address 产品 by position, so the 24 delivered
    // columns keep the order those screens show; the upgrade appends 成本价 … 出库金额 as 25-32.
    // The four positions the screens hide hold 批发价 (14, printed next to the prices),
    // 图片 (21, found by name), 门店基数 (22, the minimum shop stock) and 条形码 (24).
    // 系数1/系数2 are whole numbers of units, so they are long integers.
    tables.append({u"产品"_s,
                   {{u"产品编码"_s, kKey},   {u"产品类别"_s, text(50)}, {u"产品名称"_s, text(50)},
                    {u"产品代号"_s, text(10)}, {u"拼音码"_s, text(30)},  {u"规格型号"_s, text(50)},
                    {u"单位"_s, text(10)},     {u"中间单位"_s, text(10)}, {u"最大单位"_s, text(10)},
                    {u"系数1"_s, kLong},       {u"系数2"_s, kLong},       {u"最后进价"_s, kDouble},
                    {u"零售价"_s, kDouble},    {u"批发价"_s, kDouble},    {u"库存数"_s, kDouble},
                    {u"门店数"_s, kDouble},    {u"仓库数"_s, kDouble},    {u"生产厂家"_s, text(50)},
                    {u"供应商"_s, text(50)},   {u"备注"_s, text(50)},     {u"图片"_s, kPicture},
                    {u"门店基数"_s, kDouble},  {u"产品编号"_s, text(250)}, {u"条形码"_s, text(30)}}});

    // The partner lists show every column as a grid title: key first (hidden), the category at 2
    // and the name at 3 as the lists expect, then the contact details a workshop keeps.
    tables.append({u"客户"_s,
                   {{u"客户编码"_s, kKey},
                    {u"客户类别"_s, text(50)},
                    {u"客户名"_s, text(50)},
                    {u"联系人"_s, text(20)},
                    {u"电话"_s, text(20)},
                    {u"手机"_s, text(20)},
                    {u"传真"_s, text(20)},
                    {u"地址"_s, text(100)},
                    {u"邮编"_s, text(10)},
                    {u"开户银行"_s, text(50)},
                    {u"银行帐号"_s, text(30)},
                    {u"税号"_s, text(30)},
                    {u"电子邮件"_s, text(50)},
                    {u"备注"_s, text(50)}}});
    // Positions 2-5 are the required cells of the supplier list (类别, name, 电话, 地址).
    tables.append({u"供应商"_s,
                   {{u"供应商编码"_s, kKey},
                    {u"供应商类别"_s, text(50)},
                    {u"供应商"_s, text(50)},
                    {u"电话"_s, text(20)},
                    {u"地址"_s, text(100)},
                    {u"联系人"_s, text(20)},
                    {u"传真"_s, text(20)},
                    {u"银行帐号"_s, text(30)},
                    {u"备注"_s, text(50)}}});
    // The employee screens hide positions 3, 4 and 7, so the bookkeeping columns 顺序 and 业务量
    // sit there; 当月业绩 stays visible. 姓名 is char(10) like 工作记录.姓名.
    tables.append({u"员工"_s,
                   {{u"员工编码"_s, kKey},
                    {u"姓名"_s, text(10)},
                    {u"顺序"_s, kInt},
                    {u"业务量"_s, kDouble},
                    {u"电话"_s, text(20)},
                    {u"当月业绩"_s, kDouble},
                    {u"备注"_s, text(50)}}});

    // Key, the row's product (name and model), then one column per day of the month: quantities,
    // so doubles like the 小计/合计 the upgrade adds.
    {
        CSchemaTable stats{u"产品类别月销售统计"_s,
                           {{u"编码"_s, kKey}, {u"产品类别"_s, text(50)}}};
        // Day d lands at zero-based index d + 1: 1日 at 2 and 31日 at 32. The table is thus
        // delivered with 33 columns, and 小计 and 合计 follow as additions 33 and 34.
        stats.columns += dayColumns(kDouble);
        tables.append(stats);
    }

    // Receipt and sales headers. The receipt header has the columns of an outsourcing header
    // before its last two; 经手人 holds an operator name, so it is as wide as 用户名.
    tables.append({u"进货单"_s,
                   {{u"进货单编码"_s, kKey},
                    {u"进货日期"_s, kDate},
                    {u"应付金额"_s, kDouble},
                    {u"已付金额"_s, kDouble},
                    {u"经手人"_s, text(10)},
                    {u"退货情况"_s, text(50)},
                    {u"备注"_s, text(50)},
                    {u"其他支出"_s, kDouble},
                    {u"供应商"_s, text(50)}}});
    // 备注 carries "[order key]" in front of a typed remark of up to 50, hence 100.
    tables.append({u"销货单"_s,
                   {{u"销货单编码"_s, kKey},
                    {u"销货日期"_s, kDate},
                    {u"应收金额"_s, kDouble},
                    {u"已收金额"_s, kDouble},
                    {u"经手人"_s, text(10)},
                    {u"退货情况"_s, text(50)},
                    {u"备注"_s, text(100)},
                    {u"利润"_s, kDouble},
                    {u"服务费"_s, kDouble},
                    {u"客户名"_s, text(50)}}});

    // Line tables: the document dialogs and queries read them by position. 10 is the store the
    // line went to or came from, 14 the product's search code, 13 is free for a batch number.
    tables.append({u"进货明细"_s,
                   {{u"序号"_s, kKey},
                    {u"进货单编码"_s, kInt},
                    {u"产品编码"_s, kInt},
                    {u"产品类别"_s, text(50)},
                    {u"产品"_s, text(50)},
                    {u"日期"_s, kDate},
                    {u"数量"_s, kDouble},
                    {u"单位"_s, text(10)},
                    {u"单价"_s, kDouble},
                    {u"存放地"_s, text(20)},
                    {u"结帐情况"_s, text(4)},
                    {u"供应商"_s, text(50)},
                    {u"批号"_s, text(30)},
                    {u"拼音码"_s, text(30)},
                    {u"产品编号"_s, text(250)}}});
    // Runs parallel to 进货明细 up to position 14, with the sales key at 2 and 客户名 in the place of 供应商
    // at 12. 进价 then takes position 15, so 产品编号 is the 16th column here but the 15th there, and
    // code reading both tables by position cannot share that number.
    tables.append({u"销货明细"_s,
                   {{u"序号"_s, kKey},
                    {u"销货单编码"_s, kInt},
                    {u"产品编码"_s, kInt},
                    {u"产品类别"_s, text(50)},
                    {u"产品"_s, text(50)},
                    {u"日期"_s, kDate},
                    {u"数量"_s, kDouble},
                    {u"单位"_s, text(10)},
                    {u"单价"_s, kDouble},
                    {u"存放地"_s, text(20)},
                    {u"结帐情况"_s, text(4)},
                    {u"客户名"_s, text(50)},
                    {u"批号"_s, text(30)},
                    {u"拼音码"_s, text(30)},
                    {u"进价"_s, kDouble},
                    {u"产品编号"_s, text(250)}}});

    // Stock slips and movements, with the running balance 库存余数 at position 14.
    tables.append({u"出入库单"_s,
                   {{u"出入库单编码"_s, kKey},
                    {u"日期"_s, kDate},
                    {u"经手人"_s, text(10)},
                    {u"批准人"_s, text(10)},
                    {u"备注"_s, text(50)}}});
    // The line carries its own 日期 instead of relying on the slip's: a row whose 出入库单编码 is 0 has no
    // slip to take a date from.
    tables.append({u"出入库明细"_s,
                   {{u"序号"_s, kKey},
                    {u"出入库单编码"_s, kIntDefault0},
                    {u"日期"_s, kDate},
                    {u"产品编码"_s, kInt},
                    {u"产品类别"_s, text(50)},
                    {u"产品名称"_s, text(50)},
                    {u"数量"_s, kDouble},
                    {u"单位"_s, text(10)},
                    {u"理由"_s, text(50)},
                    {u"产品编号"_s, text(250)},
                    {u"出入库"_s, text(4)},
                    {u"内部调整"_s, text(2)},
                    {u"备注"_s, text(50)},
                    {u"库存余数"_s, kDouble}}});

    // The cash ledger: key first so that "the first row" is the balance row.
    tables.append({u"收支明细表"_s,
                   {{u"序号"_s, kKey},
                    {u"日期"_s, kDate},
                    {u"收支类别"_s, text(50)},
                    {u"收支名称"_s, text(50)},
                    {u"收"_s, kDouble},
                    {u"支"_s, kDouble},
                    {u"支付方式"_s, text(10)},
                    {u"现金"_s, kDouble},
                    {u"信用卡"_s, kDouble},
                    {u"活期"_s, kDouble},
                    {u"定期"_s, kDouble},
                    {u"债权"_s, kDouble},
                    {u"债务"_s, kDouble},
                    {u"净资产"_s, kDouble},
                    {u"备注"_s, text(50)}}});
    return tables;
}

// Keyed by name because CreatedTable asks for one table at a time. A hash keeps no order, so
// whoever lists these tables has to sort them, as ProgramTableNames does.
QHash<QString, CSchemaTable> buildCreatedTables()
{
    QVector<CSchemaTable> tables;
    // The one table here without a numbered key. 权限 holds the values of Rights.h, so its type must
    // have room for the highest bit, 0x1000000 (16777216), together with all the lower ones.
    tables.append({u"用户密码"_s,
                   {{u"用户名"_s, text(10)},
                    {u"密码"_s, text(10)},
                    {u"权限"_s, kInt},
                    {u"备注"_s, text(20)}}});
    tables.append({u"操作记录"_s,
                   {{u"序号"_s, kKey},
                    {u"日期"_s, kDate},
                    {u"操作员"_s, text(10)},
                    {u"操作模块"_s, text(20)},
                    {u"操作内容"_s, text(50)}}});
    // Rights.h gives warehouses 0 to 7 one bit each, from 0x4000 up to 0x4000 << 7 = 0x200000. The
    // table itself sets no limit on its rows.
    tables.append({u"仓库"_s,
                   {{u"编码"_s, kKey},
                    {u"仓库代号"_s, text(10)},
                    {u"仓库名称"_s, text(50)},
                    {u"产品数量"_s, kDouble},
                    {u"备注"_s, text(50)}}});
    // The indexes on 产品编码 and 仓库代号 are plain ones, so the database accepts two rows for the same
    // product and warehouse; keeping one row per pair is up to the code that writes here.
    tables.append({u"产品仓库分布"_s,
                   {{u"编码"_s, kKey},
                    {u"产品编码"_s, kInt},
                    {u"产品名称"_s, text(50)},
                    {u"产品规格"_s, text(50)},
                    {u"产品数量"_s, kDouble},
                    {u"仓库代号"_s, text(10)},
                    {u"仓库名称"_s, text(50)},
                    {u"备注"_s, text(50)}}});
    // Each row holds two product keys, but SchemaIndexes covers 大产品编码 alone, so a search by 小产品编码
    // has no index to use.
    tables.append({u"产品拆分表"_s,
                   {{u"编号"_s, kKey},
                    {u"大产品编码"_s, kInt},
                    {u"大产品名称"_s, text(30)},
                    {u"小产品编码"_s, kInt},
                    {u"小产品名称"_s, text(30)},
                    {u"数量"_s, kInt},
                    {u"备注"_s, text(30)}}});
    // The 最后进价 a product had just before each goods-receipt line was booked (明细序号: the
    // line's 序号 in 进货明细), so that a return of the receipts can give the price back.
    tables.append({u"进价记录"_s,
                   {{u"序号"_s, kKey},
                    {u"明细序号"_s, kLong},
                    {u"产品编码"_s, kLong},
                    {u"原最后进价"_s, kDouble}}});
    tables.append({u"工序"_s,
                   {{u"工序编码"_s, kKey},
                    {u"工序类别"_s, text(50)},
                    {u"所属组"_s, text(20)},
                    {u"名称"_s, text(20)},
                    {u"标准工时"_s, kDouble}}});
    // Product and process names stand next to their keys. Nothing in the schema ties them to 产品
    // and 工序, so a renamed product or process keeps its old name here until a statement writes the
    // new one.
    tables.append({u"产品工序工资"_s,
                   {{u"序号"_s, kKey},
                    {u"产品编码"_s, kInt},
                    {u"产品名称"_s, text(30)},
                    {u"规格"_s, text(20)},
                    {u"工序编码"_s, kInt},
                    {u"工序名称"_s, text(20)},
                    {u"工时工资"_s, kDouble},
                    {u"计件工资"_s, kDouble},
                    {u"仓库代号"_s, text(10)}}});
    {
        CSchemaTable plan{u"生产计划表"_s,
                          {{u"编码"_s, kKey},
                           {u"产品编码"_s, kInt},
                           {u"产品类别"_s, text(50)},
                           {u"产品名称"_s, text(30)},
                           {u"月计划"_s, kInt}}};
        // After the five fixed columns day d lands at zero-based index d + 4: 1日 at 5 and 31日 at
        // 35. 排序号 follows at 36, making 37 columns.
        plan.columns += dayColumns(kInt);
        plan.columns.append({u"排序号"_s, kInt});
        tables.append(plan);
    }
    {
        CSchemaTable plan{u"生产计划月表"_s,
                          {{u"编码"_s, kKey},
                           {u"产品编码"_s, kInt},
                           {u"产品类别"_s, text(50)},
                           {u"产品名称"_s, text(30)},
                           {u"年计划"_s, kInt}}};
        // Same layout with months: 1月 at zero-based index 5, 12月 at 16 and 排序号 at 17, making 18
        // columns.
        plan.columns += monthColumns();
        plan.columns.append({u"排序号"_s, kInt});
        tables.append(plan);
    }
    tables.append({u"固定资产"_s,
                   {{u"编码"_s, kKey},
                    {u"物品名称"_s, text(50)},
                    {u"购买日期"_s, kDate},
                    {u"单价"_s, kDouble},
                    {u"数量"_s, kDouble},
                    {u"金额"_s, kDouble},
                    {u"现价"_s, kDouble},
                    {u"维护情况"_s, text(250)},
                    {u"备注"_s, text(250)}}});
    // Has the columns of 进货单 in the same order, and from the start also 仓库代号 and 单据编号, which 进货单
    // gets as additions at the same places, 9 and 10. The widths are not the same: 经手人 and 供应商 are
    // narrower here, which matters when values are carried from one table to the other.
    tables.append({u"外购单"_s,
                   {{u"外购单编码"_s, kKey},
                    {u"进货日期"_s, kDate},
                    {u"应付金额"_s, kDouble},
                    {u"已付金额"_s, kDouble},
                    {u"经手人"_s, text(8)},
                    {u"退货情况"_s, text(50)},
                    {u"备注"_s, text(50)},
                    {u"其他支出"_s, kDouble},
                    {u"供应商"_s, text(30)},
                    {u"仓库代号"_s, text(10)},
                    {u"单据编号"_s, text(10)}}});
    // Not laid out like 进货明细: 单位 comes before 数量, 金额 is present from the start and 日期 is the 18th
    // column instead of the 6th. Positions used for receipt lines do not fit this table. It has no
    // entry in buildAdditions, so these 20 columns are its whole definition.
    tables.append({u"外购明细"_s,
                   {{u"序号"_s, kKey},
                    {u"外购单编码"_s, kLong},
                    {u"产品编码"_s, kLong},
                    {u"产品类别"_s, text(50)},
                    {u"产品名称"_s, text(50)},
                    {u"单位"_s, text(10)},
                    {u"数量"_s, kDouble},
                    {u"单价"_s, kDouble},
                    {u"金额"_s, kDouble},
                    {u"存放地"_s, text(20)},
                    {u"结帐情况"_s, text(4)},
                    {u"供应商"_s, text(20)},
                    {u"订货单位"_s, text(50)},
                    {u"联系电话"_s, text(20)},
                    {u"产品编号"_s, text(50)},
                    {u"收货情况"_s, text(50)},
                    {u"运费"_s, kDouble},
                    {u"日期"_s, kDate},
                    {u"仓库代号"_s, text(10)},
                    {u"备注"_s, text(50)}}});
    tables.append({u"采购单"_s,
                   {{u"采购单编码"_s, kKey},
                    {u"日期"_s, kDate},
                    {u"供应商"_s, text(30)},
                    {u"经手人"_s, text(8)},
                    {u"单据编号"_s, text(10)},
                    {u"仓库代号"_s, text(10)},
                    {u"备注"_s, text(50)}}});
    tables.append({u"采购明细"_s,
                   {{u"序号"_s, kKey},
                    {u"采购单编码"_s, kLong},
                    {u"产品编码"_s, kLong},
                    {u"产品类别"_s, text(50)},
                    {u"产品名称"_s, text(50)},
                    {u"单位"_s, text(10)},
                    {u"需求量"_s, kDouble},
                    {u"现有数"_s, kDouble},
                    {u"拟购数"_s, kDouble},
                    {u"进货单编码"_s, kIntDefault0},
                    {u"备注"_s, text(20)}}});
    tables.append({u"生产单"_s,
                   {{u"生产单编码"_s, kKey},
                    {u"日期"_s, kDate},
                    {u"应收金额"_s, kDouble},
                    {u"已收金额"_s, kDouble},
                    {u"经手人"_s, text(8)},
                    {u"名称"_s, text(50)},
                    {u"客户"_s, text(50)},
                    {u"完成情况"_s, text(20)},
                    {u"备注"_s, text(30)}}});
    tables.append({u"生产明细"_s,
                   {{u"序号"_s, kKey},
                    {u"生产单编码"_s, kLong},
                    {u"产品编码"_s, kLong},
                    {u"产品类别"_s, text(50)},
                    {u"产品名称"_s, text(50)},
                    {u"单位"_s, text(10)},
                    {u"数量"_s, kDouble},
                    {u"完成情况"_s, text(20)},
                    {u"备注"_s, text(20)}}});
    // 处理结果 is as wide as the column the upgrade adds to an older table, so the same texts fit
    // in a created and in an extended 工作记录.
    tables.append({u"工作记录"_s,
                   {{u"序号"_s, kKey},        {u"工号"_s, text(10)},      {u"姓名"_s, text(10)},
                    {u"生产单序号"_s, kInt},  {u"工序编码"_s, kInt},      {u"工序名称"_s, text(20)},
                    {u"工资工时"_s, kFloat},  {u"工时"_s, kFloat},        {u"工资"_s, kFloat},
                    {u"派工时间"_s, kDate},   {u"验收时间"_s, kDate},     {u"产品编码"_s, kInt},
                    {u"产品名称"_s, text(30)}, {u"产品总数"_s, kDouble},   {u"合格数"_s, kDouble},
                    {u"合格率"_s, kDouble},   {u"消耗数"_s, kDouble},     {u"工资产品"_s, kFloat},
                    {u"仓库代号"_s, text(10)}, {u"备注"_s, text(50)},      {u"成品名称"_s, text(30)},
                    {u"成品规格"_s, text(30)}, {u"单据编号"_s, text(10)},  {u"入库时间"_s, kDate},
                    {u"责任工序"_s, text(20)}, {u"不合格原因"_s, text(50)}, {u"处理结果"_s, text(50)}}});

    // A database that lacks the stock-slip tables gets them as they are delivered.
    for (const CSchemaTable& shipped : ShippedTables()) {
        // Copied from the delivered list, so each of the two tables has a single definition to
        // maintain. This call builds that list if nothing has used it yet; since
        // buildShippedTables never asks for the created tables, the two first-use initialisations
        // cannot end up waiting for each other.
        if (shipped.name == u"出入库单"_s || shipped.name == u"出入库明细"_s)
            tables.append(shipped);
    }

    QHash<QString, CSchemaTable> byName;
    // insert replaces an entry of the same name, so if a table were listed twice above, only its
    // later definition would remain.
    for (const CSchemaTable& table : tables)
        byName.insert(table.name, table);
    return byName;
}

// The number after each type is the column's zero-based place, which equals the count of columns
// before it. 供应商 is delivered with nine columns, so its additions are 9, 10 and 11. A column added
// to a table's base definition moves all of these numbers for that table, and they have to be
// changed along with it. The tables may come from either collection.
QHash<QString, QVector<CSchemaAddition>> buildAdditions()
{
    QHash<QString, QVector<CSchemaAddition>> additions;
    // 仓库代号 is char(10) in every table that has it, starting with 仓库 itself, so a code that fits
    // there fits wherever it is copied or joined.
    const QString code = text(10);
    // Follows the four columns of the created table. CreatedTable alone therefore does not
    // describe the full 用户密码; the additions belong to it.
    additions[u"用户密码"_s] = {{u"登录日期"_s, kDate, 4}};
    // Places 24 to 31 are the columns 25-32 named at the delivered 产品, which counts from one. 仓库代号
    // and 序号 are also listed in SchemaIndexes, so their indexes cannot be made before these
    // columns exist.
    additions[u"产品"_s] = {{u"成本价"_s, kDouble, 24}, {u"颜色"_s, text(10), 25},
                            {u"仓库代号"_s, code, 26},  {u"序号"_s, kInt, 27},
                            {u"入库数"_s, kDouble, 28}, {u"出库数"_s, kDouble, 29},
                            {u"上期盘存"_s, kDouble, 30}, {u"出库金额"_s, kDouble, 31}};
    // Customers and suppliers get the same first two columns and differ in the last: 应收款 here, 应付款
    // there. The numbers start at 14 and at 9 because the two base tables differ in length.
    additions[u"客户"_s] = {
        {u"积分"_s, kDouble, 14}, {u"打折"_s, kDouble, 15}, {u"应收款"_s, kDouble, 16}};
    additions[u"供应商"_s] = {
        {u"积分"_s, kDouble, 9}, {u"打折"_s, kDouble, 10}, {u"应付款"_s, kDouble, 11}};
    // 工号 has the same width as 工作记录.工号, so a number stored in one fits in the other. 仓库代号 is the
    // only indexed column of this table, so 员工 has no index until it is added.
    additions[u"员工"_s] = {{u"工号"_s, text(10), 7},  {u"员工类别"_s, text(50), 8},
                            {u"仓库代号"_s, code, 9},  {u"送检"_s, kDouble, 10},
                            {u"合格"_s, kDouble, 11},  {u"不合格"_s, kDouble, 12},
                            {u"合格率"_s, kDouble, 13}};
    // Fifteen columns follow the five created ones, 20 in all. Note that h is a double while x, y
    // and w are int.
    additions[u"工序"_s] = {{u"工资每工时"_s, kDouble, 5},    {u"最短工时"_s, kDouble, 6},
                            {u"x"_s, kInt, 7},               {u"y"_s, kInt, 8},
                            {u"w"_s, kInt, 9},               {u"h"_s, kDouble, 10},
                            {u"仓库代号"_s, code, 11},       {u"排序号"_s, text(10), 12},
                            {u"半成品编码"_s, kInt, 13},     {u"半成品名称"_s, text(50), 14},
                            {u"半成品工资"_s, kDouble, 15},  {u"送检"_s, kDouble, 16},
                            {u"合格"_s, kDouble, 17},        {u"不合格"_s, kDouble, 18},
                            {u"合格率"_s, kDouble, 19}};
    additions[u"产品类别月销售统计"_s] = {{u"小计"_s, kDouble, 33}, {u"合计"_s, kDouble, 34}};
    additions[u"进货单"_s] = {{u"仓库代号"_s, code, 9}, {u"单据编号"_s, text(10), 10}};
    additions[u"进货明细"_s] = {{u"员工"_s, text(10), 15},
                                {u"备注"_s, text(50), 16},
                                {u"仓库代号"_s, code, 17},
                                {u"金额"_s, kDouble, 18}};
    // 仓库代号, 供应商 and 日期 have the same names and types as in the header 采购单, so once they are filled
    // in, the lines can be filtered by them without a join.
    additions[u"采购明细"_s] = {{u"仓库代号"_s, code, 11},
                                {u"供应商"_s, text(30), 12},
                                {u"日期"_s, kDate, 13},
                                {u"单价"_s, kDouble, 14},
                                {u"金额"_s, kDouble, 15}};
    additions[u"销货单"_s] = {{u"仓库代号"_s, code, 10}, {u"单据编号"_s, text(10), 11}};
    // The first four are the additions of 进货明细, each one place further on because 销货明细 starts with
    // 16 columns instead of 15. The last three exist for sales lines only and bring the table to
    // 23.
    additions[u"销货明细"_s] = {{u"员工"_s, text(10), 16},    {u"备注"_s, text(50), 17},
                                {u"仓库代号"_s, code, 18},    {u"金额"_s, kDouble, 19},
                                {u"规格"_s, text(30), 20},    {u"审核"_s, text(8), 21},
                                {u"生产单编码"_s, kInt, 22}};
    additions[u"生产单"_s] = {
        {u"单据编号"_s, text(10), 9}, {u"交货日期"_s, kDate, 10}, {u"仓库代号"_s, code, 11}};
    // The longest extension: 20 columns at 9 to 28 on a base of nine, 29 in all. A column slipped
    // in between means renumbering every one after it.
    additions[u"生产明细"_s] = {{u"规格"_s, text(30), 9},       {u"颜色"_s, text(10), 10},
                                {u"面料"_s, text(50), 11},      {u"技术要求"_s, text(100), 12},
                                {u"交货日期"_s, kDate, 13},     {u"扪工"_s, text(20), 14},
                                {u"车工"_s, text(20), 15},      {u"裁工"_s, text(20), 16},
                                {u"海棉"_s, text(20), 17},      {u"木工"_s, text(20), 18},
                                {u"制垫"_s, text(20), 19},      {u"检验记录"_s, text(50), 20},
                                {u"仓库代号"_s, code, 21},      {u"单价"_s, kDouble, 22},
                                {u"金额"_s, kDouble, 23},       {u"日期"_s, kDate, 24},
                                {u"收款记录"_s, text(50), 25},  {u"实交日期"_s, kDate, 26},
                                {u"入库日期"_s, kDate, 27},     {u"客户"_s, text(20), 28}};
    // Holds for the table whether it came from the delivered list or from CreatedTable, as both
    // give the same five columns.
    additions[u"出入库单"_s] = {
        {u"仓库代号"_s, code, 5}, {u"出入库"_s, text(10), 6}, {u"单据编号"_s, text(10), 7}};
    additions[u"出入库明细"_s] = {{u"仓库名称"_s, text(20), 14},
                                  {u"仓库代号"_s, code, 15},
                                  {u"单据编号"_s, text(10), 16},
                                  {u"单价"_s, kDouble, 17}};
    // A newly created 工作记录 already has this column, at the same place 26, the last of its 27. The
    // entry serves tables that end one column earlier, so whoever applies additions must first
    // check that a column is absent: adding it twice is an error in SQL.
    additions[u"工作记录"_s] = {{u"处理结果"_s, text(50), 26}};
    return additions;
}

} // namespace

// The list is built on the first call, and exactly once even if several threads make that call
// together.
const QVector<CSchemaTable>& ShippedTables()
{
    static const QVector<CSchemaTable> tables = buildShippedTables();
    return tables;
}

// Compares the exact name, case included, and returns nullptr for a table that is not delivered:
// 产品 is found, 仓库 is not, since it exists among the created tables only. Callers have to test the
// result. The pointer refers into the static list and must not be deleted.
const CSchemaTable* FindShippedTable(const QString& name)
{
    for (const CSchemaTable& table : ShippedTables()) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

namespace {

const QHash<QString, CSchemaTable>& createdTables()
{
    static const QHash<QString, CSchemaTable> tables = buildCreatedTables();
    return tables;
}

} // namespace

// Puts the delivered tables first, in their own order, then the remaining created ones sorted by
// name. With 12 delivered and 20 created tables, two of them in both collections, the list has 30
// names.
QStringList ProgramTableNames()
{
    QStringList names;
    for (const CSchemaTable& table : ShippedTables())
        names << table.name;
    QStringList created = createdTables().keys();
    // QHash::keys comes in no defined order, which can change from run to run; sorting gives the
    // same list each time. The order is by character code, not by pronunciation.
    created.sort();
    for (const QString& name : created) {
        // True for 出入库单 and 出入库明细, which are in both collections and would otherwise be listed
        // twice.
        if (!names.contains(name))
            names << name;
    }
    return names;
}

// The name must be one of the created tables; a delivered one such as 产品 does not count, apart
// from the two stock-slip tables. Q_ASSERT checks this in debug builds only, so a caller with an
// uncertain name has to find out beforehand.
const CSchemaTable& CreatedTable(const QString& name)
{
    auto it = createdTables().constFind(name);
    Q_ASSERT(it != createdTables().constEnd());
    return *it;
}

// A table without additions, such as 仓库, gets the shared empty list, so callers can loop over the
// result without a test.
const QVector<CSchemaAddition>& TableAdditions(const QString& name)
{
    static const QHash<QString, QVector<CSchemaAddition>> additions = buildAdditions();
    static const QVector<CSchemaAddition> none;
    auto it = additions.constFind(name);
    // Both branches are const objects of the same type, so the expression yields a reference to
    // one of the statics. Were one of them a temporary, the function would return a reference to a
    // copy that is already gone.
    return it == additions.constEnd() ? none : *it;
}

// A table T with columns A int and B char(10) becomes "CREATE TABLE T (A int, B char(10))". Names
// go in without quotes or escaping, so they must be plain identifiers and no SQL keywords.
// Defaults and the identity clause are part of the type text.
QString CreateTableStatement(const CSchemaTable& table)
{
    QStringList columns;
    for (const CSchemaColumn& column : table.columns)
        columns.append(column.name + u' ' + column.type);
    return u"CREATE TABLE "_s + table.name + u" ("_s + columns.join(u", "_s) + u')';
}

// Returns how many tables it created: 12 on an empty database, 0 when it is run again. An error
// passes on to the caller, and the tables committed before it stay, so a later call goes on with
// the missing ones.
int CreateShippedTables(db::Connection& connection)
{
    int created = 0;
    for (const CSchemaTable& table : ShippedTables()) {
        // The test is by name alone: a table that is there is left as it is, whatever columns or
        // indexes it has.
        if (connection.tableExists(table.name))
            continue;
        // The table, its indexes and its first row are committed together. Without this a failure
        // between them could leave a bare table, which the next call would take for finished and
        // skip.
        db::Transaction transaction(connection);
        connection.execute(CreateTableStatement(table));
        QStringList columns;
        for (const CSchemaColumn& column : table.columns)
            columns.append(column.name);
        // Only the delivered columns are passed, so indexes on added columns are left out for now:
        // 产品 gets the one on 产品类别, but not those on 仓库代号 and 序号.
        for (const QString& statement : IndexStatements(table.name, columns))
            connection.execute(statement);
        // 序号 is not given, so the row takes the first number of the new table. Being in the same
        // transaction, the ledger never exists without it.
        if (table.name == u"收支明细表"_s) {
            // The ledger's first row carries the balances; a new business starts at zero.
            connection.execute(
                u"INSERT INTO 收支明细表 (日期,收支类别,收支名称,收,支,支付方式,现金,信用卡,活期,"
                "定期,债权,债务,净资产) VALUES (%1,'合计项','初始化',0,0,'现金',0,0,0,0,0,0,0)"_s
                    .arg(db::dateLiteral(QDate::currentDate().toString(Qt::ISODate))));
        }
        transaction.commit();
        ++created;
    }
    return created;
}

// Covers tables of both collections and added columns too, so an entry may name a column that a
// given database does not have yet; IndexStatements sorts that out.
const QVector<CSchemaIndex>& SchemaIndexes()
{
    // Columns the statements filter and join on: a line table's document key, the product key,
    // dates, warehouse codes and document numbers.
    static const QVector<CSchemaIndex> indexes = [] {
        // Each listed column gets an index of its own; there are no combined ones. A misspelt
        // table or column raises no error: it matches nothing in IndexStatements and the index is
        // simply never made.
        const QVector<QPair<QString, QStringList>> columns = {
            {u"产品"_s, {u"产品类别"_s, u"仓库代号"_s, u"序号"_s}},
            {u"进货单"_s, {u"进货日期"_s, u"单据编号"_s}},
            {u"进货明细"_s, {u"进货单编码"_s, u"产品编码"_s, u"日期"_s, u"供应商"_s}},
            {u"外购单"_s, {u"进货日期"_s, u"单据编号"_s}},
            {u"外购明细"_s, {u"外购单编码"_s, u"产品编码"_s, u"日期"_s}},
            {u"采购单"_s, {u"日期"_s, u"单据编号"_s}},
            {u"采购明细"_s, {u"采购单编码"_s, u"产品编码"_s, u"进货单编码"_s}},
            {u"销货单"_s, {u"销货日期"_s, u"单据编号"_s}},
            {u"销货明细"_s, {u"销货单编码"_s, u"产品编码"_s, u"日期"_s, u"客户名"_s}},
            {u"生产单"_s, {u"日期"_s, u"单据编号"_s}},
            {u"生产明细"_s, {u"生产单编码"_s, u"产品编码"_s}},
            {u"出入库单"_s, {u"日期"_s, u"单据编号"_s}},
            {u"出入库明细"_s, {u"出入库单编码"_s, u"产品编码"_s, u"日期"_s, u"仓库代号"_s}},
            {u"产品仓库分布"_s, {u"产品编码"_s, u"仓库代号"_s}},
            {u"产品拆分表"_s, {u"大产品编码"_s}},
            {u"进价记录"_s, {u"明细序号"_s, u"产品编码"_s}},
            {u"产品工序工资"_s, {u"产品编码"_s}},
            {u"工作记录"_s, {u"生产单序号"_s, u"工号"_s, u"验收时间"_s, u"仓库代号"_s}},
            {u"员工"_s, {u"仓库代号"_s}},
            {u"生产计划表"_s, {u"产品编码"_s}},
            {u"生产计划月表"_s, {u"产品编码"_s}},
            {u"产品类别月销售统计"_s, {u"产品类别"_s}},
            {u"操作记录"_s, {u"日期"_s}},
            {u"收支明细表"_s, {u"日期"_s}},
        };
        QVector<CSchemaIndex> list;
        for (const auto& [table, names] : columns) {
            for (const QString& column : names)
                list.append({u"ix_"_s + table + u'_' + column, table, column});
        }
        return list;
    }();
    return indexes;
}

// columns is the list the table has at the time of the call, not the one it will have later. For
// 出入库明细 the delivered columns give three statements; a list that also has 仓库代号 gives four. A table
// without index entries gives an empty list.
QStringList IndexStatements(const QString& table, const QStringList& columns)
{
    QStringList statements;
    for (const CSchemaIndex& index : SchemaIndexes()) {
        if (index.table == table && columns.contains(index.column)) {
            // IF NOT EXISTS lets the statements run again on a table that already has its indexes.
            // It looks at the index name only, so an index changed here under its old name would
            // not replace the one in an existing database.
            statements.append(u"CREATE INDEX IF NOT EXISTS "_s + index.name + u" ON "_s + table +
                              u" ("_s + index.column + u')');
        }
    }
    return statements;
}
