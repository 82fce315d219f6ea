#include "MonthFixture.h"

#include "documents/rules/Returns.h"
#include "inventory/rules/StockMovements.h"
#include "inventory/rules/StockSlipSaver.h"
#include "inventory/rules/YearEndStock.h"
#include "posting/StockPosting.h"

#include <QHash>
#include <algorithm>
#include <random>

namespace {

const QString kShop = u"门店"_s;
const QString kToWarehouse = u"门店->仓库"_s;
const QString kToShop = u"仓库->门店"_s;

// The stock of a few products driven through a generated run of purchases, sales, returns, stock
// slips and their lines' removal, transfers between the shop and the warehouses, reconciling and
// stocktaking, each saved through the classes the dialogs call. After every step each product's
// figures must agree: 库存数 = 门店数 + 仓库数; both parts as the steps moved them; the warehouses'
// movement rows add up to 仓库数, and all movement rows but the transfers (which move inside the
// stock) to 库存数. 补平 and 盘点 reconcile and count the warehouses' rows of any product, the
// shop's too. The year-end then carries 门店数 and 仓库数 in one opening row each.
class StockPropertyTest : public MonthFixture
{
protected:
    struct CProductModel
    {
        qint64 code = 0;
        QString name;
        QString home;      // the product's own warehouse code
        bool shop = false; // the shop sells it too
        double shopQty = 0;
        double warehouseQty = 0;
    };

    // A document line that may still be returned.
    struct CTradedLine
    {
        bool sale = false;
        QString docKey;
        qint64 lineKey = 0;
        int product = 0;
        QString store;
        double quantity = 0;
    };

    void SetUp() override
    {
        MonthFixture::SetUp();
        if (!ready())
            return;
        // Three products the shop sells as well, three that stay in the warehouses.
        const char16_t* names[] = {u"方凳", u"圆桌", u"茶几", u"衣柜", u"书架", u"床头柜"};
        for (int i = 0; i < 6; ++i) {
            CProductModel p;
            p.name = QString::fromUtf16(names[i]);
            p.home = i % 2 ? u"002"_s : u"001"_s;
            p.shop = i < 3;
            p.code = addStockedProduct(p.name, u"件"_s, p.home, {0, 0, 0, 0, 0, 20});
            m_products.push_back(p);
        }
    }

