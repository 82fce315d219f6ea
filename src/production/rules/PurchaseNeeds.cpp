/*
 * Works out which materials production lines or plan targets call for and what must be bought, and
 * stores the result as a purchase order or as the plan kept under key 1. Bills come from files
 * through CBills, products from the database, and CStockExplosion walks each bill with one running
 * account of the stock already used, so the order of the input affects the figures.
 * BuildPurchaseNeeds gives a row for each material met, in the column layout SavePurchaseOrder
 * stores, while GeneratePurchasePlan merges the materials by product. The statements and the joint
 * save of the order and line lists behind the purchase list are here too.
 */
#include "production/rules/PurchaseNeeds.h"

#include "core/UserRights.h"
#include "platform/db/Backend.h"
#include "platform/db/Recordset.h"
#include "posting/DocumentRows.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/PostingContext.h"
#include "posting/ProductReads.h"
#include "posting/Report.h"
#include "posting/SaveRunner.h"
#include "posting/StockPosting.h"
#include "posting/TextRules.h"
#include "production/rules/OrderFigures.h"
#include "production/rules/PlanRules.h"
#include "production/rules/ProductionQuery.h"

#include <QMap>
#include <QSet>

#include <optional>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kMarker = u"修改了库存数"_s;
const QString kPartsRemark = u"用子材料生产则采购数可减少"_s;
const QString kNoBillRemark = u"没有成本核算数据"_s;
const QString kMissingCode = u" 中缺少[编码]"_s;

// The bills of one run, each file read once.
class CBills
{
public:
    explicit CBills(const QString& dataFolder) : m_folder(dataFolder) {}
    // null when the product has no bill.
    const bom::CBomTree* Of(const QString& name, const QString& code)
    {
        const QString key = bom::KeyText(name, code);
        auto found = m_trees.find(key);
        // A product without a bill is remembered as well, as an empty entry, so its file is looked
        // for only once.
        if (found == m_trees.end()) {
            QString text;
            std::optional<bom::CBomTree> tree;
            if (bom::ReadBill(m_folder, key, &text))
                tree = bom::CBomTree::FromFileText(text, name);
            found = m_trees.insert(key, tree);
        }
        // The pointer leads into the hash, and a later insertion can move the entries. Callers
        // therefore read all their bills first; after that Of only finds entries and the pointers
        // stay valid.
        return found->has_value() ? &found->value() : nullptr;
    }
    // The codes of every material of the bills read.
    QStringList Codes() const
    {
        QStringList codes;
        for (const auto& tree : m_trees) {
            if (!tree)
                continue;
            // Node 0 gives no code. Materials that cannot be parsed are passed over silently here,
            // because the explosion reports them when it reaches them. A material used in several
            // bills is listed several times.
            for (int i = 1; i < tree->Count(); ++i) {
                const bom::CMaterial m = bom::ParseMaterial(tree->Node(i).text);
                if (m.valid)
                    codes << m.code;
            }
        }
        return codes;
    }

private:
    QString m_folder;
    QHash<QString, std::optional<bom::CBomTree>> m_trees;
};

} // namespace

QHash<QString, CPurchaseProduct> ReadPurchaseProducts(db::Connection& connection,
                                                      const QStringList& codes)
{
    QHash<QString, CPurchaseProduct> products;
    // The order of these columns fixes the field numbers 0 to 7 read below, so both must be
    // changed together.
    ReadProductRows(connection,
                    u"产品编码, 产品类别, 产品名称, 单位, 仓库代号, 供应商, 最后进价, 库存数"_s,
                    bom::ProductCodesOf(codes), [&products](const db::Recordset& rs) {
                        CPurchaseProduct p;
                        p.code = fieldtext::FieldText(rs, 0);
                        p.category = fieldtext::FieldText(rs, 1);
                        p.name = fieldtext::FieldText(rs, 2);
                        p.unit = fieldtext::FieldText(rs, 3);
                        p.warehouse = fieldtext::FieldText(rs, 4);
                        p.supplier = fieldtext::FieldText(rs, 5);
                        // The price is kept twice: as text for showing it in a row and as a number
                        // for the amounts.
                        p.lastPriceText = fieldtext::FieldText(rs, 6);
                        p.lastPrice = rs.value(6).toDouble();
                        p.stock = rs.value(7).toDouble();
                        // The key is the normalized code, so a bill that writes a code differently
                        // still finds its product; p.code keeps the product's own spelling for the
                        // exact comparison made later.
                        products.insert(bom::ProductCodeKey(p.code), p);
                    });
    return products;
}

