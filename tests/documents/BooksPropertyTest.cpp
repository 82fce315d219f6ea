#include "DocumentFixture.h"

#include "documents/rules/CreditSettlement.h"
#include "documents/rules/Returns.h"
#include "documents/rules/Settlement.h"
#include "documents/rules/TradeLists.h"
#include "masterdata/rules/PartnerSaver.h"
#include "posting/CashLedger.h"
#include "posting/FieldText.h"
#include "purchasing/rules/PurchaseKind.h"
#include "purchasing/rules/PurchaseLines.h"
#include "purchasing/rules/PurchaseSaver.h"
#include "sales/rules/SalesPosting.h"
#include "sales/rules/SalesSaver.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <type_traits>
#include <utility>

namespace {

// Random sales and goods receipts (cash, on credit, mixed; discounted prices; fees, a sale's
// 其它支出 among them, in cash or on credit; advances on credit) followed by random part payments,
// settlements in full, partial and whole returns, 结帐 from the account lists (one line, every
// line) and their 保存 with figures typed over, on both sides. The test keeps its own account of
// each document's due and paid amounts (a return takes its amount off the due and, for a cash
// line, off what was paid, neither below 0); after every step the books must say the same: each
// line's 金额 is 数量 × 单价, each header its lines and fees until a return ran into the floor, the
// ledger's 债权/债务 what the documents owe and its 现金 what was paid on them, so that a return
// gives back what its document took in, never more; each partner's 算应收款/算应付款 what its
// documents owe, 库存数 = 门店数 + 仓库数. A failure names its seed and
// step; a seed that failed joins the fixed ones. MERVANTA_BOOKS_SEEDS=n searches n seeds more.
class BooksPropertyTest : public DocumentFixture
{
protected:
    static constexpr int kSteps = 30;
    static constexpr double kCash = 10000;

    struct CDoc
    {
        bool sale = true;
        qint64 key = 0;
        QString partner;
        double due = 0; // what the test says the document's header holds
        double paid = 0;
        double fee = 0;       // 其它收入 − 其它支出 / 其他支出 as stored
        bool floored = false; // a return ran its due into 0: it is no longer its lines and fee

        double Owed() const { return due - paid; }
        // A line of that amount taken back.
        void TakeBack(double amount, bool cash)
        {
            floored = floored || due - amount < 0;
            due = std::max(0.0, due - amount);
            if (cash)
                paid = std::max(0.0, paid - amount);
        }
    };

    void SetUp() override
    {
        DocumentFixture::SetUp();
        if (!ready())
            return;
        m_context.now = QDateTime(QDate(2024, 3, 5), QTime(10, 0));
        openTradingShop(kCustomers, kSuppliers);
        for (const QString& name : {u"书桌"_s, u"椅子"_s, u"柜"_s})
            m_products.append(addProduct(conn(), {{u"产品类别"_s, u"办公"_s},
                                                  {u"产品名称"_s, name},
                                                  {u"单位"_s, u"个"_s},
                                                  {u"门店数"_s, 0.0},
                                                  {u"仓库数"_s, 0.0},
                                                  {u"库存数"_s, 0.0},
                                                  {u"入库数"_s, 0.0},
                                                  {u"出库数"_s, 0.0}}));
    }

    // A fresh set of books for the next seed.
    void resetBooks()
    {
        for (const QString& table :
             {u"销货单"_s, u"销货明细"_s, u"进货单"_s, u"进货明细"_s, u"出入库明细"_s})
            conn().execute(u"DELETE FROM "_s + table);
        conn().execute(u"DELETE FROM 收支明细表 WHERE 收支类别<>'合计项'"_s);
        conn().execute(u"UPDATE 收支明细表 SET 现金=%1, 债权=0, 债务=0"_s.arg(kCash));
        conn().execute(u"UPDATE 产品 SET 门店数=0, 仓库数=500, 库存数=500"_s);
        m_docs.clear();
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }
    static double cents(double v) { return fieldtext::ReadBack(v, 2); }
    static QString number(double v) { return QString::number(v, 'g', 12); }