    static QString storeCode(const QString& store)
    {
        return store == kShop ? u"000"_s : store == u"仓库二"_s ? u"002"_s : u"001"_s;
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    QString warehouse() { return pick(2) ? u"仓库二"_s : u"仓库一"_s; }
    double& placeQty(CProductModel& p, const QString& store)
    {
        return store == kShop ? p.shopQty : p.warehouseQty;
    }

    // ---- the steps; each returns its description, empty when it found nothing to do

    QString purchase()
    {
        const int i = pick(int(m_products.size()));
        CProductModel& p = m_products[i];
        const QString store = p.shop && pick(3) == 0 ? kShop : warehouse();
        const int qty = between(1, 6);
        const int price = between(10, 40);
        CPurchaseDocument doc;
        doc.docType = u"进货单"_s;
        doc.credit = false;
        doc.total = qty * price;
        // The receipt dialog fills a line's 仓库代号 from the store chosen in its 存放地 cell.
        doc.lines = {purchaseLine(u"进货单"_s, p.code, qty, u"件"_s, price, store, storeCode(store),
                                  u"现金"_s)};
        const CPurchaseSaveResult result = savePurchase(doc);
        EXPECT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        if (!result.saved)
            return {};
        placeQty(p, store) += qty;
        m_traded.append(
            {false, doc.docKey,
             scalar(u"SELECT 序号 FROM 进货明细 WHERE 进货单编码="_s + doc.docKey).toLongLong(), i,
             store, double(qty)});
        return u"进货 %1 %2 into %3"_s.arg(p.name).arg(qty).arg(store);
    }

    QString sale()
    {
        const int i = pick(int(m_products.size()));
        CProductModel& p = m_products[i];
        const QString store = p.shop && pick(2) == 0 ? kShop : warehouse();
        const int available = int(placeQty(p, store));
        if (available < 1)
            return {};
        const int qty = between(1, std::min(available, 4));
        CSalesDocument doc = saleDocument(false, u"客户乙"_s);
        doc.lines = {saleLine(p.code, p.name, qty, u"件"_s, 60, 20, store, storeCode(store),
                              u"现金"_s, u"客户乙"_s)};
        doc.total = qty * 60;
        const CSalesSaveResult result = saveSale(doc);
        EXPECT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        if (!result.saved)
            return {};
        placeQty(p, store) -= qty;
        m_traded.append(
            {true, doc.docKey,
             scalar(u"SELECT 序号 FROM 销货明细 WHERE 销货单编码="_s + doc.docKey).toLongLong(), i,
             store, double(qty)});
        return u"销售 %1 %2 from %3"_s.arg(p.name).arg(qty).arg(store);
    }

    QString giveBack()
    {
        if (m_traded.isEmpty())
            return {};
        const int at = pick(int(m_traded.size()));
        CTradedLine& line = m_traded[at];
        CProductModel& p = m_products[line.product];
        // Goods bought in go back only while the place still holds them.
        if (!line.sale && placeQty(p, line.store) < line.quantity)
            return {};
        const bool partial = line.sale && line.quantity > 1 && pick(2);
        const double qty = partial ? between(1, int(line.quantity) - 1) : line.quantity;
        // The document's own movement row may be gone into a count: the return then writes its
        // own.
        CReturnRequest request{line.sale ? CDocumentMode::Sales : CDocumentMode::Receipt, 0,
                               line.lineKey, partial, std::nullopt};
        if (partial)
            request.quantity = QString::number(qty);
        const CReturnResult result =
            ReturnLine(m_context, request, [](const QString&) { return true; });
        EXPECT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
        if (!result.done)
            return {};
        placeQty(p, line.store) += line.sale ? qty : -qty;
        const QString text = u"%1退货 %2 %3 (%4)"_s.arg(line.sale ? u"销售"_s : u"进货"_s, p.name)
                                 .arg(qty)
                                 .arg(line.store);
        if (partial)
            line.quantity -= qty;
        else
            m_traded.removeAt(at);
        return text;
    }

    CStockSlipLine slipLine(const CProductModel& p, double qty, const QString& reason,
                            const QString& direction, const QString& store,
                            const QString& internal = u"否"_s)
    {
        return {{u"日期"_s, today()},
                {u"产品编码"_s, QString::number(p.code)},
                {u"产品类别"_s, u"仓库一家具"_s},
                {u"产品名称"_s, p.name},
                {u"数量"_s, QString::number(qty)},
                {u"单位"_s, u"件"_s},
                {u"理由"_s, reason},
                {u"出入库"_s, direction},
                {u"内部调整"_s, internal},
                {u"仓库名称"_s, store},
                {u"仓库代号"_s, storeCode(store)}};
    }

    bool saveSlip(int mode, const QVector<CStockSlipLine>& lines)
    {
        CStockSlipSaver saver(m_context);
        CStockSlip slip;
        slip.mode = mode;
        slip.slipKey = QString::number(saver.Reserve(mode));
        slip.date = today();
        slip.handler = u"张三"_s;
        slip.lines = lines;
        const CStockSlipSaveResult result = saver.Save(slip, [](const QString&) { return true; });
        EXPECT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
        return result.saved;
    }

    QString slip(int mode)
    {
        QVector<CStockSlipLine> lines;
        QStringList text;
        QHash<int, double> moved;
        for (int n = between(1, 2); n > 0; --n) {
            const int i = pick(int(m_products.size()));
            CProductModel& p = m_products[i];
            const double available = p.warehouseQty + moved.value(i);
            const int qty =
                mode == CStockSlip::In ? between(1, 5) : std::min(int(available), between(1, 3));
            if (qty < 1)
                continue;
            const QString direction = mode == CStockSlip::In ? u"入库"_s : u"出库"_s;
            lines.append(slipLine(p, qty, direction, direction, warehouse()));
            moved[i] += mode == CStockSlip::In ? qty : -qty;
            text << p.name + QString::number(qty);
        }
        if (lines.isEmpty() || !saveSlip(mode, lines))
            return {};
        for (auto it = moved.cbegin(); it != moved.cend(); ++it)
            m_products[it.key()].warehouseQty += it.value();
        return (mode == CStockSlip::In ? u"入库单 "_s : u"出库单 "_s) + text.join(u',');
    }

    // Between the shop and a warehouse, as the line form offers it while the edition flag is set.
    QString transfer()
    {
        const int i = pick(3);
        CProductModel& p = m_products[i];
        const bool toShop = pick(2);
        const int available = int(toShop ? p.warehouseQty : p.shopQty);
        if (available < 1)
            return {};
        const int qty = between(1, std::min(available, 3));
        m_context.simpleEdition = true;
        const bool saved =
            saveSlip(toShop ? CStockSlip::Out : CStockSlip::In,
                     {slipLine(p, qty, toShop ? kToShop : kToWarehouse,
                               toShop ? u"出库"_s : u"入库"_s, warehouse(), u"是"_s)});
        m_context.simpleEdition = false;
        if (!saved)
            return {};
        p.warehouseQty += toShop ? -qty : qty;
        p.shopQty += toShop ? qty : -qty;
        return (toShop ? kToShop : kToWarehouse) + u" %1 %2"_s.arg(p.name).arg(qty);
    }

    // 退货 of a slip's line in the document query: the line goes, and the stock it moved goes
    // back; a transfer's line (saved while the edition flag was set) moves the shop back too.
    QString removeSlipLine()
    {
        QVector<QVariantList> lines;
        {
            db::Recordset rs(conn(), u"SELECT 序号, 产品编码, 出入库, 数量, 理由 FROM 出入库明细 "
                                     "WHERE 出入库单编码>0 ORDER BY 序号"_s);
            for (; !rs.isEOF(); rs.moveNext())
                lines.append({rs.value(0), rs.value(1), rs.value(2).toString().trimmed(),
                              rs.value(3), rs.value(4).toString().trimmed()});
        }
        if (lines.isEmpty())
            return {};
        const QVariantList line = lines[pick(int(lines.size()))];
        const auto product =
            std::find_if(m_products.begin(), m_products.end(),
                         [&](const CProductModel& p) { return p.code == line[1].toLongLong(); });
        if (product == m_products.end())
            return {};
        const bool transfer = IsShopTransfer(line[4].toString());
        const double qty = line[3].toDouble();
        // What the line moved goes back: 入库 leaves the warehouse, 出库 comes back to it.
        const double back = line[2].toString() == u"入库"_s ? -qty : qty;
        m_context.simpleEdition = transfer;
        const CReturnResult result =
            ReturnLine(m_context, {CDocumentMode::StockSlip, 0, line[0].toLongLong(), false, {}},
                       [](const QString&) { return true; });
        m_context.simpleEdition = false;
        EXPECT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
        if (!result.done)
            return {};
        product->warehouseQty += back;
        if (transfer)
            product->shopQty -= back;
        return u"退货 of a slip line: %1 %2 %3"_s.arg(product->name, line[2].toString()).arg(qty);
    }

    // A product's movement rows as the stock query lists them.
    struct CListedRow
    {
        qint64 key;
        QString slip, warehouseName, warehouseCode, direction, reason;
        double quantity;
    };
    QVector<CListedRow> listed(qint64 product)
    {
        QVector<CListedRow> rows;
        db::Recordset rs(conn(),
                         u"SELECT 序号, 出入库单编码, 仓库名称, 仓库代号, 出入库, 理由, 数量 "
                         "FROM 出入库明细 WHERE 产品编码=%1 ORDER BY 日期, 序号"_s.arg(product));
        for (; !rs.isEOF(); rs.moveNext())
            rows.append({rs.value(0).toLongLong(), rs.value(1).toString(),
                         rs.value(2).toString().trimmed(), rs.value(3).toString().trimmed(),
                         rs.value(4).toString().trimmed(), rs.value(5).toString().trimmed(),
                         rs.value(6).toDouble()});
        return rows;
    }

    // 补平 after the clerk deleted one movement of a slip in the stock query (a transfer's row
    // stays: deleted, the shop's part of it would be lost with it): either 仓库数 becomes what
    // the warehouses' rows add up to, or a 盘点补齐 row makes them add up to 仓库数. The shop's
    // rows count for 门店数 only.
    QString reconcile()
    {
        CProductModel& p = m_products[pick(int(m_products.size()))];
        QVector<CListedRow> rows = listed(p.code);
        QVector<qint64> slipRows;
        for (const CListedRow& row : rows) {
            if (row.slip.toLongLong() > 0 && !IsShopTransfer(row.reason))
                slipRows.append(row.key);
        }
        if (!slipRows.isEmpty()) {
            const qint64 deleted = slipRows[pick(int(slipRows.size()))];
            EXPECT_TRUE(DeleteMovement(conn(), QString::number(deleted)));
        }
        rows = listed(p.code);
        QVector<CListedMovement> check;
        CMovementFigures figures;
        for (const CListedRow& row : rows) {
            check.append({row.slip, row.warehouseCode, row.direction});
            if (!IsShopMovement(row.warehouseName, row.warehouseCode))
                figures.AddWarehouseRow(row.quantity, row.direction);
        }
        const double net = figures.warehouseNet;
        const CReport headers = CheckSlipHeaders(conn(), check);
        EXPECT_FALSE(headers.Refused()) << headers.RefusalText().toStdString();
        const double difference = p.warehouseQty - net;
        if (difference == 0)
            return u"补平 %1: 不需要补平"_s.arg(p.name);
        if (pick(2)) {
            EXPECT_TRUE(ReconcileWarehouseQty(conn(), p.code, p.warehouseQty, net));
            p.warehouseQty = net;
            return u"补平 %1: 仓库数 to %2"_s.arg(p.name).arg(net);
        }
        AppendReconcilingMovement(
            m_context, {p.code, u"仓库一家具"_s, p.name, u"件"_s, p.home, p.warehouseQty},
            difference);
        return u"补平 %1: a row of %2"_s.arg(p.name).arg(difference);
    }

    // 盘点 of a product: its warehouse rows become one count of 仓库数, the shop's stay. The query
    // opened from the movement list carries no warehouse: the count row takes the product's own.
    QString stocktake()
    {
        CProductModel& p = m_products[pick(int(m_products.size()))];
        TakeStock(m_context, {p.code, u"仓库一家具"_s, p.name, u"件"_s, QString(), p.warehouseQty});
        return u"盘点 %1 at %2"_s.arg(p.name).arg(p.warehouseQty);
    }

    // ---- the figures

    struct CRowSums
    {
        double warehouseRows = 0; // the warehouses' rows, transfers as their direction says
        double stockRows = 0;     // every row but the transfers
    };
    QHash<qint64, CRowSums> rowSums()
    {
        QHash<qint64, CRowSums> sums;
        db::Recordset rs(conn(),
                         u"SELECT 产品编码, 出入库, 数量, 理由, 仓库名称 FROM 出入库明细"_s);
        for (; !rs.isEOF(); rs.moveNext()) {
            const double signedQty = rs.value(1).toString().trimmed() == u"入库"_s
                                         ? rs.value(2).toDouble()
                                         : -rs.value(2).toDouble();
            const QString reason = rs.value(3).toString().trimmed();
            CRowSums& s = sums[rs.value(0).toLongLong()];
            if (rs.value(4).toString().trimmed() != kShop)
                s.warehouseRows += signedQty;
            if (reason != kToWarehouse && reason != kToShop)
                s.stockRows += signedQty;
        }
        return sums;
    }

    // Every product's figures after a step; false when the run cannot go on.
    bool figuresAgree(int step, const QString& done)
    {
        const std::string where = u"step %1: %2"_s.arg(step).arg(done).toStdString();
        const int broken =
            scalar(u"SELECT COUNT(*) FROM 产品 WHERE 库存数 IS NULL OR 门店数 IS NULL "
                   "OR 仓库数 IS NULL OR ABS(库存数-(门店数+仓库数))>0.000001"_s)
                .toInt();
        if (broken > 0) {
            ADD_FAILURE() << where << ": " << broken
                          << " products whose 库存数 is not 门店数 + 仓库数";
            return false;
        }
        const QHash<qint64, CRowSums> sums = rowSums();
        bool sound = true;
        for (CProductModel& p : m_products) {
            db::Recordset rs(
                conn(), u"SELECT 门店数, 仓库数, 库存数 FROM 产品 WHERE 产品编码=%1"_s.arg(p.code));
            const double shop = rs.value(0).toDouble();
            const double warehouse = rs.value(1).toDouble();
            const double stock = rs.value(2).toDouble();
            const CRowSums s = sums.value(p.code);
            const double warehouseRows = s.warehouseRows;
            const double stockRows = s.stockRows;
            const bool agrees = qFuzzyCompare(1 + shop, 1 + p.shopQty) &&
                                qFuzzyCompare(1 + warehouse, 1 + p.warehouseQty) &&
                                qFuzzyCompare(1 + warehouseRows, 1 + warehouse) &&
                                qFuzzyCompare(1 + stockRows, 1 + stock);
            if (agrees)
                continue;
            ADD_FAILURE() << where << ": " << p.name.toStdString() << " 门店数 " << shop
                          << " (expected " << p.shopQty << "), 仓库数 " << warehouse
                          << " (expected " << p.warehouseQty << "), 库存数 " << stock
                          << ", warehouse rows " << warehouseRows << ", rows " << stockRows;
            sound = false;
        }
        return sound;
    }

    // Every movement row names its warehouse by the code of the store it names.
    void expectRowsCarryTheirWarehouse()
    {
        db::Recordset rs(conn(), u"SELECT 理由, 仓库名称, 仓库代号 FROM 出入库明细"_s);
        QHash<QString, int> wrong;
        for (; !rs.isEOF(); rs.moveNext()) {
            const QString store = rs.value(1).toString().trimmed();
            if (rs.value(2).toString().trimmed() != storeCode(store))
                ++wrong[rs.value(0).toString().trimmed() + u" in "_s + store];
        }
        for (auto it = wrong.cbegin(); it != wrong.cend(); ++it)
            ADD_FAILURE() << it.value() << " movement rows " << it.key().toStdString()
                          << " carry another warehouse's code";
    }

    void run(unsigned seed, int steps)
    {
        m_random.seed(seed);
        using Step = QString (StockPropertyTest::*)();
        // Purchases and slips in come a little more often, so that there is stock to move.
        const Step kinds[] = {&StockPropertyTest::purchase,      &StockPropertyTest::purchase,
                              &StockPropertyTest::sale,          &StockPropertyTest::sale,
                              &StockPropertyTest::giveBack,      &StockPropertyTest::slipIn,
                              &StockPropertyTest::slipIn,        &StockPropertyTest::slipOut,
                              &StockPropertyTest::transfer,      &StockPropertyTest::transfer,
                              &StockPropertyTest::reconcile,     &StockPropertyTest::stocktake,
                              &StockPropertyTest::removeSlipLine};
        for (int step = 1; step <= steps; ++step) {
            onDay(1 + step % 28);
            const QString done = (this->*kinds[pick(int(std::size(kinds)))])();
            if (HasFatalFailure())
                return;
            if (!figuresAgree(step, done.isEmpty() ? u"nothing to do"_s : done))
                return;
        }
    }

    QString slipIn() { return slip(CStockSlip::In); }
    QString slipOut() { return slip(CStockSlip::Out); }

    // The next January every product's rows become an opening row of the warehouses' and one of
    // the shop's, which carry 仓库数 and 门店数; the counts stay.
    void yearEnd()
    {
        m_context.now = QDateTime(QDate(2013, 1, 5), QTime(9, 0));
        const QHash<qint64, QString> opening = CarryStockForward(m_context);
        expectStockRule();
        const QHash<qint64, CRowSums> after = rowSums();
        for (const CProductModel& p : m_products) {
            SCOPED_TRACE(p.name.toStdString());
            EXPECT_DOUBLE_EQ(opening.value(p.code, u"0"_s).toDouble(), p.shopQty + p.warehouseQty);
            EXPECT_LE(number(u"SELECT COUNT(*) FROM 出入库明细 WHERE 产品编码=%1"_s.arg(p.code)),
                      2);
            EXPECT_LE(
                number(
                    u"SELECT COUNT(*) FROM 出入库明细 WHERE 产品编码=%1 AND 仓库名称='门店'"_s.arg(
                        p.code)),
                1);
            const CRowSums s = after.value(p.code);
            EXPECT_DOUBLE_EQ(s.warehouseRows, p.warehouseQty);
            EXPECT_DOUBLE_EQ(s.stockRows, p.shopQty + p.warehouseQty);
            db::Recordset rs(
                conn(), u"SELECT 门店数, 仓库数, 库存数 FROM 产品 WHERE 产品编码=%1"_s.arg(p.code));
            EXPECT_DOUBLE_EQ(rs.value(0).toDouble(), p.shopQty);
            EXPECT_DOUBLE_EQ(rs.value(1).toDouble(), p.warehouseQty);
            EXPECT_DOUBLE_EQ(rs.value(2).toDouble(), p.shopQty + p.warehouseQty);
        }
    }

    std::vector<CProductModel> m_products;
    QVector<CTradedLine> m_traded;
    std::mt19937 m_random;
};

TEST_P(StockPropertyTest, CountsAddUpWhateverTheClerkDoes)
{
    if (!ready())
        return;
    // Each seed goes on from where the one before left the books. The server's round trips cost
    // more: a shorter run there.
    const bool server = GetParam() == Engine::Postgres;
    const unsigned seeds[] = {7, 1234, 99991};
    for (unsigned seed : seeds) {
        SCOPED_TRACE(seed);
        run(seed, 120);
        if (HasFailure())
            return;
        if (server)
            break;
    }
    expectRowsCarryTheirWarehouse();
    yearEnd();
}

INSTANTIATE_TEST_SUITE_P(Engines, StockPropertyTest, allEngines(), EngineParamName());

} // namespace