// The walk begins with the materials directly below the root, each needed units times. The used
// stock is kept between calls, so several bills exploded through one object share the same stock.
void CStockExplosion::Explode(const bom::CBomTree& tree, double units, const Visit& visit)
{
    for (int child : tree.Root().children)
        node(tree, child, units, visit);
}

// With a stock of 10 and 4 already used, 6 are left; with a stock of -3 the result is 0.
double CStockExplosion::StockLeft(const CPurchaseProduct& product) const
{
    // Stock issued beyond what was there (a negative 库存数) is owed, not on hand: it covers
    // nothing and adds nothing to buy.
    return std::max(0.0, product.stock - m_used.value(bom::ProductCodeKey(product.code)));
}

// Visits one material and then, if its stock falls short, its parts for the missing number only.
// With a need of 10 and a stock of 4 the parts are worked out for 6. If the stock covers the need,
// the whole branch below is left out.
void CStockExplosion::node(const bom::CBomTree& tree, int index, double units, const Visit& visit)
{
    const bom::CBomNode& n = tree.Node(index);
    CExplodedMaterial m;
    m.material = bom::ParseMaterial(n.text);
    if (!m.material.valid) {
        const QString text = n.text.trimmed();
        // The message names the text before the first colon; without a colon no name precedes it.
        // The parts below such a node are not visited either.
        m_messages << text.left(text.indexOf(u':') < 0 ? 0 : text.indexOf(u':')) + kMissingCode;
        return;
    }
    const QString key = bom::ProductCodeKey(m.material.code);
    const auto found = m_products.constFind(key);
    // Visitors rely on this test: a material that reaches them always has an entry in the product
    // map.
    if (key.isEmpty() || found == m_products.cend()) {
        m_messages << m.material.name + u'[' + m.material.code + u"] 不是产品编码，未计算"_s;
        return;
    }
    m.hasParts = !n.children.isEmpty();
    // The quantity in the bill is per unit of the parent, so 2 per unit for 5 units gives 10.
    m.need = m.material.quantity * units;
    bool covered = false;
    // A code written otherwise than the product's own ("031"): the product's stock is not
    // counted, the whole need is bought and passed to the parts.
    if (found->code == m.material.code) {
        // The product is set only when the code is spelled exactly as the product's own. Visitors
        // tell the two cases apart by this pointer being null.
        m.product = &found.value();
        m.stock = StockLeft(*found);
        // A covered need is set aside at once. For a material without parts, a stock of 10 and two
        // needs of 6, the first takes 6; the second finds 4, leaves 2 to buy and uses up the rest,
        // so a third finds 0.
        if (m.stock >= m.need) {
            m_used[key] += m.need;
            covered = true;
        } else if (!m.hasParts) {
            m_used[key] += m.stock;
        }
    }
    // The visit comes before the parts, so a material's row stands above the rows of what it is
    // made from.
    visit(m);
    if (m.hasParts && !covered) {
        for (int child : n.children)
            node(tree, child, m.need - m.stock, visit);
    }
}

int RestoreMarkedPurchaseStock(db::Connection& connection)
{
    return RestoreMarkedStock(connection, kMarker);
}

// ---- The production-order purchase list -------------------------------------------------------

db::BoundStatement PurchaseOrderListQuery(const CPostingContext& context)
{
    // Rights only for warehouses that are not loaded list every order here.
    QStringList codes;
    if (!IsAdministratorRights(context.rights) && !context.simpleEdition)
        codes = context.PermittedWarehouseCodes();
    // An empty list of codes stands for the administrator and the simple edition as well, so all
    // these cases share the unfiltered statement. The WHERE 1=1 lets StatusOrderQuery append its
    // condition.
    if (codes.isEmpty())
        return u"SELECT * FROM 生产单 WHERE 1=1 "_s;
    return u"SELECT * FROM 生产单 WHERE "_s + WarehouseFilter(codes) + u" "_s;
}

// The status value is appended behind those of orderQuery, matching its question mark at the end.
// Unlike StatusQueries, a number outside the list does not drop the condition: value() then yields
// an empty text to compare with.
db::BoundStatement StatusOrderQuery(const db::BoundStatement& orderQuery, int status)
{
    return orderQuery +
           db::BoundStatement{u" AND 完成情况=?"_s, {ProductionStatusWords().value(status)}};
}