    // A price as a discount leaves it: 150 at 8 折 is 120.
    double price()
    {
        static const double bases[] = {35, 120, 150, 12.5, 99.9};
        static const double discounts[] = {1, 0.8, 0.95};
        return cents(bases[pick(5)] * discounts[pick(3)]);
    }

    // Whether the line of that number is paid in cash: a cash document's all, a credit document's
    // none, or in a mixed one (on credit) its first.
    enum class Pay { Cash, Credit, Mixed };
    Pay payment()
    {
        const int p = pick(10);
        return p < 4 ? Pay::Cash : p < 8 ? Pay::Credit : Pay::Mixed;
    }
    static bool cashLine(Pay pay, int i)
    {
        return pay == Pay::Cash || (pay == Pay::Mixed && i == 0);
    }

    // A new document's lines, as many as its payment wants, each of a product, a quantity and a
    // price drawn in turn, paid in cash or on credit; returns what they leave on credit and what
    // they come to.
    template <typename AddLine> std::pair<double, double> drawLines(Pay pay, AddLine addLine)
    {
        const int lines = pay == Pay::Mixed ? 2 + pick(2) : 1 + pick(3);
        double onCredit = 0;
        double all = 0;
        for (int i = 0; i < lines; ++i) {
            const int p = pick(3);
            const double q = 1 + pick(5);
            const double each = price();
            addLine(p, q, each, cashLine(pay, i) ? u"现金"_s : u"赊帐"_s);
            all += cents(q * each);
            if (!cashLine(pay, i))
                onCredit += cents(q * each);
        }
        return {onCredit, all};
    }

    // What a document may carry besides its lines: a fee, paid as the document is; on credit
    // part of it paid at once (at most advanceCap).
    struct CExtras
    {
        bool sale = false;
        double advanceCap = 0;
        QString partner;
        double onCredit = 0;
        double lines = 0; // the 金额 of all its lines
    };
    // Draws a document's fee and (on credit) advance, saves it, and records its figures: a sale's
    // 其它收入 30 or 其它支出 of up to half its lines (so that the last line returned finds less
    // due than its amount), a receipt's 其他支出 29.5.
    template <typename Saver, typename Document>
    void saveDrawn(Document& doc, const CExtras& extras)
    {
        double fee = 0;
        if (chance(0.5)) {
            if constexpr (std::is_same_v<Document, CSalesDocument>) {
                if (chance(0.5)) {
                    doc.otherIncome = 30;
                    fee = 30;
                } else {
                    doc.otherExpense = cents(std::min(30.0, extras.lines / 2));
                    fee = -doc.otherExpense;
                }
            } else {
                doc.otherExpense = 29.5;
                fee = 29.5;
            }
        }
        if (doc.credit && chance(0.3))
            doc.advance = std::min(extras.advanceCap, extras.onCredit);
        const CSaveResult saved = Saver(m_context).Save(doc, m_yes);
        ASSERT_TRUE(saved.saved) << saved.report.Texts().join(u'|').toStdString();
        CDoc d{extras.sale, doc.docKey.toLongLong(), extras.partner};
        d.fee = fee;
        d.due = cents(extras.lines + fee);
        // A cash document is paid in full; one on credit its cash lines and the advance.
        d.paid = doc.credit ? cents(extras.lines - extras.onCredit + doc.advance) : d.due;
        m_docs.append(d);
    }

