/*
 * Builds the stock list's statements, column order and widths, and judges, totals, exports and
 * saves its rows. A position counts the columns of 产品 from 1, with 0 kept for the row number; grid
 * columns follow a different order, and the column map translates between the two. The export
 * reads rows in grid order through that map, while saving expects rows already turned into
 * position order by RowByPosition. The statement is built in two steps, the base first and then
 * the filter, which closes it with the sort order.
 */
#include "InventoryList.h"

#include "StockStatistics.h"
#include "core/OperationLog.h"
#include "core/Rights.h"
#include "core/UserRights.h"
#include "platform/db/Connection.h"
#include "platform/db/InList.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/Report.h"
#include "posting/TextRules.h"

#include <cmath>

using namespace Qt::StringLiterals;

bool InventoryAllowed(int rights)
{
    return IsAdministratorRights(rights) ||
           ((rights & RIGHT_INVENTORY) && HasAnyWarehouseRight(rights));
}

bool CompositeButtonsShown(const CPostingContext& context)
{
    return context.warehouseName.contains(u"成品库"_s) || IsAdministratorRights(context.rights);
}

db::BoundStatement InventoryBaseQuery(const CPostingContext& context)
{
    // "where 1=1" gives InventoryFilteredQuery a WHERE to hang its " AND ..." parts on when no
    // warehouse condition exists.
    if (context.simpleEdition || context.SeesAllWarehouses())
        return u"SELECT * FROM 产品 where 1=1 "_s;
    return u"SELECT * FROM 产品 Where "_s + context.PermittedWarehouseFilter() + u" "_s;
}

db::BoundStatement InventoryFilteredQuery(const db::BoundStatement& base,
                                          const CInventoryFilter& filter)
{
    // Each part opens with AND, so base must already hold a WHERE clause and no ORDER BY. Ticked
    // boxes narrow together. A NULL count satisfies none of the comparisons, so ticking a box on
    // that column drops the row.
    db::BoundStatement sql = base;
    if (!filter.categoryPath.isEmpty())
        sql += u" AND ("_s + textrules::LikePrefix(u"产品类别"_s, filter.categoryPath) + u")"_s;
    // With 门店基数 5 a stock of 3 is listed; with 门店基数 0 nothing is, not even a negative stock.
    if (filter.belowShopBase)
        sql += u" AND 库存数<门店基数 AND 门店基数>0 "_s;
    if (filter.zeroStockOnly)
        sql += u" AND 库存数<=0"_s;
    if (filter.hideZeroShop)
        sql += u" AND 门店数<>0"_s;
    if (filter.hideZeroWarehouse)
        sql += u" AND 仓库数<>0"_s;
    return sql + u" order by 序号"_s;
}

namespace {

// Grid columns 1..32 by position of 产品.
constexpr int kOrder[] = {1,  2,  3,  6,  4,  7,  12, 16, 17, 23, 19, 26, 27, 8,  9,  10,
                          11, 13, 22, 14, 15, 18, 5,  24, 25, 21, 31, 28, 29, 30, 32, 20};
constexpr int kListed = int(std::size(kOrder));

} // namespace

CColumnMap InventoryColumnMap(int fieldCount)
{
    // Entry 0 is the row number column, so entry c holds the position shown in grid column c:
    // column 4 shows position 6.
    QVector<int> fieldOfColumn{0};
    for (int k = 0; k < kListed && k < fieldCount; ++k)
        fieldOfColumn.append(kOrder[k]);
    for (int p = kListed + 1; p <= fieldCount; ++p)
        fieldOfColumn.append(p);
    return ColumnMapFrom(fieldOfColumn);
}

QVector<int> InventoryFieldWidths(const QVector<db::FieldInfo>& fields,
                                  const CPostingContext& context)
{
    // Built by position, not by grid column. The default widths come first because the settings
    // below overwrite them.
    QVector<int> widths{40};
    for (const db::FieldInfo& field : fields)
        widths.append(DefaultListWidth(field));
    // Positions past the last field are ignored, so a 产品 table with fewer columns does not write
    // outside the vector.
    auto set = [&widths](int position, int width) {
        if (position < widths.size())
            widths[position] = width;
    };
    for (int hidden : {1, 2, 4, 27, 8, 9, 10, 11, 13, 14, 18, 5, 24, 25, 21, 28})
        set(hidden, 0);
    if (!context.warehouseName.contains(u"材料"_s))
        set(12, 0);
    const bool flag = context.simpleEdition;
    if (flag) {
        for (int counted : {15, 16, 17})
            set(counted, 60);
        for (int hidden : {22, 26, 32})
            set(hidden, 0);
    } else {
        set(16, 0);
        set(15, 0);
    }
    return widths;
}

StockMark InventoryMark(double shop, double warehouse, double stock, double opening, double in,
                        double out)
{
    // Tested before the red rule, which is how green wins. With opening 3, in 2, out 1 the balance
    // is 4, so a warehouse count of 5 gives green. If the balance agrees, shop 2 and warehouse 4
    // against a stock of 7 give red.
    if (std::fabs(warehouse - (opening + in - out)) > 1e-8)
        return StockMark::Green;
    if (shop + warehouse != stock)
        return StockMark::Red;
    return StockMark::None;
}

void CInventoryTotals::AddFilled(double stock, double costPrice, double retailPrice, double issued)
{
    // Rows with negative stock count in full here and lower cost and market value, unlike in
    // AddSearched.
    amount += issued;
    quantity += stock;
    cost += stock * costPrice;
    marketValue += retailPrice * stock;
}

void CInventoryTotals::RoundFilled()
{
    auto round2 = [](double v) { return QString::asprintf("%.2f", v).toDouble(); };
    cost = round2(cost);
    quantity = round2(quantity);
    amount = round2(amount);
}