// There is no warehouse condition here, so the lines of every warehouse with this status are
// listed.
db::BoundStatement StatusLineQuery(int status)
{
    return {u"SELECT * FROM 生产明细 WHERE 完成情况=?"_s, {ProductionStatusWords().value(status)}};
}

// The quantities are checked first, and a refusal returns before either list is touched. The
// edited cells of both lists are then checked against the fields of their tables before the write
// begins.
bool SaveOrderAndLineLists(const CPostingContext& context, const db::BoundStatement& orderStatement,
                           GridRows& orderRows, CFilledRecords& orderFilled,
                           const db::BoundStatement& lineStatement, GridRows& lineRows,
                           CFilledRecords& lineFilled, CReport& report)
{
    db::Connection& connection = context.Db();
    const QString refusal = LineQuantitiesRefusal(connection, lineRows, false);
    if (!refusal.isEmpty()) {
        report.Refuse(refusal, CReport::Style::PlainPrompt);
        return false;
    }
    CheckEditedCells(TableFields(connection, u"生产单"_s), orderRows, orderFilled, false, report);
    CheckEditedCells(TableFields(connection, u"生产明细"_s), lineRows, lineFilled, false, report);
    CWriteBackOptions options;
    // The same options go to both writers, so a field 图片 is skipped in orders and lines alike.
    options.skipFields = {u"图片"_s};
    CGridWriteBack orders(connection, orderStatement, options);
    CGridWriteBack lines(connection, lineStatement, options);
    // Both lists are written in one transaction, so an edit that spans an order and its lines is
    // stored together or not at all. Orders are written before lines.
    return WriteBackInTransaction(
        connection, CBooks::Untouched, report,
        [&] {
            orders.Write(orderRows, orderFilled);
            lines.Write(lineRows, lineFilled);
        },
        [&] {
            orders.Apply(orderRows, orderFilled);
            lines.Apply(lineRows, lineFilled);
        });
}

// ---- 计算采购单 ---------------------------------------------------------------------------------

CPurchaseNeeds BuildPurchaseNeeds(db::Connection& connection, const QString& dataFolder,
                                  const QVector<COrderLineNeed>& lines, const ProgressFn& progress)
{
    CPurchaseNeeds result;
    CBills bills(dataFolder);
    QStringList codes;
    // This first pass loads every bill, so that the products of all lines and materials can be
    // read in one go and the bill pointers of the second pass stay valid.
    for (const COrderLineNeed& line : lines) {
        codes << line.code;
        bills.Of(line.name, line.code);
    }
    codes << bills.Codes();
    const QHash<QString, CPurchaseProduct> products = ReadPurchaseProducts(connection, codes);
    // One explosion serves all lines: stock taken for an earlier line is no longer there for a
    // later one. Its messages go straight into the result.
    CStockExplosion explosion(products, result.messages);

    auto newRow = [&result] {
        QStringList row(purchasecol::Count);
        // The number comes from the rows already in the result, so each new row must be appended
        // before the next one is begun.
        row[purchasecol::Number] = QString::number(result.rows.size() + 1);
        return row;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const COrderLineNeed& line = lines[i];
        const double units = fieldtext::LeadingNumber(line.quantityText);
        QString warehouse = line.warehouse;
        if (const bom::CBomTree* tree = bills.Of(line.name, line.code)) {
            explosion.Explode(*tree, units, [&](const CExplodedMaterial& m) {
                QStringList row = newRow();
                // The lookup cannot fail here: a material is visited only after the same key was
                // found in the same map. The entry supplies warehouse, supplier and price even
                // when m.product is null.
                const auto found = products.constFind(bom::ProductCodeKey(m.material.code));
                // For a code written otherwise than the product's own, code, category and unit
                // stay blank.
                if (m.product) {
                    row[purchasecol::Code] = m.product->code;
                    row[purchasecol::Category] = m.product->category;
                    row[purchasecol::Unit] = m.product->unit;
                }
                warehouse = found->warehouse;
                row[purchasecol::Name] = m.material.name;
                row[purchasecol::Warehouse] = warehouse;
                row[purchasecol::Supplier] = found->supplier;
                row[purchasecol::Price] = found->lastPriceText;
                row[purchasecol::Need] = bom::FigureText(m.need);
                row[purchasecol::Stock] = bom::FigureText(m.stock);
                // With a need of 10, a stock of 4 and a price of 2.5, 6 are to buy for 15. The
                // amount is worked out from the text of the number to buy, so the two figures in
                // the row agree. When the stock suffices, both cells stay empty.
                if (m.stock < m.need) {
                    row[purchasecol::ToBuy] = bom::FigureText(m.need - m.stock);
                    row[purchasecol::Amount] = bom::FigureText(
                        fieldtext::LeadingNumber(row[purchasecol::ToBuy]) * found->lastPrice);
                    if (m.hasParts)
                        row[purchasecol::Remark] = kPartsRemark;
                }
                result.rows.append(row);
            });
        } else {
            // Without a bill the product of the line is itself the thing to buy. The row starts
            // with the line's own texts, which remain if no product matches.
            QStringList row = newRow();
            row[purchasecol::Code] = line.code;
            row[purchasecol::Category] = line.category;
            row[purchasecol::Name] = line.name;
            row[purchasecol::Unit] = line.unit;
            row[purchasecol::Need] = line.quantityText;
            row[purchasecol::Warehouse] = warehouse;
            const auto found = products.constFind(bom::ProductCodeKey(line.code));
            // The code must match exactly apart from blanks around the line's one. Only then do
            // the product's name, category and warehouse replace those of the line, and only then
            // are stock and amount filled in.
            if (found != products.cend() && found->code == line.code.trimmed()) {
                row[purchasecol::Name] = found->name;
                row[purchasecol::Category] = found->category;
                row[purchasecol::Warehouse] = found->warehouse;
                row[purchasecol::Supplier] = found->supplier;
                row[purchasecol::Price] = found->lastPriceText;
                const double stock = explosion.StockLeft(*found);
                row[purchasecol::Stock] = bom::PaddedFigureText(stock);
                if (units > stock) {
                    row[purchasecol::ToBuy] = bom::PaddedFigureText(units - stock);
                    row[purchasecol::Amount] = bom::PaddedFigureText(
                        fieldtext::LeadingNumber(row[purchasecol::ToBuy]) * found->lastPrice);
                }
            }
            row[purchasecol::Remark] = kNoBillRemark;
            result.rows.append(row);
        }
        if (progress)
            progress(i + 1);
    }
    RestoreMarkedPurchaseStock(connection);
    return result;
}

