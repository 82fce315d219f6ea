/*
 * Works out from a product's composition tree what a production run must buy and what one unit
 * costs, and extends bills from recorded stock issues. Both calculations look up the facts
 * ReadProducts loads by normalised code. The needs run draws stock down in its own copy while it
 * descends, whereas the cost walk looks at prices alone. Products must therefore be loaded before
 * a node is accumulated, which Calculate does. The stock-out analysis runs the other way, from
 * movements in the database to the bill files, and writes a bill only when its text has changed.
 */
#include "production/bom/CostCalculation.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/ProductReads.h"
#include "posting/StockPosting.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace bom {

namespace {

const QString kMarker = u"库存数变化"_s;
const QString kSubMaterialRemark = u"用子材料生产则采购数可减少"_s;

} // namespace

QStringList CodesOfText(const QString& text)
{
    QStringList codes;
    const QStringList lines = Lines(text);
    for (int i = 1; i < lines.size(); ++i) {
        const CMaterial m = ParseMaterial(lines[i]);
        if (m.valid && IsProductCode(m.code))
            codes << m.code;
    }
    return codes;
}

QStringList CodesOfTree(const CBomTree& tree)
{
    QStringList codes;
    for (int i = 1; i < tree.Count(); ++i) {
        const CMaterial m = ParseMaterial(tree.Node(i).text);
        // Codes that name no product may stay in this list; ReadProducts drops them through
        // ProductCodesOf.
        if (m.valid)
            codes << m.code;
    }
    return codes;
}

QHash<QString, CProductFacts> ReadProducts(db::Connection& connection, const QStringList& codes)
{
    QHash<QString, CProductFacts> products;
    products.reserve(codes.size());
    // The order of the columns here fixes the indexes 0 to 5 read in the callback.
    ReadProductRows(connection, u"产品编码, 产品名称, 规格型号, 单位, 成本价, 库存数"_s,
                    ProductCodesOf(codes), [&products](const db::Recordset& rs) {
                        CProductFacts p;
                        p.code = fieldtext::FieldText(rs, 0);
                        p.name = fieldtext::FieldText(rs, 1);
                        p.model = fieldtext::FieldText(rs, 2);
                        p.unit = fieldtext::FieldText(rs, 3);
                        p.costPriceText = fieldtext::FieldText(rs, 4);
                        p.costPrice = rs.value(4).toDouble();
                        p.stock = rs.value(5).toDouble();
                        // Keyed by the normalised code, so a bill line written with "031" finds
                        // the product stored as "31". Lookups have to go through ProductCodeKey as
                        // well.
                        products.insert(ProductCodeKey(p.code), p);
                    });
    return products;
}

// Calculate does not make this check itself, so it has to come before the run.
QString CMaterialNeeds::CheckUnits(int units)
{
    return units < 1 ? u"生产件数至少为1！"_s : QString();
}

void CMaterialNeeds::Calculate(const CBomTree& tree, int units)
{
    // Rows and name index are cleared together, because the index holds positions in m_rows. The
    // products are read anew below, which undoes the stock drawn down by the previous run.
    m_rows.clear();
    m_rowOfName.clear();
    // Each node's text parsed once, for the codes read and for the explosion.
    QVector<CMaterial> materials(tree.Count());
    QStringList codes;
    for (int i = 1; i < tree.Count(); ++i) {
        materials[i] = ParseMaterial(tree.Node(i).text);
        if (materials[i].valid)
            codes << materials[i].code;
    }
    m_products = ReadProducts(m_connection, codes);
    m_rowOfName.reserve(codes.size());
    m_rows.reserve(codes.size());
    for (int child : tree.Root().children)
        Accumulate(tree, materials, child, units);
}

// Recurses only while a part has no price of its own. An unpriced part with lines of 2 at 3.00 and
// 1 at 0.50 counts at 6.50; an unpriced material without lines counts at 0.
double LineUnitCost(const CBomTree& tree, const QHash<QString, CProductFacts>& products, int node)
{
    const CMaterial m = ParseMaterial(tree.Node(node).text);
    if (!m.valid)
        return 0;
    const auto product = products.constFind(ProductCodeKey(m.code));
    const double price = product != products.cend() ? product->costPrice : 0.0;
    const QVector<int>& lines = tree.Node(node).children;
    if (price > 0 || lines.isEmpty())
        return price;
    double cost = 0;
    for (int child : lines)
        cost += ParseMaterial(tree.Node(child).text).quantity * LineUnitCost(tree, products, child);
    return cost;
}

