#pragma once

#include "production/bom/BomFiles.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace db {
class Connection;
}

namespace bom {

// What a calculation and the cost form read of a product.
struct CProductFacts
{
    QString code;
    QString name;
    QString model;         // 规格型号
    QString unit;          // 单位
    QString costPriceText; // 成本价 as the lists show it
    double costPrice = 0;
    double stock = 0; // 库存数
};

// The products of the given codes, read with one statement, by code. Codes that are no product
// key (IsProductCode) are left out.
QHash<QString, CProductFacts> ReadProducts(db::Connection& connection, const QStringList& codes);
// The codes of every material line of a text (its lines after the first).
QStringList CodesOfText(const QString& text);
// The codes of every material line of a composition tree.
QStringList CodesOfTree(const CBomTree& tree);

// One row of the needs list, as its cells show it: 材料名称, 需求量, 现有数, 拟采购数, 备注.
struct CNeedRow
{
    QString name;
    QString need;
    QString stock;
    QString toBuy;
    QString remark;
};

// 计算: the materials a number of finished units needs, level by level, against the stock on
// hand. Stock is netted in memory: a material on hand in full stops the explosion below it, and
// stock used once is not used again. Nothing of 产品 is written by the calculation itself. What
// to buy depends on the stock; what a unit costs does not (UnitMaterialCost).
class CMaterialNeeds
{
public:
    explicit CMaterialNeeds(db::Connection& connection) : m_connection(connection) {}

    // The refusal of a production count; "" when it can be computed.
    static QString CheckUnits(int units);

    // Lists the needs of the tree's materials for `units` (at least 1) finished units.
    void Calculate(const CBomTree& tree, int units);
    // One node of the tree for k units of the node above it (the products must have been read).
    void AccumulateMaterialNeeds(const CBomTree& tree, int node, double k);

    const QVector<CNeedRow>& Rows() const { return m_rows; }
    // The products the last calculation read, by code key; their 成本价 as read.
    const QHash<QString, CProductFacts>& Products() const { return m_products; }

    // Rows whose 备注 begins with "库存数变化" were left lowered by older versions of the
    // calculation: their stock back to 门店数 + 仓库数 and the marks taken out, in one statement.
    // A scan of the whole table: the cost dialog runs it once as it opens, not per calculation.
    static int HealMarkedStock(db::Connection& connection);

private:
    // AccumulateMaterialNeeds with the tree's nodes parsed once (materials[i]: node i).
    void Accumulate(const CBomTree& tree, const QVector<CMaterial>& materials, int node, double k);

    db::Connection& m_connection;
    // The products read, by code key; their stock is what is left of it as the run goes on.
    QHash<QString, CProductFacts> m_products;
    QVector<CNeedRow> m_rows;
    QHash<QString, int> m_rowOfName; // the row of each material name in m_rows
};

// What the materials of one unit of a product made here cost: its bill walked once, for one
// unit, whatever is on hand and however many units are to be made. Each line counts at its own
// 成本价 times its quantity. A part with lines of its own below it is counted either at its own
// 成本价 or, when it has none (no product, or a 成本价 of 0), by those lines: never both. A part
// that is priced is worth its price whether it is taken from stock, bought or made (its price,
// stored when its own bill was costed, holds its making); its lines only say how to make more
// when the stock falls short, which is the needs list's business. Labels count nothing, with
// everything below them. Rounded to two decimals.
double UnitMaterialCost(const CBomTree& tree, const QHash<QString, CProductFacts>& products);
// The same, the products the tree names read with one statement.
double UnitMaterialCost(db::Connection& connection, const CBomTree& tree);
// What one unit of a node's material counts at there: its own 成本价, or, for a part without one,
// the cost of its lines; 0 for a label.
double LineUnitCost(const CBomTree& tree, const QHash<QString, CProductFacts>& products, int node);

// The cost price of one unit of a product made from its bill: UnitMaterialCost plus 工资费用,
// 制造费用 and 其它费用. None when the product has no bill.
std::optional<double> UnitCostPrice(db::Connection& connection, const QString& dataFolder,
                                    const QString& keyText);

// The product a key text name[code] names: its code, or none when the text holds no code.
std::optional<qint64> CodeOfKeyText(const QString& keyText);
// A product made from its bill is worth what making it costs: its 成本价 becomes the cost price
// the cost dialog computed. false when no product has the code.
bool StoreCostPrice(db::Connection& connection, qint64 code, double costPrice);

// 自动分析出库单: the materials issued for a product (stock movements whose 理由 is its key text)
// that its bill does not hold yet are added to it; a product without a bill gets one.
struct CAnalysisResult
{
    int updated = 0;      // lines added to existing bills
    int created = 0;      // bills created
    QStringList failures; // messages of files that could not be written
};

// progress(p) after each product, p cycling 2 ... 100, 1, 2, ...
CAnalysisResult AnalyseStockOut(db::Connection& connection, const QString& dataFolder,
                                const std::function<void(int)>& progress = {});
// The analysis' closing message.
QString AnalysisMessage(const CAnalysisResult& result);

// The next position of the analysis' progress counter.
inline int NextProgress(int p)
{
    return p + 1 > 100 ? p % 100 + 1 : p + 1;
}

} // namespace bom