// Returns the key of the new order, or 0 without writing anything when there are no rows. On
// success the rows carry the order's key and date.
qint64 SavePurchaseOrder(const CPostingContext& context, QVector<QStringList>& rows,
                         CReport& report)
{
    if (rows.isEmpty())
        return 0;
    db::Connection& connection = context.Db();
    // The rows and notices of the attempt that committed; a write run again starts anew.
    QVector<QStringList> written;
    CReport notices;
    // Purchase orders are rows the year-end deletes.
    const qint64 key = SaveTransaction(connection, CBooks::Moved, [&] {
        written = rows;
        notices = CReport();
        // Order 1 is the daily plan's: a first order of an empty table must not get that key.
        db::Backend& backend = connection.backend();
        if (backend.nextAutoKey(u"采购单"_s, u"采购单编码"_s) <= 1)
            backend.continueAutoKeys(u"采购单"_s, u"采购单编码"_s, 2);
        // The header has one supplier and one warehouse, taken from the first row whatever the
        // others hold. front() relies on the test for empty rows above.
        const QStringList& first = rows.front();
        CDocumentReservation header;
        header.table = u"采购单"_s;
        header.keyColumn = u"采购单编码"_s;
        header.keptKey = 1;
        header.columns = {{u"日期"_s, context.now.date()},
                          {u"经手人"_s, context.operatorName},
                          {u"供应商"_s, first.value(purchasecol::Supplier)},
                          {u"仓库代号"_s, first.value(purchasecol::Warehouse)}};
        const qint64 reserved = ReserveDocumentRow(connection, header);
        const QString keyText = QString::number(reserved);
        const QString date = context.now.date().toString(u"yyyy-MM-dd"_s);

        // The statement selects no record; it only opens the table's columns for adding rows.
        db::Recordset rs(connection, u"SELECT * FROM 采购明细 WHERE 1=0"_s);
        for (QStringList& row : written) {
            row[purchasecol::OrderCode] = keyText;
            row[purchasecol::Date] = date;
            rs.addNew();
            // Grid column c goes to recordset field c - 1, so field 0 is never set here. The
            // second bound stops at the end of the table when it has fewer fields than the grid
            // has columns.
            for (int c = 2; c < purchasecol::Count && c - 1 < rs.fieldCount(); ++c) {
                fieldtext::CFieldRefusal refusal;
                if (!fieldtext::PutFieldText(rs, rs.fieldInfo(c - 1).name, row.value(c),
                                             &refusal)) {
                    // A refused text costs only its own field: the reason is noted and the rest of
                    // the row is still added.
                    for (const QString& message : std::as_const(refusal.messages))
                        notices.Notice(message, CReport::Style::Application);
                }
            }
            rs.update();
        }
        rs.close();
        return reserved;
    });
    // The caller's rows and report change only after the transaction, so a failed save leaves them
    // as they were.
    rows = written;
    report.Append(notices);
    return key;
}