    void newSale()
    {
        using namespace salesline;
        const Pay pay = payment();
        CSalesDocument doc;
        doc.docKey = QString::number(CSalesSaver(m_context).Reserve(u"销售单"_s, u"001"_s));
        doc.date = u"2024-03-05"_s;
        doc.warehouseCode = u"001"_s;
        doc.reduceStock = true;
        doc.autoStockOut = true;
        doc.credit = pay != Pay::Cash;
        doc.cash = !doc.credit;
        const QString customer = kCustomers[pick(2)];
        db::Recordset rs(conn(), u"SELECT * FROM 销货明细 WHERE 1=0"_s);
        const auto [onCredit, lines] =
            drawLines(pay, [&](int p, double q, double each, const QString& payment) {
                CSalesLine line(rs.fieldCount() + 1);
                line[kCode] = QString::number(m_products[p]);
                line[kCategory] = u"办公"_s;
                line[kName] = u"货%1"_s.arg(p);
                line[kDate] = u"2024-03-05"_s;
                line[kQuantity] = number(q);
                line[kUnit] = u"个"_s;
                line[kPrice] = number(each);
                line[kStore] = u"成品库"_s;
                line[kPayment] = payment;
                line[kCustomer] = customer;
                line[kCost] = u"10"_s;
                line[kWarehouse] = u"003"_s;
                doc.lines.append(line);
            });
        saveDrawn<CSalesSaver>(doc, {true, 20.0, customer, onCredit, lines});
    }

    void newReceipt()
    {
        const Pay pay = payment();
        const CPurchaseKind kind = CPurchaseKind::Of(u"进货单"_s);
        CPurchaseDocument doc;
        doc.docKey = QString::number(CPurchaseSaver(m_context).Reserve(u"进货单"_s, QString()));
        doc.date = u"2024-03-05"_s;
        doc.credit = pay != Pay::Cash;
        const QString supplier = kSuppliers[pick(2)];
        db::Recordset rs(conn(), u"SELECT * FROM 进货明细 WHERE 1=0"_s);
        const auto [onCredit, lines] =
            drawLines(pay, [&](int p, double q, double each, const QString& payment) {
                CPurchaseLine line = EmptyPurchaseLine(rs.fieldCount());
                SetLineCell(line, kind.codeField, QString::number(m_products[p]));
                SetLineCell(line, kind.nameField, u"货%1"_s.arg(p));
                SetLineCell(line, kind.dateField, u"2024-03-05"_s);
                SetLineCell(line, kind.quantityField, number(q));
                SetLineCell(line, kind.unitField, u"个"_s);
                SetLineCell(line, kind.priceField, number(each));
                SetLineCell(line, kind.storeField, u"成品库"_s);
                SetLineCell(line, kind.payField, payment);
                SetLineCell(line, kind.supplierField, supplier);
                SetLineCell(line, kind.warehouseField, u"003"_s);
                doc.lines.append(line);
            });
        saveDrawn<CPurchaseSaver>(doc, {false, 15.0, supplier, onCredit, lines});
    }

    CDoc* someDoc(const std::function<bool(const CDoc&)>& fits)
    {
        QVector<CDoc*> found;
        for (CDoc& d : m_docs)
            if (fits(d))
                found.append(&d);
        return found.isEmpty() ? nullptr : found[pick(int(found.size()))];
    }
    CDoc* docOf(bool sale, qint64 key)
    {
        for (CDoc& d : m_docs)
            if (d.sale == sale && d.key == key)
                return &d;
        return nullptr;
    }

    void partPayment()
    {
        CDoc* d = someDoc([](const CDoc& x) { return x.Owed() >= 1; });
        if (!d)
            return;
        const double amount = std::max(
            0.01, cents(d->Owed() * std::uniform_real_distribution<double>(0.1, 0.9)(m_rng)));
        const CSettleResult r =
            SettleDocument(m_context,
                           {d->sale ? CDocumentMode::Sales : CDocumentMode::Receipt, d->key, true,
                            QString::number(amount, 'f', 2)},
                           m_yes);
        ASSERT_TRUE(r.settled) << r.report.Texts().join(u'|').toStdString();
        d->paid += amount;
    }