double UnitMaterialCost(const CBomTree& tree, const QHash<QString, CProductFacts>& products)
{
    double cost = 0;
    for (int child : tree.Root().children)
        cost += ParseMaterial(tree.Node(child).text).quantity * LineUnitCost(tree, products, child);
    // Rounded once, after the sum: three lines at 0.333 give 0.999 and so 1.00, where rounding
    // each line first would give 0.99.
    return fieldtext::ReadBack(cost, 2);
}

double UnitMaterialCost(db::Connection& connection, const CBomTree& tree)
{
    return UnitMaterialCost(tree, ReadProducts(connection, CodesOfTree(tree)));
}

std::optional<double> UnitCostPrice(db::Connection& connection, const QString& dataFolder,
                                    const QString& keyText)
{
    QString text;
    if (!ReadBill(dataFolder, keyText, &text))
        return std::nullopt;
    CCostFigures figures;
    // The result is ignored on purpose of the sum: without a .dat file the figures keep their
    // initial zeros and the price is the materials alone.
    ReadFigures(dataFolder, keyText, &figures);
    const double materials = UnitMaterialCost(connection, CBomTree::FromFileText(text, keyText));
    return fieldtext::ReadBack(materials + figures.wage + figures.overhead + figures.other, 2);
}

std::optional<qint64> CodeOfKeyText(const QString& keyText)
{
    // The last brackets count, since a name may hold brackets too: "A[x][31]" gives 31. Empty
    // brackets fail the test on close below.
    const qsizetype open = keyText.lastIndexOf(u'[');
    const qsizetype close = keyText.lastIndexOf(u']');
    if (open < 0 || close <= open + 1)
        return std::nullopt;
    const QString code = keyText.mid(open + 1, close - open - 1);
    if (!IsProductCode(code))
        return std::nullopt;
    return code.toLongLong();
}

bool StoreCostPrice(db::Connection& connection, qint64 code, double costPrice)
{
    return connection.execute(u"UPDATE 产品 SET 成本价=? WHERE 产品编码=?"_s,
                              {fieldtext::ReadBack(costPrice, 2), code}) > 0;
}

// Adds to the rows and the remaining stock as they stand, clearing neither. It parses the whole
// tree on each call, which Calculate avoids by going to Accumulate directly.
void CMaterialNeeds::AccumulateMaterialNeeds(const CBomTree& tree, int node, double k)
{
    QVector<CMaterial> materials(tree.Count());
    for (int i = 1; i < tree.Count(); ++i)
        materials[i] = ParseMaterial(tree.Node(i).text);
    Accumulate(tree, materials, node, k);
}

void CMaterialNeeds::Accumulate(const CBomTree& tree, const QVector<CMaterial>& materials, int node,
                                double k)
{
    const CBomNode& n = tree.Node(node);
    const bool hasChildren = !n.children.isEmpty();
    const CMaterial& m = materials[node];
    // Returning here also skips the children, so a label hides its whole subtree.
    if (!m.valid)
        return;
    const QString key = ProductCodeKey(m.code);
    // Not a const lookup: the stock is lowered through this iterator, so later nodes with the same
    // code see only what is left.
    const auto product = m_products.find(key);
    const bool found = !key.isEmpty() && product != m_products.end();
    const double need = m.quantity * k;

    double stock = 0;
    bool covered = false;
    if (found) {
        // Stock issued beyond what was there is owed, not on hand: it covers nothing.
        stock = std::max(0.0, product->stock);
        const double rest = stock - need;
        // An exact fit counts as covered. With 10 on hand and 4 needed, 6 remain for later nodes
        // and the lines below this one are not exploded.
        if (rest >= 0) {
            product->stock = rest;
            covered = true;
        } else if (!hasChildren) {
            product->stock = 0;
        }
    }

    // One row per material name.
    const auto listed = m_rowOfName.constFind(m.name);
    if (listed != m_rowOfName.cend()) {
        CNeedRow* row = &m_rows[listed.value()];
        const double total = fieldtext::LeadingNumber(row->need) + need;
        row->need = PaddedFigureText(total);
        if (fieldtext::LeadingNumber(row->stock) < total)
            row->toBuy = PaddedFigureText(fieldtext::LeadingNumber(row->toBuy) + need);
    } else {
        CNeedRow r;
        r.name = m.name;
        r.need = PaddedFigureText(need);
        r.stock = PaddedFigureText(stock);
        if (stock < need) {
            r.toBuy = PaddedFigureText(need - stock);
            // The shortfall of a part with lines is listed to buy while its lines are exploded
            // below as well; the remark marks the row where making the part is the alternative.
            if (hasChildren)
                r.remark = kSubMaterialRemark;
        }
        m_rowOfName.insert(r.name, int(m_rows.size()));
        m_rows.append(r);
    }

    if (hasChildren && !covered) {
        // Only the shortfall is made: 10 needed with 4 on hand passes 6 down, so a line of
        // quantity 2 needs 12. The local stock is used because it still holds the amount from
        // before this node's draw.
        for (int child : n.children)
            Accumulate(tree, materials, child, need - stock);
    }
}