// ---- 生成采购计划 -------------------------------------------------------------------------------

QString PurchasePlanQuestion()
{
    return u"此操作将删除采购明细中编码为1的记录，确定吗？"_s;
}

QString PlanProductName(const QString& listedName)
{
    // "Chair(red)" becomes "Chair". A name that begins with the bracket is kept whole, since
    // cutting it would leave nothing, and only the ASCII bracket is looked for.
    const qsizetype bracket = listedName.indexOf(u'(');
    return bracket > 0 ? listedName.left(bracket) : listedName;
}

namespace {

// One product in the plan, gathered from every bill that uses it. The product pointer leads into
// the map read by the same attempt and is valid only while that map stays unchanged. An empty
// toBuy means the stock suffices.
struct CPlanLine
{
    const CPurchaseProduct* product = nullptr;
    QString name;
    double need = 0;
    double stock = 0;
    QString toBuy;
    QString amount;
};

// Tries the update first and inserts order 1 only when no row was changed, so the plan reuses the
// same header on every run.
void writePlanHeader(db::Connection& connection, const CPostingContext& context)
{
    db::Backend& b = connection.backend();
    const QString table = b.quoteIdentifier(u"采购单"_s);
    const QString keyColumn = b.quoteIdentifier(u"采购单编码"_s);
    const QString dateColumn = b.quoteIdentifier(u"日期"_s);
    const QString authorColumn = b.quoteIdentifier(u"经手人"_s);
    const QVariant today = QDateTime(context.now.date(), QTime(0, 0));
    const int updated = b.execute(u"UPDATE "_s + table + u" SET "_s + dateColumn + u"=?, "_s +
                                      authorColumn + u"=? WHERE "_s + keyColumn + u"=1"_s,
                                  {today, context.operatorName});
    if (updated > 0)
        return;
    // The next key is read before the insert with a given key. For an empty table it is 1 and is
    // raised to 2; a higher one such as 57 is kept.
    const qint64 next = b.nextAutoKey(u"采购单"_s, u"采购单编码"_s);
    b.execute(u"INSERT INTO "_s + table + u" ("_s + keyColumn + u", "_s + dateColumn + u", "_s +
                  authorColumn + u") VALUES (1, ?, ?)"_s,
              {today, context.operatorName});
    // The key was given, not drawn: later orders continue above it.
    b.continueAutoKeys(u"采购单"_s, u"采购单编码"_s, std::max<qint64>(next, 2));
}

} // namespace

