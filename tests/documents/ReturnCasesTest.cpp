#include "DocumentFixture.h"

#include "documents/rules/Returns.h"
#include "documents/rules/Settlement.h"
#include "masterdata/rules/PartnerSaver.h"
#include "posting/CashLedger.h"
#include "posting/FieldText.h"
#include "purchasing/rules/PurchaseKind.h"
#include "purchasing/rules/PurchaseLines.h"
#include "purchasing/rules/PurchaseSaver.h"
#include "sales/rules/SalesPosting.h"
#include "sales/rules/SalesSaver.h"

#include <utility>
#include <vector>

namespace {

using CLines = QVector<std::pair<double, double>>; // 数量, 单价 of each line

// What a document carries besides its lines: 其它支出, and on credit an advance.
struct CDocExtras
{
    double otherExpense = 0;
    double advance = 0;
};

// Returns of documents saved as the dialogs save them, with figures worked by hand: each line
// takes back the movement row it wrote itself, a receipt takes its value back out of the cost
// price, and a credit sale returned after a part payment owes the customer what he paid.
class ReturnCasesTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        if (!ready())
            return;
        openTradingShop({u"王五"_s}, {u"林场"_s});
        m_product = addProduct(conn(), {{u"产品类别"_s, u"卧室"_s},
                                        {u"产品名称"_s, u"床"_s},
                                        {u"单位"_s, u"张"_s},
                                        {u"门店数"_s, 0.0},
                                        {u"仓库数"_s, 0.0},
                                        {u"库存数"_s, 0.0},
                                        {u"入库数"_s, 0.0},
                                        {u"出库数"_s, 0.0},
                                        {u"成本价"_s, 0.0},
                                        {u"最后进价"_s, 0.0}});
    }

    // A sale of lines from 成品库, in cash or on credit to 王五: its key and its lines' 序号.
    std::pair<qint64, QVector<qint64>> sell(const CLines& lines, bool credit = false,
                                            const CDocExtras& extras = {})
    {
        using namespace salesline;
        CSalesDocument doc;
        doc.docKey = QString::number(CSalesSaver(m_context).Reserve(u"销售单"_s, u"003"_s));
        doc.date = u"2012-05-03"_s;
        doc.warehouseCode = u"003"_s;
        doc.customer = u"王五"_s;
        doc.reduceStock = true;
        doc.autoStockOut = true;
        doc.credit = credit;
        doc.cash = !credit;
        doc.otherExpense = extras.otherExpense;
        doc.advance = extras.advance;
        db::Recordset rs(conn(), u"SELECT * FROM 销货明细 WHERE 1=0"_s);
        for (const auto& [quantity, price] : lines) {
            CSalesLine line(rs.fieldCount() + 1);
            line[kCode] = QString::number(m_product);
            line[kCategory] = u"卧室"_s;
            line[kName] = u"床"_s;
            line[kDate] = doc.date;
            line[kQuantity] = QString::number(quantity);
            line[kUnit] = u"张"_s;
            line[kPrice] = QString::number(price);
            line[kStore] = u"成品库"_s;
            line[kPayment] = credit ? u"赊帐"_s : u"现金"_s;
            line[kCustomer] = u"王五"_s;
            line[kCost] = u"100"_s;
            line[kWarehouse] = u"003"_s;
            doc.lines.append(line);
        }
        const CSaveResult saved = CSalesSaver(m_context).Save(doc, m_yes);
        EXPECT_TRUE(saved.saved) << saved.report.Texts().join(u'|').toStdString();
        const qint64 key = doc.docKey.toLongLong();
        return {key, serials(u"销货明细"_s, u"销货单编码"_s, key)};
    }

    // A goods receipt into 成品库, in cash or on credit from 林场.
    std::pair<qint64, QVector<qint64>> buy(const CLines& lines, bool credit = false,
                                           const CDocExtras& extras = {})
    {
        const CPurchaseKind kind = CPurchaseKind::Of(u"进货单"_s);
        CPurchaseDocument doc;
        doc.docKey = QString::number(CPurchaseSaver(m_context).Reserve(u"进货单"_s, QString()));
        doc.date = u"2012-05-03"_s;
        doc.credit = credit;
        doc.otherExpense = extras.otherExpense;
        doc.advance = extras.advance;
        db::Recordset rs(conn(), u"SELECT * FROM 进货明细 WHERE 1=0"_s);
        for (const auto& [quantity, price] : lines) {
            CPurchaseLine line = EmptyPurchaseLine(rs.fieldCount());
            SetLineCell(line, kind.codeField, QString::number(m_product));
            SetLineCell(line, kind.nameField, u"床"_s);
            SetLineCell(line, kind.dateField, doc.date);
            SetLineCell(line, kind.quantityField, QString::number(quantity));
            SetLineCell(line, kind.unitField, u"张"_s);
            SetLineCell(line, kind.priceField, QString::number(price));
            SetLineCell(line, kind.storeField, u"成品库"_s);
            SetLineCell(line, kind.payField, credit ? u"赊帐"_s : u"现金"_s);
            SetLineCell(line, kind.supplierField, u"林场"_s);
            SetLineCell(line, kind.warehouseField, u"003"_s);
            doc.lines.append(line);
        }
        const CSaveResult saved = CPurchaseSaver(m_context).Save(doc, m_yes);
        EXPECT_TRUE(saved.saved) << saved.report.Texts().join(u'|').toStdString();
        const qint64 key = doc.docKey.toLongLong();
        return {key, serials(u"进货明细"_s, u"进货单编码"_s, key)};
    }

    QVector<qint64> serials(const QString& table, const QString& keyColumn, qint64 key)
    {
        QVector<qint64> found;
        db::Recordset rs(
            conn(), u"SELECT 序号 FROM %1 WHERE %2=? ORDER BY 序号"_s.arg(table, keyColumn), {key});
        for (; !rs.isEOF(); rs.moveNext())
            found.append(rs.value(0).toLongLong());
        return found;
    }

    void giveBack(CDocumentMode mode, qint64 line, std::optional<QString> part = std::nullopt)
    {
        const CReturnResult r =
            ReturnLine(m_context, {mode, 0, line, part.has_value(), part}, m_yes);
        ASSERT_TRUE(r.done) << r.report.Texts().join(u'|').toStdString();
    }

    double product(const QString& column)
    {
        return valueOf(u"产品"_s, column, u"产品编码=%1"_s.arg(m_product)).toDouble();
    }
    // The document's automatic rows of the product, in order.
    QVector<double> rowsOf(qint64 document, const QString& direction)
    {
        QVector<double> quantities;
        db::Recordset rs(conn(),
                         u"SELECT 数量 FROM 出入库明细 WHERE 出入库单编码=0 AND 单据编号=? AND "
                         "产品编码=? AND 出入库=? ORDER BY 序号"_s,
                         {QString::number(document), m_product, direction});
        for (; !rs.isEOF(); rs.moveNext())
            quantities.append(rs.value(0).toDouble());
        return quantities;
    }
    // Every movement row of the product, 入库 in and 出库 out: what 仓库数 must read.
    double movementSum()
    {
        return scalar(u"SELECT COALESCE(SUM(CASE WHEN 出入库='入库' THEN 数量 ELSE -数量 END),0) "
                      "FROM 出入库明细 WHERE 产品编码=%1"_s.arg(m_product))
            .toDouble();
    }
    void expectStock(double warehouse)
    {
        EXPECT_DOUBLE_EQ(product(u"仓库数"_s), warehouse);
        EXPECT_DOUBLE_EQ(product(u"库存数"_s), warehouse);
        EXPECT_DOUBLE_EQ(movementSum(), warehouse);
    }

    const AskFn m_yes = [](const QString&) { return true; };
    qint64 m_product = 0;
};