    void settleInFull()
    {
        CDoc* d = someDoc([](const CDoc& x) { return cents(x.Owed()) != 0; });
        if (!d)
            return;
        const CSettleResult r = SettleDocument(
            m_context, {d->sale ? CDocumentMode::Sales : CDocumentMode::Receipt, d->key, false, {}},
            m_yes);
        ASSERT_TRUE(r.settled) << r.report.Texts().join(u'|').toStdString();
        d->paid = d->due;
    }

    struct CLine
    {
        qint64 serial = 0;
        qint64 key = 0;
        double quantity = 0;
        double price = 0;
        bool cash = false;
    };
    QVector<CLine> linesOf(bool sale, const QString& where = u"1=1"_s)
    {
        QVector<CLine> lines;
        db::Recordset rs(
            conn(), u"SELECT 序号, %1, 数量, 单价, 结帐情况 FROM %2 WHERE %3 ORDER BY 序号"_s.arg(
                        sale ? u"销货单编码"_s : u"进货单编码"_s,
                        sale ? u"销货明细"_s : u"进货明细"_s, where));
        for (; !rs.isEOF(); rs.moveNext())
            lines.append({rs.value(0).toLongLong(), rs.value(1).toLongLong(),
                          rs.value(2).toDouble(), rs.value(3).toDouble(),
                          fieldtext::FieldText(rs, 4) == u"现金"_s});
        return lines;
    }
    void partialReturn()
    {
        const QVector<CLine> lines = linesOf(true, u"数量>=2"_s);
        if (lines.isEmpty())
            return;
        const CLine line = lines[pick(int(lines.size()))];
        const double returned = 1 + pick(int(line.quantity) - 1);
        const CReturnResult r = ReturnLine(
            m_context, {CDocumentMode::Sales, 0, line.serial, true, number(returned)}, m_yes);
        ASSERT_TRUE(r.done) << r.report.Texts().join(u'|').toStdString();
        docOf(true, line.key)->TakeBack(cents(line.price * returned), line.cash);
    }

    void returnWhole(bool sale, const CLine& line)
    {
        const CReturnResult r = ReturnLine(
            m_context,
            {sale ? CDocumentMode::Sales : CDocumentMode::Receipt, 0, line.serial, false, {}},
            m_yes);
        ASSERT_TRUE(r.done) << r.report.Texts().join(u'|').toStdString();
        docOf(sale, line.key)->TakeBack(cents(line.quantity * line.price), line.cash);
    }

    void wholeReturn()
    {
        const bool sale = chance(0.5);
        const QVector<CLine> lines = linesOf(sale);
        if (!lines.isEmpty())
            returnWhole(sale, lines[pick(int(lines.size()))]);
    }

    // Every line of one document taken back, in any order, a sales line of several units at
    // times in two parts; the books are checked after each.
    void documentReturned()
    {
        const CDoc* d = someDoc([](const CDoc&) { return true; });
        if (!d)
            return;
        const bool sale = d->sale;
        QVector<CLine> lines =
            linesOf(sale, u"%1=%2"_s.arg(sale ? u"销货单编码"_s : u"进货单编码"_s).arg(d->key));
        std::shuffle(lines.begin(), lines.end(), m_rng);
        for (const CLine& line : std::as_const(lines)) {
            if (sale && line.quantity >= 2 && chance(0.5)) {
                const double part = 1 + pick(int(line.quantity) - 1);
                const CReturnResult r = ReturnLine(
                    m_context, {CDocumentMode::Sales, 0, line.serial, true, number(part)}, m_yes);
                ASSERT_TRUE(r.done) << r.report.Texts().join(u'|').toStdString();
                docOf(true, line.key)->TakeBack(cents(line.price * part), line.cash);
                checkBooks();
                CLine rest = line;
                rest.quantity -= part;
                returnWhole(true, rest);
            } else {
                returnWhole(sale, line);
            }
            if (HasFailure())
                return;
            checkBooks();
        }
    }