int CMaterialNeeds::HealMarkedStock(db::Connection& connection)
{
    return RestoreMarkedStock(connection, kMarker);
}

// ---- The stock-out analysis -----------------------------------------------------------------

namespace {

// Kept as texts because the fields go into a bill line just as they were read.
struct CMovement
{
    QString name;
    QString code;
    QString quantity;
};

} // namespace

CAnalysisResult AnalyseStockOut(db::Connection& connection, const QString& dataFolder,
                                const std::function<void(int)>& progress)
{
    CAnalysisResult result;
    // The movements that name a product as their reason, by reason, in table order. The reason
    // is compared whole in memory; the statement leaves out the rows (sales and the like, most
    // of the table) whose reason cannot be a key text.
    QHash<QString, QVector<CMovement>> byReason;
    {
        db::Recordset rs(
            connection,
            u"SELECT 理由, 产品名称, 产品编码, 数量 FROM 出入库明细 WHERE 理由 LIKE '%]%'"_s);
        for (; !rs.isEOF(); rs.moveNext()) {
            const QString reason = fieldtext::FieldText(rs, 0);
            // The LIKE pattern accepts a bracket anywhere, but a key text ends with one.
            if (!reason.endsWith(u']'))
                continue;
            byReason[reason].append({fieldtext::FieldText(rs, 1), fieldtext::FieldText(rs, 2),
                                     fieldtext::FieldText(rs, 3)});
        }
    }

    db::Recordset products(connection, u"SELECT 产品编码, 产品名称 FROM 产品"_s);
    int p = 1;
    for (; !products.isEOF(); products.moveNext()) {
        p = NextProgress(p);
        if (progress)
            progress(p);
        const QString key =
            KeyText(fieldtext::FieldText(products, 1), fieldtext::FieldText(products, 0));
        const auto movements = byReason.constFind(key);
        if (movements == byReason.cend())
            continue;
        QString text;
        const bool exists = ReadBill(dataFolder, key, &text);
        const QString before = text;
        int added = 0;
        for (const CMovement& m : *movements) {
            const QString tag = u'[' + m.code + u']';
            if (text.isEmpty() && !exists && added == 0) {
                text = key + u"\r\n  "_s + m.name + tag + u':' + m.quantity;
                ++added;
                continue;
            }
            // The text grows within this loop, so a material issued twice is added once, with the
            // quantity of its first movement. Lines already in the bill keep their quantity.
            if (text.indexOf(tag) > 0)
                continue;
            text += u"\r\n "_s + m.name + tag + u':' + m.quantity;
            ++added;
        }
        if (text == before)
            continue;
        // No cost figures are passed, so only the .txt file is written. A failure is recorded and
        // the run goes on with the next product, leaving the counts untouched.
        const QString failure = WriteBill(dataFolder, key, text);
        if (!failure.isEmpty()) {
            result.failures << failure;
            continue;
        }
        if (exists) {
            result.updated += added;
        } else {
            // The first line of a new bill is counted with the bill itself: three materials give 1
            // created and 2 updated.
            result.created += 1;
            result.updated += added - 1;
        }
    }
    if (progress)
        progress(0);
    return result;
}

// Failures are not mentioned here; they have to be shown from result.failures.
QString AnalysisMessage(const CAnalysisResult& result)
{
    if (result.updated > 0 || result.created > 0)
        return u"共更新%1个、新建%2个产品成本核算数据！"_s.arg(result.updated).arg(result.created);
    return u"无数据更新！\r\n说明：出库原材料时选择读生产单才能自动生成成本核算数据！"_s;
}

} // namespace bom