// A cash sale of 床, 5 @200 and 3 @200, out of 100 in stock; its lines taken back in either order,
// whole or first in part. Each step leaves the sale's own rows as listed, and 仓库数 where every
// movement row adds up.
TEST_P(ReturnCasesTest, TwoLinesOfOneProductEachTakeBackTheirOwnRow)
{
    if (!ready())
        return;
    struct CStep
    {
        int line;                    // 0 or 1
        std::optional<QString> part; // 退部分货 of that many
        double warehouse;            // 仓库数 after
        QVector<double> rows;        // the sale's 出库 rows after
    };
    const struct
    {
        const char* name;
        QVector<CStep> steps;
    } cases[] = {
        {"second line first", {{1, {}, 95, {5}}, {0, {}, 100, {}}}},
        {"first line first", {{0, {}, 97, {3}}, {1, {}, 100, {}}}},
        {"part of the second, then the second",
         {{1, u"2"_s, 94, {5, 1}}, {1, {}, 95, {5}}, {0, {}, 100, {}}}},
        {"part of the first, then the second, then the first",
         {{0, u"4"_s, 96, {1, 3}}, {1, {}, 99, {1}}, {0, {}, 100, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute(u"DELETE FROM 出入库明细"_s);
        conn().execute(u"UPDATE 产品 SET 仓库数=100, 库存数=100, 门店数=0"_s);
        conn().execute(
            u"INSERT INTO 出入库明细 (出入库单编码, 产品编码, 仓库代号, 数量, 出入库, 理由) "
            "VALUES (0, ?, '003', 100, '入库', '上年度盘点')"_s,
            {m_product});
        const auto [sale, lines] = sell({{5, 200}, {3, 200}});
        ASSERT_EQ(lines.size(), 2);
        expectStock(92);
        EXPECT_EQ(rowsOf(sale, u"出库"_s), (QVector<double>{5, 3}));
        for (const CStep& step : c.steps) {
            giveBack(CDocumentMode::Sales, lines[step.line], step.part);
            expectStock(step.warehouse);
            EXPECT_EQ(rowsOf(sale, u"出库"_s), step.rows);
        }
    }
}

// 82 bought @100, then 5 @200: 成本价 (82 × 100 + 5 × 200) / 87 = 105.747, 最后进价 200. A receipt
// taken back takes its value out of what stays, (stock × 成本价 − 数量 × 单价) / what stays, and
// 最后进价 is the last purchase still standing, else the price before the receipts.
TEST_P(ReturnCasesTest, AReceiptTakenBackTakesItsValueOutOfTheCostPrice)
{
    if (!ready())
        return;
    const struct
    {
        const char* name;
        QVector<int> returned; // receipts taken back in order: 0 the 82, 1 the 5
        double warehouse;
        double cost;
        double last;
    } cases[] = {
        // (87 × 105.747 − 5 × 200) / 82 = 99.99987
        {"the later receipt", {1}, 82, 100, 100},
        // (87 × 105.747 − 82 × 100) / 5 = 199.9978
        {"the earlier receipt", {0}, 5, 199.998, 200},
        // Nothing left to weigh: the cost stays; no purchase stands: 最后进价 is what it was
        // before the receipts, 0 (never bought).
        {"both", {1, 0}, 0, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute(u"DELETE FROM 出入库明细"_s);
        conn().execute(u"DELETE FROM 进货明细"_s);
        conn().execute(u"UPDATE 产品 SET 仓库数=0, 库存数=0, 门店数=0, 成本价=0, 最后进价=0"_s);
        const QVector<qint64> lines = {buy({{82, 100}}).second.value(0),
                                       buy({{5, 200}}).second.value(0)};
        EXPECT_DOUBLE_EQ(product(u"成本价"_s), 105.747);
        EXPECT_DOUBLE_EQ(product(u"最后进价"_s), 200);
        for (int receipt : c.returned)
            giveBack(CDocumentMode::Receipt, lines[receipt]);
        expectStock(c.warehouse);
        EXPECT_DOUBLE_EQ(product(u"成本价"_s), c.cost);
        EXPECT_DOUBLE_EQ(product(u"最后进价"_s), c.last);
    }
}

// A credit sale of 10 @100, 600 paid on it, returned in full: the sale owes nothing and the shop
// owes 王五 the 600. The ledger's 债权, the sale and 王五's balance all say −600; the sale's 结帐
// pays it out in cash.
TEST_P(ReturnCasesTest, APartPaidCreditSaleReturnedInFullOwesTheCustomerWhatHePaid)
{
    if (!ready())
        return;
    conn().execute(u"UPDATE 产品 SET 仓库数=100, 库存数=100"_s);
    const auto [sale, lines] = sell({{10, 100}}, true);
    const CSettleResult paid =
        SettleDocument(m_context, {CDocumentMode::Sales, sale, true, u"600"_s}, m_yes);
    ASSERT_TRUE(paid.settled) << paid.report.Texts().join(u'|').toStdString();
    const double cashBefore = ReadLedgerBalances(conn())[CLedgerAccount::Cash];

    giveBack(CDocumentMode::Sales, lines.value(0));
    const QString where = u"销货单编码=%1"_s.arg(sale);
    EXPECT_DOUBLE_EQ(valueOf(u"销货单"_s, u"应收金额"_s, where).toDouble(), 0);
    EXPECT_DOUBLE_EQ(valueOf(u"销货单"_s, u"已收金额"_s, where).toDouble(), 600);
    EXPECT_DOUBLE_EQ(ReadLedgerBalances(conn())[CLedgerAccount::Receivables], -600);
    EXPECT_EQ(PartnerCreditBalance(conn(), u"客户"_s, u"王五"_s, u"2012-5-1"_s, u"2012-5-31"_s),
              u"-600.00"_s);

    QStringList asked;
    const CSettleResult refund =
        SettleDocument(m_context, {CDocumentMode::Sales, sale, false, {}}, [&](const QString& q) {
            asked << q;
            return true;
        });
    ASSERT_TRUE(refund.settled) << refund.report.Texts().join(u'|').toStdString();
    EXPECT_EQ(asked, QStringList{u"确实支出600.00元现金吗?"_s});
    EXPECT_DOUBLE_EQ(valueOf(u"销货单"_s, u"已收金额"_s, where).toDouble(), 0);
    const CLedgerAmounts after = ReadLedgerBalances(conn());
    EXPECT_DOUBLE_EQ(after[CLedgerAccount::Receivables], 0);
    EXPECT_DOUBLE_EQ(after[CLedgerAccount::Cash], cashBefore - 600);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 支 FROM 收支明细表 ORDER BY 序号 DESC"_s).toDouble(), 600);
    EXPECT_EQ(PartnerCreditBalance(conn(), u"客户"_s, u"王五"_s, u"2012-5-1"_s, u"2012-5-31"_s),
              u"0.00"_s);
}

// A document that took in less than its lines (其它支出, an advance, part payments) gives back
// what it took in, never more, whichever line comes back first, whole or in part. After each
// return the header's due and paid amounts, the ledger's 现金 and the partner's 债权 (sales) or
// 债务 (receipts, held negative) moved in all, and what the balance row records as the posting
// (支 of a sale, 收 of a receipt): the cash refunded, or on credit what the debt fell by.
TEST_P(ReturnCasesTest, AReturnGivesBackWhatTheDocumentTookIn)
{
    if (!ready())
        return;
    struct CStep
    {
        int line;
        double part; // units taken back; 0: the whole line
        double due;
        double paid;
        double cash;    // 现金 moved since the document was saved (and paid on)
        double partner; // 债权 / 债务 moved since
        double posted;
    };
    const struct
    {
        const char* name;
        bool sale;
        bool credit;
        CLines lines;
        CDocExtras extras;
        double partPayment; // 结部分帐 before the returns
        QVector<CStep> steps;
    } cases[] = {
        // Two lines @100 with 其它支出 30: "确实收入170.00元现金吗?"; 170 comes back, not 200.
        {"cash sale with 其它支出",
         true,
         false,
         {{1, 100}, {1, 100}},
         {30, 0},
         0,
         {{1, 0, 70, 70, -100, 0, 100}, {0, 0, 0, 0, -170, 0, 70}}},
        // On credit ("确实赊帐170.00元吗?"): 债权 falls by the 170 owed, not 200.
        {"credit sale with 其它支出",
         true,
         true,
         {{1, 100}, {1, 100}},
         {30, 0},
         0,
         {{0, 0, 70, 0, 0, -100, 100}, {1, 0, 0, 0, 0, -170, 70}}},
        // An advance of 50 stays paid: the shop owes it back (债权 120 → −50).
        {"credit sale with an advance",
         true,
         true,
         {{1, 100}, {1, 100}},
         {30, 50},
         0,
         {{1, 0, 70, 50, 0, -100, 100}, {0, 0, 0, 50, 0, -170, 70}}},
        // 2 @50 and 1 @100 less 30, 100 paid on it; the 2 taken back one at a time, then the 100.
        {"part-paid credit sale returned in parts",
         true,
         true,
         {{2, 50}, {1, 100}},
         {30, 0},
         100,
         {{0, 1, 120, 100, 0, -50, 50}, {0, 1, 70, 100, 0, -100, 50}, {1, 0, 0, 100, 0, -170, 70}}},
        // A cash receipt's 其它支出 of 20 was paid for the delivery: it stays paid.
        {"cash receipt with 其它支出",
         false,
         false,
         {{1, 50}, {1, 50}},
         {20, 0},
         0,
         {{0, 0, 70, 70, 50, 0, 50}, {1, 0, 20, 20, 100, 0, 50}}},
        // Paid 80 in advance of 120: 债务 −40 → +60, the supplier owes the shop 60.
        {"credit receipt with an advance",
         false,
         true,
         {{1, 50}, {1, 50}},
         {20, 80},
         0,
         {{1, 0, 70, 80, 0, 50, 50}, {0, 0, 20, 80, 0, 100, 50}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute(u"UPDATE 产品 SET 仓库数=100, 库存数=100"_s);
        const auto [key, lines] =
            c.sale ? sell(c.lines, c.credit, c.extras) : buy(c.lines, c.credit, c.extras);
        const CDocumentMode mode = c.sale ? CDocumentMode::Sales : CDocumentMode::Receipt;
        if (c.partPayment != 0) {
            const CSettleResult paid =
                SettleDocument(m_context, {mode, key, true, QString::number(c.partPayment)}, m_yes);
            ASSERT_TRUE(paid.settled) << paid.report.Texts().join(u'|').toStdString();
        }
        const CLedgerAccount partner =
            c.sale ? CLedgerAccount::Receivables : CLedgerAccount::Payables;
        const CLedgerAmounts before = ReadLedgerBalances(conn());
        const QString header = c.sale ? u"销货单"_s : u"进货单"_s;
        const QString where = (c.sale ? u"销货单编码=%1"_s : u"进货单编码=%1"_s).arg(key);
        for (const CStep& step : c.steps) {
            SCOPED_TRACE("line " + std::to_string(step.line) + " part " +
                         std::to_string(step.part));
            giveBack(mode, lines.value(step.line),
                     step.part != 0 ? std::optional<QString>(QString::number(step.part))
                                    : std::nullopt);
            const CLedgerAmounts now = ReadLedgerBalances(conn());
            EXPECT_NEAR(valueOf(header, c.sale ? u"应收金额"_s : u"应付金额"_s, where).toDouble(),
                        step.due, 1e-9);
            EXPECT_NEAR(valueOf(header, c.sale ? u"已收金额"_s : u"已付金额"_s, where).toDouble(),
                        step.paid, 1e-9);
            EXPECT_NEAR(now[CLedgerAccount::Cash] - before[CLedgerAccount::Cash], step.cash, 1e-9);
            EXPECT_NEAR(now[partner] - before[partner], step.partner, 1e-9);
            EXPECT_NEAR(
                scalar(u"SELECT %1 FROM 收支明细表 ORDER BY 序号"_s.arg(c.sale ? u"支"_s : u"收"_s))
                    .toDouble(),
                step.posted, 1e-9);
        }
    }
}

// 最后进价 never names a purchase taken back: it is the last receipt still standing, and with none
// the price the product had before those receipts. Each case starts 床 afresh (every receipt of
// a case is taken back by its end). 成本价 as worked by hand, e.g. the first case: (20 × 100 +
// 10 × 130) / 30 = 110, (30 × 110 + 5 × 160) / 35 = 117.143, (35 × 117.143 − 10 × 130) / 25 = 112,
// (25 × 112 + 4 × 90) / 29 = 108.966, (29 × 108.966 − 4 × 90) / 25 = 112.001,
// (25 × 112.001 − 5 × 160) / 20 = 100.001; with no stock left the cost stays. A receipt booked
// before the prices were recorded (its record gone) leaves the cost, to the cent, and so does a
// later one once that receipt is taken back: the price before it is not known either.
TEST_P(ReturnCasesTest, TheLastPurchasePriceIsALastPurchaseStillStanding)
{
    if (!ready())
        return;
    struct Step
    {
        const char* step;
        double quantity; // received; 0: a return
        double price;
        int receipt; // the receipt taken back (or whose record goes), counted from 0
        double stock;
        double cost;
        double last;
        bool forget = false; // the receipt's record deleted, as if booked before records
    };
    const struct
    {
        const char* name;
        double stock, cost, last;
        std::vector<Step> steps;
    } cases[] = {
        {"two receipts and one more, all taken back",
         20,
         100,
         100,
         {{"10 @130 received", 10, 130, -1, 30, 110, 130},
          {"5 @160 received", 5, 160, -1, 35, 117.143, 160},
          {"the 10 @130 taken back", 0, 0, 0, 25, 112, 160},
          {"4 @90 received", 4, 90, -1, 29, 108.966, 90},
          {"the 4 @90 taken back", 0, 0, 2, 25, 112.001, 160},
          {"the 5 @160 taken back", 0, 0, 1, 20, 100.001, 100}}},
        {"no stock: bought and all taken back",
         0,
         100,
         100,
         {{"10 @130 received", 10, 130, -1, 10, 130, 130},
          {"the 10 @130 taken back", 0, 0, 0, 0, 130, 100}}},
        {"最后进价 apart from the cost",
         20,
         100,
         95,
         {{"10 @130 received", 10, 130, -1, 30, 110, 130},
          {"the 10 @130 taken back", 0, 0, 0, 20, 100, 95}}},
        {"two receipts taken back, the first first",
         0,
         100,
         95,
         {{"10 @130 received", 10, 130, -1, 10, 130, 130},
          {"5 @160 received", 5, 160, -1, 15, 140, 160},
          {"the 10 @130 taken back", 0, 0, 0, 5, 160, 160},
          {"the 5 @160 taken back", 0, 0, 1, 0, 160, 95}}},
        {"two receipts taken back, the last first",
         0,
         100,
         95,
         {{"10 @130 received", 10, 130, -1, 10, 130, 130},
          {"5 @160 received", 5, 160, -1, 15, 140, 160},
          {"the 5 @160 taken back", 0, 0, 1, 10, 130, 130},
          {"the 10 @130 taken back", 0, 0, 0, 0, 130, 95}}},
        {"a receipt booked before the prices were recorded",
         20,
         100,
         95,
         {{"10 @130 received", 10, 130, -1, 30, 110, 130},
          {"its record gone", 0, 0, 0, 30, 110, 130, true},
          {"the 10 @130 taken back", 0, 0, 0, 20, 100, 100}}},
        {"a receipt after one booked before the prices were recorded",
         20,
         100,
         95,
         {{"10 @130 received", 10, 130, -1, 30, 110, 130},
          {"its record gone", 0, 0, 0, 30, 110, 130, true},
          {"5 @160 received", 5, 160, -1, 35, 117.143, 160},
          {"the 10 @130 taken back", 0, 0, 0, 25, 112, 160},
          {"the 5 @160 taken back", 0, 0, 1, 20, 100, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute(u"UPDATE 产品 SET 门店数=0, 仓库数=?, 库存数=?, 成本价=?, 最后进价=? "
                       "WHERE 产品编码=?"_s,
                       {c.stock, c.stock, c.cost, c.last, m_product});
        QVector<qint64> receipts;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.step);
            if (step.forget)
                conn().execute(u"DELETE FROM 进价记录 WHERE 明细序号=?"_s,
                               {receipts.value(step.receipt)});
            else if (step.quantity != 0)
                receipts.append(buy({{step.quantity, step.price}}).second.value(0));
            else
                giveBack(CDocumentMode::Receipt, receipts.value(step.receipt));
            EXPECT_DOUBLE_EQ(product(u"仓库数"_s), step.stock);
            EXPECT_DOUBLE_EQ(product(u"成本价"_s), step.cost);
            EXPECT_DOUBLE_EQ(product(u"最后进价"_s), step.last);
        }
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 进价记录"_s).toInt(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ReturnCasesTest, allEngines(), EngineParamName());

} // namespace