    // 结帐 in 应收帐款 / 应付帐款: one line, or every listed row (the documents' rests too).
    void settleFromList()
    {
        const bool sale = chance(0.5);
        const CTradeMode mode = sale ? CTradeMode::Receivables : CTradeMode::Payables;
        QVector<CLine> onCredit = linesOf(sale, u"结帐情况='赊帐'"_s);
        // What each line on credit owes: its amount as far as its document still owes it, the
        // document's earlier lines first. What is left is the document's rest.
        QHash<qint64, double> share;
        QHash<qint64, double> left;
        for (const CLine& l : std::as_const(onCredit)) {
            auto open = left.find(l.key);
            if (open == left.end())
                open = left.insert(l.key, std::max(0.0, cents(docOf(sale, l.key)->Owed())));
            const double take = cents(std::min(std::max(0.0, cents(l.quantity * l.price)), *open));
            share.insert(l.serial, take);
            *open = cents(*open - take);
        }
        const bool one = chance(0.5);
        if (one && !onCredit.isEmpty())
            onCredit = {onCredit[pick(int(onCredit.size()))]};
        const QVector<CCreditRest> rests =
            one ? QVector<CCreditRest>() : ReadCreditRests(m_context, mode, std::nullopt);
        if (onCredit.isEmpty() && rests.isEmpty())
            return;
        QVector<CCreditLine> listed;
        QVector<int> settled;
        QVector<double> expected;
        // A document that reads paid in full has no line on credit left: the rest of its listed
        // lines are skipped.
        QSet<qint64> paidInFull;
        for (const CLine& l : onCredit) {
            listed.append({QString::number(l.serial), QString::number(l.key),
                           valueOf(sale ? u"销货明细"_s : u"进货明细"_s, u"产品编码"_s,
                                   u"序号=%1"_s.arg(l.serial))
                               .toString(),
                           u"货"_s, number(l.quantity), number(l.price)});
            if (paidInFull.contains(l.key))
                continue;
            CDoc* d = docOf(sale, l.key);
            const double take = share.value(l.serial);
            settled.append(int(listed.size()) - 1);
            expected.append(take);
            d->paid += take;
            if (cents(d->Owed()) == 0) {
                d->paid = d->due;
                paidInFull.insert(l.key);
            }
        }
        for (const CCreditRest& rest : rests) {
            CDoc* d = docOf(sale, rest.key.toLongLong());
            listed.append({{}, rest.key, {}, u"其它"_s, u"1"_s, number(rest.amount)});
            // The rest is what the document owes once its lines have taken their own.
            EXPECT_NEAR(rest.amount, d->Owed(), 0.005) << rest.key.toStdString();
            settled.append(int(listed.size()) - 1);
            expected.append(rest.amount);
            d->paid = d->due;
        }
        const CCreditSettleResult r = SettleCreditLines(m_context, mode, listed, m_yes);
        ASSERT_TRUE(r.report.IsEmpty()) << r.report.Texts().join(u'|').toStdString();
        ASSERT_EQ(r.settled, settled);
        ASSERT_EQ(r.amounts.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(r.amounts[i], expected[i], 0.005) << "line " << i;
    }

    // 保存 in 应收帐款 / 应付帐款 with a line's 数量, 单价 and 金额 typed over and its 备注
    // changed: only the 备注 is stored.
    void saveList()
    {
        const CTradeMode mode = chance(0.5) ? CTradeMode::Receivables : CTradeMode::Payables;
        const db::BoundStatement statement = TradeBaseStatement(m_context, mode);
        db::Recordset rs(conn(), statement.sql, statement.values);
        const CTradeLayout layout = TradeLayout(mode, FieldsOf(rs), false);
        CTradeList list = ReadTradeList(rs, mode, layout);
        if (list.rows.isEmpty())
            return;
        GridRows rows;
        for (const QStringList& shown : std::as_const(list.rows)) {
            QStringList row(layout.map.Columns());
            for (int c = 0; c < layout.map.Columns(); ++c)
                row[layout.map.fieldOfColumn[c]] = shown.value(c);
            rows.append(row);
        }
        QStringList& row = rows[pick(int(rows.size()))];
        for (const QString& field : {u"数量"_s, u"单价"_s, u"金额"_s})
            row[int(layout.titles.indexOf(field))] = number(1 + pick(9));
        row[int(layout.titles.indexOf(u"备注"_s))] = u"已对"_s;
        const CReport report = SaveTradeRows(m_context, mode, rows, list.filled);
        ASSERT_TRUE(report.IsEmpty()) << report.Texts().join(u'|').toStdString();
        EXPECT_EQ(count(TradeModeInfo(mode).table, u"备注='已对' AND 序号=%1"_s.arg(row[1])), 1);
    }

    double ledger(const QString& column)
    {
        return scalar(u"SELECT %1 FROM 收支明细表 ORDER BY 序号"_s.arg(column)).toDouble();
    }

    void checkBooks()
    {
        double owedBySales = 0;
        double owedByReceipts = 0;
        double received = 0;
        double paidOut = 0;
        QHash<QString, double> byPartner;
        for (const CDoc& d : m_docs) {
            const QString header = d.sale ? u"销货单"_s : u"进货单"_s;
            const QString key = d.sale ? u"销货单编码"_s : u"进货单编码"_s;
            db::Recordset rs(conn(), u"SELECT * FROM %1 WHERE %2=%3"_s.arg(header, key).arg(d.key));
            ASSERT_FALSE(rs.isEOF());
            const double due = rs.value(d.sale ? u"应收金额"_s : u"应付金额"_s).toDouble();
            const double paid = rs.value(d.sale ? u"已收金额"_s : u"已付金额"_s).toDouble();
            // The header is its lines and its fee, until a return ran it into the floor.
            const double lines = scalar(u"SELECT SUM(金额) FROM %1 WHERE %2=%3"_s
                                            .arg(d.sale ? u"销货明细"_s : u"进货明细"_s, key)
                                            .arg(d.key))
                                     .toDouble();
            if (!d.floored) {
                EXPECT_NEAR(due, lines + d.fee, 0.005) << header.toStdString() << " " << d.key;
            }
            EXPECT_NEAR(due, d.due, 0.005) << header.toStdString() << " " << d.key;
            EXPECT_NEAR(paid, d.paid, 0.005) << header.toStdString() << " " << d.key;
            (d.sale ? owedBySales : owedByReceipts) += d.Owed();
            (d.sale ? received : paidOut) += paid;
            // A document paid beyond what it owes counts for its partner what the shop owes back.
            byPartner[(d.sale ? u"客户|"_s : u"供应商|"_s) + d.partner] += d.Owed();
        }
        // Each line's 金额 is its 数量 × 单价.
        for (const QString& table : {u"销货明细"_s, u"进货明细"_s}) {
            db::Recordset rs(conn(), u"SELECT 序号, 数量, 单价, 金额 FROM "_s + table);
            for (; !rs.isEOF(); rs.moveNext())
                EXPECT_NEAR(rs.value(3).toDouble(),
                            cents(rs.value(1).toDouble() * rs.value(2).toDouble()), 0.005)
                    << table.toStdString() << " " << rs.value(0).toLongLong();
        }
        EXPECT_NEAR(ledger(u"债权"_s), owedBySales, 0.005);
        EXPECT_NEAR(-ledger(u"债务"_s), owedByReceipts, 0.005);
        EXPECT_NEAR(ledger(u"现金"_s), kCash + received - paidOut, 0.005);
        for (const QString& name : kCustomers)
            EXPECT_EQ(PartnerCreditBalance(conn(), u"客户"_s, name, u"2024-3-1"_s, u"2024-3-31"_s),
                      QString::asprintf("%.2f", byPartner.value(u"客户|"_s + name) + 0.0))
                << name.toStdString();
        for (const QString& name : kSuppliers)
            EXPECT_EQ(
                PartnerCreditBalance(conn(), u"供应商"_s, name, u"2024-3-1"_s, u"2024-3-31"_s),
                QString::asprintf("%.2f", byPartner.value(u"供应商|"_s + name) + 0.0))
                << name.toStdString();
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 产品 WHERE 库存数<>门店数+仓库数"_s).toInt(), 0);
    }

    void run(unsigned seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        resetBooks();
        m_rng.seed(seed);
        static const char* const names[] = {"new sale",  "new receipt",    "part payment",
                                            "settle",    "partial return", "whole return",
                                            "list 结帐", "list 保存",      "document returned"};
        for (int step = 0; step < kSteps; ++step) {
            // Documents first, then anything.
            const int op = step < 4 ? pick(2) : pick(11) % 9;
            SCOPED_TRACE("step " + std::to_string(step) + ": " + names[op]);
            switch (op) {
            case 0:
                newSale();
                break;
            case 1:
                newReceipt();
                break;
            case 2:
                partPayment();
                break;
            case 3:
                settleInFull();
                break;
            case 4:
                partialReturn();
                break;
            case 5:
                wholeReturn();
                break;
            case 6:
                settleFromList();
                break;
            case 8:
                documentReturned();
                break;
            default:
                saveList();
                break;
            }
            if (HasFailure())
                return;
            checkBooks();
            if (HasFailure())
                return;
        }
        checkStoredBalances();
    }

    // 算应收款 / 算应付款 in the partner lists store what the partners owe.
    void checkStoredBalances()
    {
        for (const auto& [table, names] :
             {std::pair{u"客户"_s, kCustomers}, std::pair{u"供应商"_s, kSuppliers}}) {
            const CPartnerTable* info = FindPartnerTable(table);
            const QString nameColumn = table == u"客户"_s ? u"客户名"_s : u"供应商"_s;
            GridRows rows;
            for (const QString& name : names) {
                QStringList row(info->balanceGridColumn + 1);
                row[1] = valueOf(table, table + u"编码"_s, u"%1='%2'"_s.arg(nameColumn, name))
                             .toString();
                row[3] = name;
                rows.append(row);
            }
            ComputePartnerBalances(conn(), table, u"2024-3-1"_s, u"2024-3-31"_s, rows);
            for (int i = 0; i < names.size(); ++i) {
                double owed = 0;
                for (const CDoc& d : std::as_const(m_docs))
                    if (d.sale == (table == u"客户"_s) && d.partner == names[i])
                        owed += d.Owed();
                EXPECT_NEAR(
                    valueOf(table, info->balanceColumn, u"%1='%2'"_s.arg(nameColumn, names[i]))
                        .toDouble(),
                    owed, 0.005)
                    << names[i].toStdString();
            }
        }
    }

    const QStringList kCustomers{u"王五"_s, u"木工坊"_s};
    const QStringList kSuppliers{u"林场"_s, u"木材行"_s};
    const AskFn m_yes = [](const QString&) { return true; };
    QVector<qint64> m_products;
    QVector<CDoc> m_docs;
    std::mt19937 m_rng;
};

TEST_P(BooksPropertyTest, DocumentsListsAndLedgerAgreeAfterEveryStep)
{
    if (!ready())
        return;
    // Fixed seeds, then one that changes with the day (UTC), so that every run of a day tries
    // the same one and a failure can be run again.
    const unsigned rotating = unsigned(std::chrono::duration_cast<std::chrono::hours>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count() /
                                       24);
    QVector<unsigned> seeds{1u, 2u, 3u, 4u, 5u, rotating};
    const int more = qEnvironmentVariableIntValue("MERVANTA_BOOKS_SEEDS");
    for (int i = 0; i < more; ++i)
        seeds.append(rotating + 1 + unsigned(i));
    for (const unsigned seed : std::as_const(seeds)) {
        run(seed);
        if (HasFailure()) {
            ADD_FAILURE() << "books disagree with seed " << seed;
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BooksPropertyTest, allEngines(), EngineParamName());

} // namespace