// Replaces the stored plan with a newly calculated one and returns the number of its lines.
// Header, removal of the old lines and insertion of the new ones share one transaction, so a
// failure leaves the old plan in place.
int GeneratePurchasePlan(const CPostingContext& context, const QVector<CPlanNeed>& plan,
                         CReport& report, const ProgressFn& progress)
{
    db::Connection& connection = context.Db();
    CBills bills(context.dataFolder);
    // The bill files are read once, before the transaction, and serve every attempt. The name must
    // be shortened here just as in the calculation below, or the later lookup would use another
    // key.
    for (const CPlanNeed& row : plan)
        bills.Of(PlanProductName(row.name), row.code);
    QHash<QString, CPurchaseProduct> products;
    QStringList messages;
    QVector<CPlanLine> lines;
    // The figures stored are the products' stock and prices as this attempt reads them: a plan
    // run again after a conflict computes them anew.
    SaveTransaction(connection, CBooks::Moved, [&] {
        messages.clear();
        lines.clear();
        products = ReadPurchaseProducts(connection, bills.Codes());
        CStockExplosion explosion(products, messages);
        QHash<QString, int> lineOfCode;
        bool reportedNoBill = false;
        for (int i = 0; i < plan.size(); ++i) {
            const CPlanNeed& row = plan[i];
            const double target = fieldtext::LeadingNumber(row.targetText);
            const QString name = PlanProductName(row.name);
            // A target of 0 or below adds nothing to the plan, but the row still counts for the
            // progress shown.
            if (target > 0) {
                const bom::CBomTree* tree = bills.Of(name, row.code);
                if (!tree) {
                    // Only the first product without a bill is named; one message stands for all
                    // of them.
                    if (!reportedNoBill)
                        messages << name + u":无成本核算数据！"_s;
                    reportedNoBill = true;
                } else {
                    explosion.Explode(*tree, target, [&](const CExplodedMaterial& m) {
                        if (!m.product)
                            return; // no 产品编码 to file the line under
                        // Materials are merged by product code, so one that occurs in several
                        // bills gets a single line with the summed need.
                        const auto known = lineOfCode.constFind(m.product->code);
                        if (known == lineOfCode.cend()) {
                            CPlanLine line;
                            line.product = m.product;
                            line.name = m.material.name;
                            line.need = fieldtext::ReadBack(m.need, 2);
                            line.stock = fieldtext::ReadBack(m.stock, 2);
                            if (m.stock < m.need)
                                line.toBuy = bom::FigureText(m.need - m.stock);
                            lineOfCode.insert(m.product->code, int(lines.size()));
                            lines.append(line);
                        } else {
                            // The stock stays as first met, because what a later visit finds is
                            // the remainder of the same stock and would be counted twice. For a
                            // material without parts, a stock of 10 and needs of 6 and 8, the line
                            // ends with a need of 14 and 4 to buy.
                            CPlanLine& line = lines[known.value()];
                            line.need = fieldtext::ReadBack(line.need + m.need, 2);
                            if (line.stock < line.need)
                                line.toBuy = bom::FigureText(line.need - line.stock);
                        }
                    });
                }
            }
            if (progress)
                progress(i + 1);
        }

        writePlanHeader(connection, context);
        connection.execute(u"DELETE FROM 采购明细 WHERE 采购单编码=1"_s);
        // One prepared statement for every line: a plan of thousands of materials writes quickly.
        db::Backend& b = connection.backend();
        // The values bound below must follow this order: two codes, five texts, three figures,
        // then the number to buy and the amount. The number of question marks is taken from this
        // list.
        const QStringList columns = {u"采购单编码"_s, u"产品编码"_s, u"产品类别"_s, u"产品名称"_s,
                                     u"单位"_s,       u"仓库代号"_s, u"供应商"_s,   u"单价"_s,
                                     u"需求量"_s,     u"现有数"_s,   u"拟购数"_s,   u"金额"_s};
        QStringList quoted;
        for (const QString& c : columns)
            quoted << b.quoteIdentifier(c);
        const QString insert = u"INSERT INTO "_s + b.quoteIdentifier(u"采购明细"_s) + u" ("_s +
                               quoted.join(u", "_s) + u") VALUES ("_s +
                               QStringList(columns.size(), u"?"_s).join(u", "_s) + u')';
        QVector<db::FieldInfo> fields;
        {
            // Opened only to learn the field sizes of the five text columns, entries 2 to 6 of the
            // list above. The block ends its life before the inserts begin.
            db::Recordset shape(connection, u"SELECT * FROM 采购明细 WHERE 1=0"_s);
            for (int i = 2; i <= 6; ++i)
                fields.append(shape.fieldInfo(columns[i]));
        }
        for (const CPlanLine& line : std::as_const(lines)) {
            const CPurchaseProduct& p = *line.product;
            const QString texts[] = {p.category, line.name, p.unit, p.warehouse, p.supplier};
            QVariantList values = {1, p.code.toLongLong()};
            // Each text is cut to its column, so fields and texts must stay in the same order.
            for (int i = 0; i < 5; ++i)
                values << textrules::CutToColumn(fields[i], texts[i]);
            values << p.lastPrice << line.need << line.stock;
            // Nothing to buy is stored as null in both columns and not as 0.
            if (line.toBuy.isEmpty()) {
                values << QVariant() << QVariant();
            } else {
                // The amount is worked out from the number as it is stored, not from the unrounded
                // difference.
                const double toBuy = line.toBuy.toDouble();
                values << toBuy << fieldtext::ReadBack(toBuy * p.lastPrice, 2);
            }
            b.execute(insert, values);
        }
    });
    RestoreMarkedPurchaseStock(connection);
    // The messages are handed over only now, after the transaction, so an attempt that had to be
    // repeated does not report twice.
    for (const QString& message : std::as_const(messages))
        report.Notice(message, CReport::Style::PlainPrompt);
    return int(lines.size());
}