void CInventoryTotals::StartSearch()
{
    quantity = 0;
    cost = 0;
    marketValue = 0;
}

void CInventoryTotals::AddSearched(double stock, double costPrice, double retailPrice)
{
    quantity += stock;
    // A row with stock -2 lowers quantity by 2 but leaves cost and market value alone.
    if (stock > 0) {
        cost += stock * costPrice;
        marketValue += stock * retailPrice;
    }
}

int FillProgress(int row)
{
    const int value = row / 10;
    // Row 1000 gives 100 and row 1010 gives (101 - 1) % 100 + 1 = 1, so the wrapped value never
    // falls back to 0, which would hide the bar.
    return value > 100 ? (value - 1) % 100 + 1 : value;
}

CInventoryExport InventoryExportRows(const QStringList& fieldNames, const CColumnMap& map,
                                     const GridRows& rows)
{
    static const QStringList kColumns = {u"产品名称"_s, u"规格型号"_s, u"单位"_s,   u"最后进价"_s,
                                         u"仓库数"_s,   u"上期盘存"_s, u"入库数"_s, u"出库数"_s,
                                         u"出库金额"_s, u"备注"_s};
    CInventoryExport out;
    QVector<int> columns;
    for (const QString& name : kColumns) {
        // Index 0 of fieldNames is the row number's place, so a real field is found at 1 or above.
        // A field that is missing or unmapped gets column -1, which reads as 0 in the figures and
        // as empty text in the export.
        const int position = int(fieldNames.indexOf(name));
        columns.append(
            position > 0 && position < map.columnOfField.size() ? map.columnOfField[position] : -1);
        out.titles.append(name);
    }
    for (const QStringList& row : rows) {
        const CGridRowReader cells(row);
        auto number = [&](int i) { return columns[i] < 0 ? 0.0 : cells.Number(columns[i]); };
        const double opening = number(5), in = number(6), out_ = number(7);
        // Only a product with no figure at all is left out: figures that add up to 0 (仓库数 −4
        // with 出库数 4) still hold stock.
        if (number(4) == 0 && opening == 0 && in == 0 && out_ == 0 && number(8) == 0)
            continue;
        QStringList texts;
        // Index 4 is 仓库数 in kColumns, so reordering that list means changing this index and those
        // in number() above. Opening 10, in 5 and out 3 export 12 here, whatever the 仓库数 cell
        // says.
        for (int i = 0; i < columns.size(); ++i)
            texts.append(i == 4 ? StrippedNumber(opening + in - out_)
                                : (columns[i] < 0 ? QString() : cells.Text(columns[i])));
        out.rows.append(texts);
    }
    return out;
}

QStringList RowByPosition(const QStringList& gridRow, const CColumnMap& map)
{
    QStringList row(map.columnOfField.size());
    // A grid row shorter than the map gives empty texts for the cells it lacks.
    for (int p = 0; p < map.columnOfField.size(); ++p)
        row[p] = gridRow.value(map.columnOfField[p]);
    return row;
}

CWriteBackOptions InventoryWriteBackOptions()
{
    CWriteBackOptions options;
    options.addRows = false;
    options.skipFields = {u"图片"_s};
    return options;
}

namespace {

// The products of the rows whose 库存数, 门店数 or 仓库数 cell differs from what the fill showed.
QVariantList countsEdited(const GridRows& rows, const CFilledRecords& filled)
{
    // Positions of 产品 (1 = the first column): 15 库存数, 16 门店数, 17 仓库数.
    constexpr int kCounts[] = {15, 16, 17};
    QVariantList codes;
    for (const QStringList& row : rows) {
        const QString key = row.value(1).trimmed();
        // Rows without a key, or with one the fill did not load, have nothing to compare with and
        // are passed over.
        const QVector<QVariant>* shown = key.isEmpty() ? nullptr : filled.Find(key);
        if (!shown)
            continue;
        for (int p : kCounts) {
            // Compared as displayed text, so an untouched cell equals its own formatting. shown
            // has no row number in front, hence p - 1: position 15 is its element 14. One
            // differing count is enough, and the break keeps the product from being listed twice.
            if (row.value(p) !=
                fieldtext::DisplayText(db::FieldType::Double, shown->value(p - 1))) {
                codes << QVariant(key.toLongLong());
                break;
            }
        }
    }
    return codes;
}

} // namespace

bool SaveInventoryRows(const CPostingContext& context, const db::BoundStatement& statement,
                       GridRows& rows, CFilledRecords& filled, CReport& report,
                       const ProgressFn& progress)
{
    CGridWriteBack writer(context.Db(), statement, InventoryWriteBackOptions());
    return WriteBackInTransaction(
        context.Db(), CBooks::Moved, report,
        [&] {
            // Taken before the write, because it needs filled as the fill left it. The UPDATE
            // comes after the write, since it adds up the 门店数 and 仓库数 just stored, with NULL
            // counting as 0.
            const QVariantList restock = countsEdited(rows, filled);
            writer.Write(rows, filled, progress);
            // A count typed into the list keeps 库存数 the sum of 门店数 and 仓库数.
            for (const QVariantList& portion : db::InListPortions(restock))
                context.Db().execute(
                    u"UPDATE 产品 SET 库存数=COALESCE(门店数,0)+COALESCE(仓库数,0) "
                    "WHERE 产品编码 IN ("_s +
                        db::InListMarks() + u')',
                    portion);
            AppendOperationLog(context.Db(), context.now, context.operatorName, u"库存"_s,
                               u"保存"_s);
        },
        [&] { writer.Apply(rows, filled); });
}
