/*
 * Runs the purchase saver against a real database, once per engine, and reads back what each save
 * left in the lines, the stock journal, the products, the document header and the cash ledger.
 * Most tests add products, build a document of lines, save it through the fixture and compare the
 * tables. The fixture collects the questions asked in m_questions and takes the replies from
 * m_answers, so a test that saves repeatedly clears or refills them between saves. Other tests
 * call the saver directly, to act while a question is open, to run the checks alone or to let two
 * connections compete. Each body returns at once when ready() is false.
 */
#include "PurchaseFixture.h"

#include "platform/db/Backend.h"
#include "posting/DocumentRows.h"

#include <QFile>

#include <thread>

namespace {

// Adds one worked document and its expected figures to the fixture, so that 进货单 and 外购单 can be
// held to the same stock, cost and cash results although they store their lines in different
// tables.
class PurchaseSaverTest : public PurchaseFixture
{
protected:
    // The worked receipt: P1 10 箱 @ 48 into 成品库 with serial B7, P2 3 件 @ 10 into the shop.
    CPurchaseDocument workedReceipt(const QString& docType)
    {
        addWorkedProducts();
        CPurchaseDocument doc = document(docType);
        const CPurchaseKind kind = CPurchaseKind::Of(docType);
        doc.credit = false;
        // 10 × 48 + 3 × 10 = 510.
        doc.total = 510;
        CPurchaseLine first = receiptLine(doc, m_p1, u"10"_s, u"箱"_s, u"48"_s);
        // The field numbers come from the kind, not from literals, because this receipt is built
        // for two document types.
        SetLineCell(first, kind.serialField, u"B7"_s);
        SetLineCell(first, kind.categoryField, u"仓库一办公"_s);
        SetLineCell(first, kind.amountField, u"  480.00"_s);
        doc.lines = {first, receiptLine(doc, m_p2, u"3"_s, u"件"_s, u"10"_s, u"门店"_s)};
        return doc;
    }

    // Expects a database that holds this one document: the row counts and balances are absolute. A
    // failed ASSERT leaves this helper but not the calling test, so later checks in the caller
    // would still run.
    void expectWorkedFigures(const CPurchaseDocument& doc, const QString& reason)
    {
        const CPurchaseKind kind = CPurchaseKind::Of(doc.docType);
        // The lines are stored as entered, in the unit the operator chose.
        db::Recordset lines(conn(), u"SELECT * FROM %1 ORDER BY 序号"_s.arg(kind.lineTable));
        ASSERT_EQ(lines.recordCount(), 2);
        // The kind numbers its fields from 1 and the recordset its columns from 0, hence the - 1
        // on each field.
        EXPECT_EQ(lines.value(kind.quantityField - 1).toDouble(), 10);
        EXPECT_EQ(lines.value(kind.unitField - 1).toString(), u"箱"_s);
        EXPECT_EQ(lines.value(kind.priceField - 1).toDouble(), 48);
        EXPECT_EQ(lines.value(kind.amountField - 1).toDouble(), 480);
        EXPECT_EQ(lines.value(1).toString(), doc.docKey);

        db::Recordset journal(conn(), u"SELECT * FROM 出入库明细 ORDER BY 序号"_s);
        ASSERT_EQ(journal.recordCount(), 2);
        const struct
        {
            double qty;
            QString unit;
            double price;
            QString store;
        } rows[] = {{240, u"个"_s, 2, u"成品库"_s}, {3, u"件"_s, 10, u"门店"_s}};
        // The journal is kept in the base unit: 10 箱 become 240 个, and the price falls from 48 to
        // 2 so that the amount stays 480. The 3 件 are in the base unit already and pass unchanged.
        for (const auto& row : rows) {
            EXPECT_EQ(journal.value(u"数量"_s).toDouble(), row.qty);
            EXPECT_EQ(journal.value(u"单位"_s).toString(), row.unit);
            EXPECT_DOUBLE_EQ(journal.value(u"单价"_s).toDouble(), row.price);
            EXPECT_EQ(journal.value(u"仓库名称"_s).toString(), row.store);
            EXPECT_EQ(journal.value(u"出入库"_s).toString(), u"入库"_s);
            EXPECT_EQ(journal.value(u"理由"_s).toString(), reason);
            EXPECT_EQ(journal.value(u"出入库单编码"_s).toInt(), 0);
            EXPECT_EQ(journal.value(u"单据编号"_s).toString(), doc.docKey);
            EXPECT_EQ(journal.value(u"内部调整"_s).toString(), u"否"_s);
            journal.moveNext();
        }
        // The journal row carries the line's category, not whatever the dialog showed last.
        journal.moveFirst();
        EXPECT_EQ(journal.value(u"产品类别"_s).toString(), u"仓库一办公"_s);

        // The cost price is a weighted average. 300 个 at 1.9 are worth 570; the receipt brought
        // 480 of that, which leaves 90 for the 60 that were there, or 1.5 each.
        EXPECT_DOUBLE_EQ(product(m_p1, u"成本价"_s).toDouble(), 1.9);
        EXPECT_EQ(product(m_p1, u"仓库数"_s).toDouble(), 300);
        EXPECT_EQ(product(m_p1, u"库存数"_s).toDouble(), 300);
        EXPECT_EQ(product(m_p1, u"入库数"_s).toDouble(), 250);
        EXPECT_DOUBLE_EQ(product(m_p1, u"最后进价"_s).toDouble(), 2);
        // The new serial is appended to the one the product already had, separated by a comma.
        EXPECT_EQ(product(m_p1, u"产品编号"_s).toString(), u"A1,B7"_s);
        // 8 件 at 8.75 are worth 70; 30 came with this receipt, which leaves 40 for the 5 that were
        // there, or 8 each.
        EXPECT_DOUBLE_EQ(product(m_p2, u"成本价"_s).toDouble(), 8.75);
        EXPECT_EQ(product(m_p2, u"门店数"_s).toDouble(), 8);
        EXPECT_EQ(product(m_p2, u"库存数"_s).toDouble(), 8);
        // Goods received into the shop do not raise 入库数. A null and a zero are both accepted,
        // since either means nothing was added.
        EXPECT_FALSE(product(m_p2, u"入库数"_s).isValid() &&
                     product(m_p2, u"入库数"_s).toDouble() != 0);
        EXPECT_DOUBLE_EQ(product(m_p2, u"最后进价"_s).toDouble(), 10);

        EXPECT_EQ(header(doc, u"应付金额"_s).toDouble(), 510);
        EXPECT_EQ(header(doc, u"已付金额"_s).toDouble(), 510);
        EXPECT_EQ(header(doc, u"其他支出"_s).toDouble(), 0);

        EXPECT_EQ(balance(u"现金"_s), 490);
        EXPECT_EQ(balance(u"债务"_s), 0);
        db::Recordset ledger(conn(), u"SELECT * FROM 收支明细表 ORDER BY 序号"_s);
        // One row is the opening balance of 1000 and the other is the posting of this save;
        // moveLast then picks the posting.
        ASSERT_EQ(ledger.recordCount(), 2);
        ledger.moveLast();
        EXPECT_EQ(ledger.value(u"支"_s).toDouble(), 510);
        EXPECT_EQ(ledger.value(u"收"_s).toDouble(), 0);
        EXPECT_EQ(ledger.value(u"现金"_s).toDouble(), 490);
        EXPECT_EQ(ledger.value(u"收支名称"_s).toString(),
                  doc.docType + u'[' + doc.docKey + u"]现金支付"_s);
        EXPECT_EQ(ledger.value(u"收支类别"_s).toString(), u"进货"_s);
        EXPECT_EQ(ledger.value(u"支付方式"_s).toString(), u"现金"_s);
        EXPECT_EQ(ledger.value(u"备注"_s).toString(), doc.docKey);
        EXPECT_EQ(ledger.value(u"日期"_s).toDateTime(), m_context.now);
    }
};

TEST_P(PurchaseSaverTest, WorkedGoodsReceiptMovesStockCostAndCash)
{
    if (!ready())
        return;
    CPurchaseDocument doc = workedReceipt(u"进货单"_s);
    const CPurchaseSaveResult result = save(doc);
    // The report's texts are streamed into the assertion, so a refused save shows its reason in
    // the test log.
    ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
    EXPECT_TRUE(result.report.IsEmpty());
    EXPECT_EQ(m_questions, QStringList{u"确实支出510.00元现金吗?"_s});
    expectWorkedFigures(doc, u"进货自动增加"_s);
}

TEST_P(PurchaseSaverTest, OutsourcedPurchaseGivesTheSameFiguresInItsOwnTables)
{
    if (!ready())
        return;
    CPurchaseDocument doc = workedReceipt(u"外购单"_s);
    ASSERT_TRUE(save(doc).saved);
    expectWorkedFigures(doc, u"外购进货自动增加"_s);
    // The lines must be in the table of their own kind and must not also appear among the 进货单
    // lines.
    EXPECT_EQ(count(u"进货明细"_s), 0);
}

TEST_P(PurchaseSaverTest, LedgerMovesAsTheDocumentPays)
{
    if (!ready())
        return;
    const struct
    {
        bool credit;
        QString pay;
        double advance;
        double otherExpense;
        QString question;
        double due, paid, cashMove, debtMove;
        double posting; // 支 of the posting row; 0 = none
    } cases[] = {
        // credit, all 赊帐 500, advance 100: the advance leaves the till and is asked with the rest
        {true, u"赊帐"_s, 100, 0, u"确实支出100.00元现金、赊帐400.00元吗?"_s, 500, 100, -100, -400,
         100},
        // credit, all 赊帐, no advance: only 债务 moves, no posting row
        {true, u"赊帐"_s, 0, 0, u"确实赊帐500.00元吗?"_s, 500, 0, 0, -500, 0},
        // cash, 现金 lines 300 and 其它支出 20
        {false, u"现金"_s, 0, 20, u"确实支出320.00元现金吗?"_s, 320, 320, -320, 0, 320},
        // credit with 其它支出: it adds to the debt
        {true, u"赊帐"_s, 0, 20, u"确实赊帐520.00元吗?"_s, 520, 0, 0, -520, 0},
    };
    const qint64 code = addProduct(conn(), {{u"产品名称"_s, u"甲"_s}, {u"单位"_s, u"个"_s}});
    // The supplier is stored beforehand, so the save has no reason to ask about adding it and the
    // money question comes first.
    conn().execute(u"INSERT INTO 供应商 (供应商) VALUES ('供甲')"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        // Keeps the oldest ledger row and sets it to 1000 cash and no debt. Every case then starts
        // from one row, and the expected balances can be written as moves from it.
        conn().execute(u"DELETE FROM 收支明细表 WHERE 序号>(SELECT MIN(序号) FROM 收支明细表)"_s);
        conn().execute(u"UPDATE 收支明细表 SET 现金=1000, 债务=0"_s);
        m_questions.clear();
        CPurchaseDocument doc = document(u"进货单"_s);
        doc.credit = c.credit;
        doc.advance = c.advance;
        doc.otherExpense = c.otherExpense;
        // The second line costs 0 in the cash case, so the lines come to 10 × 30 = 300. In the
        // credit cases it costs 20, which gives 300 + 200 = 500.
        const QString second = c.pay == u"现金"_s ? u"0"_s : u"20"_s;
        doc.lines = {
            receiptLine(doc, code, u"10"_s, u"个"_s, u"30"_s, u"成品库"_s, c.pay, u"供甲"_s),
            receiptLine(doc, code, u"10"_s, u"个"_s, second, u"成品库"_s, c.pay, u"供甲"_s)};
        doc.total = c.due;
        ASSERT_TRUE(save(doc).saved);
        // value(0) yields an empty string when nothing was asked, so a missing question fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(m_questions.value(0), c.question);
        EXPECT_DOUBLE_EQ(header(doc, u"应付金额"_s).toDouble(), c.due);
        EXPECT_DOUBLE_EQ(header(doc, u"已付金额"_s).toDouble(), c.paid);
        EXPECT_DOUBLE_EQ(balance(u"现金"_s), 1000 + c.cashMove);
        // Debt is booked as a negative balance: 500 on credit with 100 in advance leaves -400.
        EXPECT_DOUBLE_EQ(balance(u"债务"_s), c.debtMove);
        // A purchase wholly on credit without an advance changes 债务 but adds no ledger row, so the
        // count stays at 1.
        EXPECT_EQ(count(u"收支明细表"_s), c.posting != 0 ? 2 : 1);
        if (c.posting != 0) {
            EXPECT_DOUBLE_EQ(
                scalar(u"SELECT 支 FROM 收支明细表 WHERE 序号=(SELECT MAX(序号) FROM 收支明细表)"_s)
                    .toDouble(),
                c.posting);
        }
    }
}

TEST_P(PurchaseSaverTest, PurchaseOrderStoresLinesAndHeaderOnly)
{
    if (!ready())
        return;
    addWorkedProducts();
    CPurchaseDocument doc = document(u"采购单"_s);
    const CPurchaseKind kind = CPurchaseKind::Of(doc.docType);
    // An order numbers its cells differently from a receipt: quantity is 9, price 15, warehouse
    // code 12 and supplier 13, where a receipt uses 7, 9, 18 and 12.
    CPurchaseLine l = line(doc, {{3, QString::number(m_p1)},
                                 {5, u"P1"_s},
                                 {9, u"4"_s},
                                 {15, u"2.25"_s},
                                 {12, u"002"_s},
                                 {13, u"供乙"_s}});
    doc.lines = {l};
    // Fills the amount cell from quantity and price: 4 × 2.25 = 9.
    RecalcOrderAmounts(doc.lines, kind);
    ASSERT_TRUE(save(doc).saved);
    EXPECT_TRUE(m_questions.isEmpty());
    db::Recordset rs(conn(), u"SELECT * FROM 采购明细"_s);
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(u"进货单编码"_s).toInt(), 0);
    // toInt() gives 0 for a null as well, so the line above alone could not tell a stored 0 from
    // an empty column.
    EXPECT_FALSE(rs.isNull(u"进货单编码"_s));
    EXPECT_EQ(rs.value(u"金额"_s).toDouble(), 9);
    // The header has no supplier or warehouse of its own in this test; both are taken from the
    // line.
    EXPECT_EQ(header(doc, u"供应商"_s).toString(), u"供乙"_s);
    EXPECT_EQ(header(doc, u"仓库代号"_s).toString(), u"002"_s);
    // An order announces goods and does not receive them: stock, journal and ledger stay as they
    // were, and no question is asked.
    EXPECT_EQ(product(m_p1, u"仓库数"_s).toDouble(), 60);
    EXPECT_EQ(count(u"出入库明细"_s), 0);
    EXPECT_EQ(count(u"收支明细表"_s), 1);
    EXPECT_EQ(balance(u"现金"_s), 1000);
}

TEST_P(PurchaseSaverTest, PartsListKeepsOneRowPerPairWithTheLaterValues)
{
    if (!ready())
        return;
    CPurchaseDocument doc;
    doc.docType = u"拆分"_s;
    // Every call builds the same pair, 7 and 8, with another quantity, so each further line meets
    // a row that exists already.
    auto part = [&](const QString& qty) {
        return line(doc, {{2, u"7"_s}, {3, u"大件"_s}, {4, u"8"_s}, {5, u"小件"_s}, {6, qty}});
    };
    doc.lines = {part(u"2"_s)};
    ASSERT_TRUE(save(doc).saved);
    // The pair is stored from the first save and appears twice in this one. The last value, 5,
    // must win without adding a row.
    doc.lines = {part(u"3"_s), part(u"5"_s)};
    ASSERT_TRUE(save(doc).saved);
    EXPECT_EQ(count(u"产品拆分表"_s), 1);
    EXPECT_EQ(scalar(u"SELECT 数量 FROM 产品拆分表"_s).toInt(), 5);

    // 删除 takes the pair away at once; a part without its code is told, never sent as SQL.
    CPurchaseSaver saver(m_context);
    EXPECT_EQ(saver.DeleteSplitPair(u"7"_s, u""_s).RefusalText(), u"产品编码必须是整数！"_s);
    // The refused call must leave the row in place; the call with both codes then removes it.
    EXPECT_EQ(count(u"产品拆分表"_s), 1);
    EXPECT_FALSE(saver.DeleteSplitPair(u"7"_s, u"8"_s).Refused());
    EXPECT_EQ(count(u"产品拆分表"_s), 0);
}

TEST_P(PurchaseSaverTest, MissingProductIsStoredWithoutMoneyAndToldAfterTheCommit)
{
    if (!ready())
        return;
    addWorkedProducts();
    CPurchaseDocument doc = document(u"进货单"_s);
    doc.credit = false;
    doc.docNo = u"12345678901"_s;
    // Product 999 does not exist, so its 50 is left out of the money and the total due is 10, yet
    // its line is stored with the other one.
    doc.lines = {receiptLine(doc, 999, u"1"_s, u"个"_s, u"50"_s),
                 receiptLine(doc, m_p1, u"1"_s, u"台"_s, u"10"_s, u"门店"_s)};
    const CPurchaseSaveResult result = save(doc);
    ASSERT_TRUE(result.saved);
    // These messages accompany a save that succeeded, so a filled report does not by itself mean
    // that nothing was stored; saved has to be looked at.
    EXPECT_EQ(result.report.Texts(), (QStringList{u"产品库中无999产品!"_s, u"单位输入有问题"_s,
                                                  u"12345678901单据编号长度不能超过10"_s}));
    EXPECT_EQ(count(u"进货明细"_s), 2);
    EXPECT_EQ(header(doc, u"应付金额"_s).toDouble(), 10);
    // The header keeps the first ten characters of the number, while the number file below keeps
    // all eleven.
    EXPECT_EQ(header(doc, u"单据编号"_s).toString(), u"1234567890"_s);
    EXPECT_EQ(balance(u"现金"_s), 990);
    // P1 knows three units already: 台 is posted unconverted.
    EXPECT_EQ(product(m_p1, u"门店数"_s).toDouble(), 1);
    QFile file(m_context.appFolder + u"进货单单据编号.txt"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("12345678901"));
}

// The money asked is the money booked: a product another workstation removes while the operator
// reads the question would change it, so the save is refused whole.
TEST_P(PurchaseSaverTest, AProductRemovedWhileTheQuestionIsReadStopsTheSave)
{
    if (!ready())
        return;
    addWorkedProducts();
    CPurchaseDocument doc = document(u"进货单"_s);
    doc.credit = false;
    doc.lines = {receiptLine(doc, m_p1, u"1"_s, u"台"_s, u"10"_s),
                 receiptLine(doc, m_p2, u"2"_s, u"件"_s, u"5"_s)};
    QStringList asked;
    // Calls the saver directly rather than through the fixture's save, because the callback has to
    // change the database between the question and the booking.
    const CPurchaseSaveResult result =
        CPurchaseSaver(m_context).Save(doc, [&](const QString& question) {
            asked.append(question);
            conn().execute(u"DELETE FROM 产品 WHERE 产品编码="_s + QString::number(m_p2));
            // The answer is yes, so the refusal can come from nothing but the removed product.
            return true;
        });
    EXPECT_FALSE(result.saved);
    // The question quotes both products, 1 × 10 + 2 × 5 = 20. With P2 gone the booking would come
    // to another sum.
    EXPECT_EQ(asked, QStringList{u"确实支出20.00元现金吗?"_s});
    EXPECT_EQ(result.report.RefusalText(), u"产品库已被其它工作站改变，单据未保存，请重新保存！"_s);
    EXPECT_EQ(count(u"进货明细"_s), 0);
    EXPECT_EQ(count(u"出入库明细"_s), 0);
    EXPECT_EQ(count(u"收支明细表"_s), 1);
    EXPECT_EQ(balance(u"现金"_s), 1000);
    // The header row was reserved before the save and still exists, but no amount was written into
    // it.
    EXPECT_TRUE(header(doc, u"应付金额"_s).isNull());
}

TEST_P(PurchaseSaverTest, RefusalsAndDeclinedQuestionsWriteNothingButTheNumberFile)
{
    if (!ready())
        return;
    addWorkedProducts();
    CPurchaseDocument doc = workedReceipt(u"进货单"_s);
    doc.docNo = u"41"_s;
    // This line has an unreadable quantity while the two worked lines are valid; one bad line is
    // enough to refuse the whole document.
    doc.lines.append(receiptLine(doc, m_p2, u"1-2"_s, u"件"_s, u"10"_s));
    CPurchaseSaveResult result = save(doc);
    EXPECT_FALSE(result.saved);
    // 数量 is a number column: the check of the cells refuses it before the quantity check.
    EXPECT_EQ(result.report.RefusalText(), u"1-2数字中有非法字符！"_s);

    doc.lines.removeLast();
    // The operator now says no to the question. That counts as a decision and not as an error, so
    // saved is false while the report stays empty.
    m_answers = {false};
    result = save(doc);
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(result.report.IsEmpty());

    EXPECT_EQ(count(u"进货明细"_s), 0);
    EXPECT_EQ(count(u"出入库明细"_s), 0);
    EXPECT_EQ(count(u"收支明细表"_s), 1);
    EXPECT_EQ(product(m_p1, u"仓库数"_s).toDouble(), 60);
    // The number file has moved on from 41 to 42. A save refused for a bad cell writes no such
    // file, as a later test shows, so this comes from the declined save, which passed the checks
    // first.
    EXPECT_EQ(NextDocumentNumber(m_context.appFolder, u"进货单"_s), u"42"_s);
}

TEST_P(PurchaseSaverTest, CreditChecksTheSuppliersFirst)
{
    if (!ready())
        return;
    addWorkedProducts();
    CPurchaseDocument doc = document(u"进货单"_s);
    doc.credit = true;
    // The first supplier is unknown and the second line has none. The missing one must stop the
    // save before the operator is asked whether to add the other.
    doc.lines = {receiptLine(doc, m_p2, u"1"_s, u"件"_s, u"10"_s, u"门店"_s, u"赊帐"_s, u"新甲"_s),
                 receiptLine(doc, m_p2, u"1"_s, u"件"_s, u"10"_s, u"门店"_s, u"赊帐"_s)};
    CPurchaseSaveResult result = save(doc);
    EXPECT_FALSE(result.saved);
    // The line without a supplier is refused before anything is asked or stored.
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_EQ(result.report.RefusalText(), u"赊帐时，供应商不能为空！"_s);
    EXPECT_EQ(count(u"供应商"_s), 0);
    EXPECT_EQ(count(u"进货明细"_s), 0);

    // A supplier the line editor will add counts as known; the question quotes the lines.
    m_questions.clear();
    SetLineCell(doc.lines[1], 12, u"编乙"_s);
    // Stands for what the line editor would have left to write: 编乙 is to be added with 150 points
    // when the document is saved, so the save must not ask about this supplier.
    CPendingLineWrites pending;
    pending.partner = SupplierColumns();
    pending.partnerName = u"编乙"_s;
    pending.points = 150;
    doc.pending = {pending};
    ASSERT_TRUE(save(doc).saved);
    // The order matters: the unknown supplier is settled first and the money is asked last, for
    // both lines together, 10 + 10 = 20.
    EXPECT_EQ(m_questions, (QStringList{u"供应商库中没有“新甲”,是否现在将其加入供应商库？"_s,
                                        u"确实赊帐20.00元吗?"_s}));
    EXPECT_EQ(count(u"供应商"_s), 2);
    EXPECT_EQ(scalar(u"SELECT 积分 FROM 供应商 WHERE 供应商='编乙'"_s).toDouble(), 150);
}

// The dialog runs the checks alone before it asks anything; the save itself refuses the cell
// before its first question too.
TEST_P(PurchaseSaverTest, ABadCellIsRefusedBeforeAnyQuestion)
{
    if (!ready())
        return;
    addWorkedProducts();
    CPurchaseDocument doc = document(u"进货单"_s);
    doc.credit = false;
    doc.docNo = u"J7"_s;
    doc.lines = {receiptLine(doc, m_p2, u"1"_s, u"件"_s, u"10"_s, u"门店"_s),
                 receiptLine(doc, m_p2, u"abc"_s, u"件"_s, u"10"_s, u"门店"_s)};
    // Check needs no callback, since it refuses without asking anything.
    EXPECT_EQ(CPurchaseSaver(m_context).Check(doc).RefusalText(), u"abc数字中有非法字符！"_s);
    // A point alone passes the characters but is no number: refused here, not by the database.
    SetLineCell(doc.lines[0], 9, u"."_s);
    EXPECT_EQ(CPurchaseSaver(m_context).Check(doc).RefusalText(), u".数字中有非法字符！"_s);
    // The first line is made valid again. Lines are checked in order, so the point left here would
    // be reported in place of the abc that the save below is expected to name.
    SetLineCell(doc.lines[0], 9, u"10"_s);
    const CPurchaseSaveResult result = save(doc);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.report.RefusalText(), u"abc数字中有非法字符！"_s);
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_EQ(count(u"进货明细"_s), 0);
    // A number was typed into the document, but the cell check comes before the number file is
    // written.
    EXPECT_FALSE(QFile::exists(m_context.appFolder + u"进货单单据编号.txt"_s));
}

// A figure past what the books hold is refused before the question quotes it: typed, or as the
// amount the lines are settled to.
TEST_P(PurchaseSaverTest, FiguresPastTheBooksAreRefusedBeforeTheQuestion)
{
    if (!ready())
        return;
    addWorkedProducts();
    // 1 followed by 300 zeros has valid characters and still fits a double, so it passes as a
    // number and has to be stopped by the range check.
    const QString huge = u"1"_s + QString(300, u'0') + u".00"_s;
    const struct
    {
        QString quantity;
        QString price;
        QString refused;
    } cases[] = {
        {huge, u"10"_s, u"数量:"_s + huge},
        {u"1"_s, u"2000000000000000"_s, u"单价:2000000000000000"_s},
        {u"100000000"_s, u"100000000"_s, u"金额:"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity.left(20).toStdString());
        CPurchaseDocument doc = document(u"进货单"_s);
        doc.credit = false;
        doc.docNo = u"J8"_s;
        doc.lines = {receiptLine(doc, m_p2, c.quantity, u"件"_s, c.price, u"门店"_s)};
        m_questions.clear();
        const CPurchaseSaveResult result = save(doc);
        EXPECT_FALSE(result.saved);
        // Compares the start and the end of the message, because the text of the worked-out amount
        // in the third case is not fixed here.
        EXPECT_TRUE(result.report.RefusalText().startsWith(c.refused))
            << result.report.RefusalText().left(80).toStdString();
        EXPECT_TRUE(result.report.RefusalText().endsWith(
            u"不是一个在-999999999999999和999999999999999之间的数!"_s));
        EXPECT_TRUE(m_questions.isEmpty());
        EXPECT_EQ(count(u"进货明细"_s), 0);
        EXPECT_EQ(count(u"出入库明细"_s), 0);
    }
}

TEST_P(PurchaseSaverTest, TooLongCellsAreCutOnlyWhenTheOperatorAgrees)
{
    if (!ready())
        return;
    addWorkedProducts();
    CPurchaseDocument doc = document(u"进货单"_s);
    doc.credit = false;
    doc.lines = {receiptLine(doc, m_p2, u"1"_s, u"件"_s, u"10"_s, u"门店"_s)};
    // 员工 is char(10): six characters are twelve bytes.
    SetLineCell(doc.lines[0], 16, u"张三李四王五"_s);
    // The yes goes to the question before the cutting, and the no to the cutting itself, which is
    // the last one asked.
    m_answers = {true, false};
    EXPECT_FALSE(save(doc).saved);
    EXPECT_EQ(m_questions.last(),
              u"张三李四王五\r\n\r\n 员工字段太长了!多了2个字符。是否自动丢弃多余部分？"_s);
    EXPECT_EQ(count(u"进货明细"_s), 0);
    m_answers = {true, true};
    ASSERT_TRUE(save(doc).saved);
    // The save cuts the caller's document as well as the stored row, so the two agree afterwards.
    // Five characters are ten bytes, exactly the width of the column.
    EXPECT_EQ(LineCell(doc.lines[0], 16), u"张三李四王"_s);
    EXPECT_EQ(scalar(u"SELECT 员工 FROM 进货明细"_s).toString(), u"张三李四王"_s);
}

TEST_P(PurchaseSaverTest, MiddleUnitWithoutFactorIsRefusedBeforeAnythingIsWritten)
{
    if (!ready())
        return;
    // The first line teaches 盒 as middle unit (系数2 1, 系数1 unknown); the second is in 盒.
    const qint64 code = addProduct(conn(), {{u"产品名称"_s, u"丙"_s}, {u"单位"_s, u"个"_s}});
    CPurchaseDocument doc = document(u"进货单"_s);
    doc.credit = false;
    doc.lines = {receiptLine(doc, code, u"1"_s, u"盒"_s, u"10"_s),
                 receiptLine(doc, code, u"2"_s, u"盒"_s, u"10"_s)};
    // The first line could be posted alone. Both must be refused together, because the second
    // needs the factor that the first could not supply.
    const CPurchaseSaveResult result = save(doc);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.report.RefusalText(), u"换算系数必须大于0！"_s);
    EXPECT_EQ(count(u"进货明细"_s), 0);
    // The unit learned from the first line must not stay behind on the product when the document
    // is refused.
    EXPECT_TRUE(product(code, u"中间单位"_s).toString().isEmpty());
}

// The document's products are read once: a later line of the same product starts from what the
// earlier lines left (stock, cost price, serials, learned units), exactly as if each line were a
// document of its own.
TEST_P(PurchaseSaverTest, LinesOfOneProductPostAsDocumentsOneAfterAnother)
{
    if (!ready())
        return;
    const QMap<QString, QVariant> columns{
        {u"产品名称"_s, u"甲"_s}, {u"成本价"_s, 1.5},  {u"最后进价"_s, 1.8},    {u"门店数"_s, 2.0},
        {u"仓库数"_s, 60.0},      {u"库存数"_s, 62.0}, {u"产品编号"_s, u"A1"_s}};
    // Two products with identical starting values: one receives all the lines in a single
    // document, the other receives the same lines in four documents.
    const qint64 together = addProduct(conn(), columns);
    const qint64 apart = addProduct(conn(), columns);
    struct Line
    {
        QString qty, unit, price, store, serial;
    };
    // The lines are chosen so that each depends on the earlier ones: three units are learned in
    // turn, the price is once negative, and the goods go to different places, 现进现卖 among them.
    const Line lines[] = {{u"10"_s, u"个"_s, u"3"_s, u"成品库"_s, u"B7"_s},
                          {u"2"_s, u"盒"_s, u"8"_s, u"门店"_s, QString()},
                          {u"3"_s, u"箱"_s, u"-1"_s, u"成品库"_s, u"C2"_s},
                          {u"5"_s, u"个"_s, u"2.25"_s, u"现进现卖"_s, u"D4"_s}};
    // Takes the document the line belongs to, because the same entry is built once for the joint
    // document and once for a document of its own.
    auto lineOf = [this](const CPurchaseDocument& doc, qint64 code, const Line& l) {
        CPurchaseLine line = receiptLine(doc, code, l.qty, l.unit, l.price, l.store);
        SetLineCell(line, CPurchaseKind::Of(doc.docType).serialField, l.serial);
        return line;
    };
    CPurchaseDocument doc = document(u"进货单"_s);
    doc.credit = false;
    for (const Line& l : lines)
        doc.lines.append(lineOf(doc, together, l));
    ASSERT_TRUE(save(doc).saved);
    for (const Line& l : lines) {
        CPurchaseDocument one = document(u"进货单"_s);
        one.credit = false;
        one.lines = {lineOf(one, apart, l)};
        ASSERT_TRUE(save(one).saved);
    }
    for (const QString& column :
         {u"成本价"_s, u"最后进价"_s, u"门店数"_s, u"仓库数"_s, u"库存数"_s, u"入库数"_s,
          u"产品编号"_s, u"单位"_s, u"中间单位"_s, u"最大单位"_s, u"系数1"_s, u"系数2"_s})
        EXPECT_EQ(product(together, column), product(apart, column)) << column.toStdString();
    // Two products that were both left untouched would be equal too. These two checks prove that
    // units were learned and that stock moved.
    EXPECT_EQ(product(together, u"中间单位"_s).toString(), u"盒"_s);
    EXPECT_NE(product(together, u"仓库数"_s).toDouble(), 60);
}

TEST_P(PurchaseSaverTest, DataLayerErrorAtTheSecondProductLeavesTheDatabaseAsBefore)
{
    if (!ready())
        return;
    addWorkedProducts();
    // The trigger fails an update that changes 门店数. P1 goes to 成品库 and passes; P2 goes to the shop
    // and fails, so the error strikes after work on the first product has been done. SQLite can
    // raise it within the trigger, while PostgreSQL needs a function for it.
    if (conn().engine() == Engine::Sqlite) {
        conn().backend().execute(
            u"CREATE TRIGGER stop BEFORE UPDATE ON 产品 WHEN NEW.门店数 <> OLD.门店数 "
            "BEGIN SELECT RAISE(ABORT, 'stopped'); END"_s);
    } else {
        conn().backend().execute(
            u"CREATE FUNCTION stop() RETURNS trigger AS $$ BEGIN IF NEW.\"门店数\" <> "
            "OLD.\"门店数\" THEN RAISE EXCEPTION 'stopped'; END IF; RETURN NEW; END $$ "
            "LANGUAGE plpgsql"_s);
        conn().backend().execute(
            u"CREATE TRIGGER stop BEFORE UPDATE ON \"产品\" FOR EACH ROW EXECUTE FUNCTION stop()"_s);
    }
    CPurchaseDocument doc = workedReceipt(u"进货单"_s);
    const CPurchaseSaveResult result = save(doc);
    EXPECT_FALSE(result.saved);
    // The database's own message reaches the operator through the refusal text instead of leaving
    // the save as an exception.
    EXPECT_TRUE(result.report.RefusalText().contains(u"stopped"_s));
    EXPECT_EQ(count(u"进货明细"_s), 0);
    EXPECT_EQ(count(u"出入库明细"_s), 0);
    // P1 was updated before the error came; finding 60 here shows that its update was undone with
    // the rest.
    EXPECT_EQ(product(m_p1, u"仓库数"_s).toDouble(), 60);
    EXPECT_EQ(header(doc, u"应付金额"_s).toDouble(), 0);
    EXPECT_EQ(balance(u"现金"_s), 1000);
    EXPECT_EQ(count(u"收支明细表"_s), 1);
}

TEST_P(PurchaseSaverTest, TwoWorkstationsSavingAtOnceBothCount)
{
    if (!ready())
        return;
    addWorkedProducts();
    CPurchaseDocument model;
    // Built once from a document that is never saved. Both threads read this line and copy it into
    // documents of their own, so nothing is shared for writing.
    const CPurchaseLine one = receiptLine(model, m_p1, u"1"_s, u"个"_s, u"2"_s);
    auto run = [this, &one](db::Connection* connection) {
        // Each thread has a saver on its own connection, as two workstations would.
        CPurchaseSaver saver(contextFor(*connection));
        for (int i = 0; i < 100; ++i) {
            CPurchaseDocument doc;
            doc.date = u"2012-05-03"_s;
            doc.credit = false;
            doc.total = 2;
            doc.lines = {one};
            saveRetrying(saver, doc, u"进货单"_s, QString());
        }
    };
    runOnTwoConnections(run);
    // 200 saves of 1 个 at 2 raise the stock from 60 to 260 and lower the cash from 1000 to 600. A
    // smaller move would mean that one save overwrote the figures of another.
    EXPECT_EQ(product(m_p1, u"仓库数"_s).toDouble(), 260);
    EXPECT_EQ(product(m_p1, u"库存数"_s).toDouble(), 260);
    EXPECT_EQ(balance(u"现金"_s), 600);
    EXPECT_EQ(count(u"收支明细表"_s), 201);
    // 200 different keys show that no two documents were given the same header row.
    EXPECT_EQ(scalar(u"SELECT COUNT(DISTINCT 进货单编码) FROM 进货单"_s).toInt(), 200);
}

TEST_P(PurchaseSaverTest, ReservationReusesAVoidedRowAndKeepsTheWarehouseOfContinue)
{
    if (!ready())
        return;
    addWorkedProducts();
    // Saving a document without lines marks its reserved header as 无效, which makes the row free
    // for the next reservation.
    CPurchaseDocument empty = document(u"进货单"_s);
    ASSERT_TRUE(save(empty).saved);
    EXPECT_EQ(header(empty, u"备注"_s).toString(), u"无效"_s);
    EXPECT_EQ(count(u"进货单"_s), 1);

    // 继续 reserves with the current warehouse; the next save keeps it.
    CPurchaseDocument doc;
    doc.docKey = QString::number(reserve(u"进货单"_s, u"002"_s));
    // The same key comes back and the table has not grown; the mark is cleared, so that nobody
    // else takes the row while it is in use.
    EXPECT_EQ(doc.docKey, empty.docKey);
    EXPECT_TRUE(header(doc, u"备注"_s).toString().isEmpty());
    EXPECT_EQ(header(doc, u"经手人"_s).toString(), u"张三"_s);
    doc.warehouseCode = u"002"_s;
    doc.credit = false;
    doc.date = u"2012-05-03"_s;
    doc.lines = {receiptLine(doc, m_p2, u"1"_s, u"件"_s, u"10"_s, u"门店"_s)};
    ASSERT_TRUE(save(doc).saved);
    EXPECT_EQ(header(doc, u"仓库代号"_s).toString(), u"002"_s);
    // Once the document is saved its row is no longer free, so the next reservation must give
    // another key.
    EXPECT_NE(reserve(u"进货单"_s), doc.docKey.toLongLong());

    // The daily plan's purchase order 1 is never claimed.
    const qint64 order = reserve(u"采购单"_s);
    EXPECT_EQ(order, 1);
    // Row 1 now carries the mark that made a 进货单 row reusable above, yet the reservation goes on
    // to 2.
    conn().execute(u"UPDATE 采购单 SET 备注='无效'"_s);
    EXPECT_EQ(reserve(u"采购单"_s), 2);
}

TEST_P(PurchaseSaverTest, TwoWorkstationsOpeningAtOnceHoldDifferentRows)
{
    if (!ready())
        return;
    // Three free rows give both threads something to fight over; after that they have to add new
    // ones.
    for (int i = 0; i < 3; ++i)
        conn().execute(u"INSERT INTO 进货单 (备注) VALUES ('无效')"_s);
    // One list per thread, so neither needs a lock.
    QVector<qint64> keys[2];
    auto run = [this, &keys](db::Connection* connection, int which) {
        CPurchaseSaver saver(contextFor(*connection));
        for (int i = 0; i < 20; ++i) {
            // A reservation that loses against the other connection may fail. The round then adds
            // no key, which is allowed: the test demands that keys differ, not that every attempt
            // succeeds.
            try {
                keys[which].append(saver.Reserve(u"进货单"_s, QString()));
            } catch (const db::DbError&) {
            }
        }
    };
    auto first = other();
    auto second = other();
    std::thread a(run, first.get(), 0);
    std::thread b(run, second.get(), 1);
    // Both threads must have ended before their lists are read, and before the connections they
    // use go out of scope.
    a.join();
    b.join();
    QSet<qint64> all;
    for (const auto& list : keys) {
        for (qint64 key : list)
            all.insert(key);
    }
    // A set drops duplicates, so a key handed to both threads would make it smaller than the two
    // lists together.
    EXPECT_EQ(all.size(), keys[0].size() + keys[1].size());
}

TEST_P(PurchaseSaverTest, PendingLineWritesApplyRelativelyInAcceptanceOrder)
{
    if (!ready())
        return;
    conn().execute(u"INSERT INTO 客户 (客户名, 积分, 打折) VALUES ('乙', 10, 0)"_s);
    conn().execute(u"INSERT INTO 员工 (姓名, 顺序, 业务量, 当月业绩) VALUES ('赵', 1, 0, 0)"_s);
    conn().execute(u"INSERT INTO 员工 (姓名, 顺序, 业务量, 当月业绩) VALUES ('钱', 2, 3, 5)"_s);
    conn().execute(u"INSERT INTO 员工 (姓名, 顺序, 业务量, 当月业绩) VALUES ('孙', 3, 0, 0)"_s);
    CPendingLineWrites a;
    a.partner = CustomerColumns();
    a.partnerName = u"乙"_s;
    a.points = 30;
    a.discount = 9;
    a.staffName = u"钱"_s;
    a.performance = 20;
    // Copies partner, discount and performance as well, so the second write repeats the discount
    // of 9 and credits 孙 with the same 20.
    CPendingLineWrites b = a;
    b.points = 20;
    b.staffName = u"孙"_s;
    CPendingLineWrites c;
    c.partner = SupplierColumns();
    c.partnerName = u"甲"_s;
    c.points = 150;
    {
        // All three writes are made inside one transaction that the caller opens and commits.
        db::Transaction transaction(conn());
        ApplyPendingLineWrites(conn(), {a, b, c});
        transaction.commit();
    }
    // Points are added up, 10 + 30 + 20 = 60, while the discount is set: twice 9 stays 9.
    EXPECT_EQ(scalar(u"SELECT 积分 FROM 客户 WHERE 客户名='乙'"_s).toDouble(), 60);
    EXPECT_EQ(scalar(u"SELECT 打折 FROM 客户 WHERE 客户名='乙'"_s).toDouble(), 9);
    // 甲 was not among the suppliers before, so the write has to create the row as well as give it
    // the points.
    EXPECT_EQ(scalar(u"SELECT 积分 FROM 供应商 WHERE 供应商='甲'"_s).toDouble(), 150);
    // The count of deals goes up by one for each write, 3 to 4, and the performance by its amount,
    // 5 + 20 = 25.
    EXPECT_EQ(scalar(u"SELECT 业务量 FROM 员工 WHERE 姓名='钱'"_s).toDouble(), 4);
    EXPECT_EQ(scalar(u"SELECT 当月业绩 FROM 员工 WHERE 姓名='钱'"_s).toDouble(), 25);
    // The last chosen comes first, the others keep their old order behind.
    db::Recordset rs(conn(), u"SELECT 姓名 FROM 员工 ORDER BY 顺序"_s);
    QStringList order;
    for (; !rs.isEOF(); rs.moveNext())
        order << rs.value(0).toString();
    EXPECT_EQ(order, (QStringList{u"孙"_s, u"钱"_s, u"赵"_s}));

    // Two workstations adding points at once lose none.
    auto run = [](db::Connection* connection) {
        CPendingLineWrites one;
        one.partner = CustomerColumns();
        one.partnerName = u"乙"_s;
        one.points = 1;
        for (int i = 0; i < 50; ++i) {
            // A conflict with the other connection ends the attempt before the commit, so the same
            // point can be tried again without counting twice. The break after the commit stops a
            // point that was written from being added once more.
            for (int attempt = 0; attempt < 20; ++attempt) {
                try {
                    db::Transaction transaction(*connection);
                    ApplyPendingLineWrites(*connection, {one});
                    transaction.commit();
                    break;
                } catch (const db::DbError&) {
                }
            }
        }
    };
    runOnTwoConnections(run);
    // 60 from above and 50 from each of the two connections make 160.
    EXPECT_EQ(scalar(u"SELECT 积分 FROM 客户 WHERE 客户名='乙'"_s).toDouble(), 160);
}

// The save works every line's 金额 and the total out of 数量 and 单价 as it stores them, whatever
// the 金额 cells and the dialog's total said: the question, the lines, the header and the ledger
// then tell one figure.
TEST_P(PurchaseSaverTest, AmountsAreWorkedOutFromQuantityAndPriceBeforeTheQuestion)
{
    if (!ready())
        return;
    const qint64 code = addProduct(conn(), {{u"产品名称"_s, u"布艺沙发"_s}, {u"单位"_s, u"张"_s}});
    conn().execute(u"INSERT INTO 供应商 (供应商) VALUES ('供甲')"_s);
    const struct
    {
        bool credit;
        QString qty, price, staleAmount;
        double staleTotal;
        QString question;
        double amount;
    } cases[] = {
        {true, u"10"_s, u"1150"_s, u"12000.00"_s, 12000, u"确实赊帐11500.00元吗?"_s, 11500},
        {false, u"3"_s, u"500"_s, u"    0.00"_s, 0, u"确实支出1500.00元现金吗?"_s, 1500},
        {false, u"3"_s, u"33.3333"_s, u"99.99"_s, 99.99, u"确实支出100.00元现金吗?"_s, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        // The ledger is not reset between these cases, so each one is measured from the balances
        // the previous one left.
        const double cash = balance(u"现金"_s);
        const double debt = balance(u"债务"_s);
        m_questions.clear();
        CPurchaseDocument doc = document(u"进货单"_s);
        doc.credit = c.credit;
        doc.total = c.staleTotal;
        const QString pay = c.credit ? u"赊帐"_s : u"现金"_s;
        doc.lines = {receiptLine(doc, code, c.qty, u"张"_s, c.price, u"仓库一"_s, pay, u"供甲"_s)};
        // Cell 19 holds the amount of a receipt line; the outdated value is put there on purpose,
        // to be replaced.
        SetLineCell(doc.lines[0], 19, c.staleAmount);
        ASSERT_TRUE(save(doc).saved);
        EXPECT_EQ(m_questions, QStringList{c.question});
        // The save also writes the worked-out total back into the caller's document.
        EXPECT_DOUBLE_EQ(doc.total, c.amount);
        EXPECT_DOUBLE_EQ(
            scalar(u"SELECT 金额 FROM 进货明细 WHERE 进货单编码="_s + doc.docKey).toDouble(),
            c.amount);
        EXPECT_DOUBLE_EQ(header(doc, u"应付金额"_s).toDouble(), c.amount);
        EXPECT_DOUBLE_EQ(header(doc, u"已付金额"_s).toDouble(), c.credit ? 0 : c.amount);
        EXPECT_DOUBLE_EQ(balance(u"现金"_s), cash - (c.credit ? 0 : c.amount));
        EXPECT_DOUBLE_EQ(balance(u"债务"_s), debt - (c.credit ? c.amount : 0));
    }
}

// How a document is paid follows its lines' 结帐情况; the 赊账/现金 box only fills a line that
// says neither and, when the lines mix, says how 其它支出 is paid.
TEST_P(PurchaseSaverTest, TheLinesSayHowTheDocumentIsPaid)
{
    if (!ready())
        return;
    const qint64 code = addProduct(conn(), {{u"产品名称"_s, u"甲"_s}, {u"单位"_s, u"个"_s}});
    conn().execute(u"INSERT INTO 供应商 (供应商) VALUES ('供甲')"_s);
    const struct
    {
        bool credit;           // the box
        QString first, second; // 结帐情况 of the lines: 1300 and 200
        double otherExpense;
        QString question;
        double paid, cashMove, debtMove;
        QString storedFirst;
    } cases[] = {
        {true, u"现金"_s, u"现金"_s, 0, u"确实支出1500.00元现金吗?"_s, 1500, -1500, 0, u"现金"_s},
        {false, u"赊帐"_s, u"赊帐"_s, 0, u"确实赊帐1500.00元吗?"_s, 0, 0, -1500, u"赊帐"_s},
        {true, u"现金"_s, u"赊帐"_s, 20, u"确实支出1300.00元现金、赊帐220.00元吗?"_s, 1300, -1300,
         -220, u"现金"_s},
        {false, u"现金"_s, u"赊帐"_s, 20, u"确实支出1320.00元现金、赊帐200.00元吗?"_s, 1320, -1320,
         -200, u"现金"_s},
        // A line saying neither takes the box's word, and is stored so.
        {false, u""_s, u"现金"_s, 0, u"确实支出1500.00元现金吗?"_s, 1500, -1500, 0, u"现金"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        conn().execute(u"DELETE FROM 收支明细表 WHERE 序号>(SELECT MIN(序号) FROM 收支明细表)"_s);
        conn().execute(u"UPDATE 收支明细表 SET 现金=1000, 债务=0"_s);
        m_questions.clear();
        CPurchaseDocument doc = document(u"进货单"_s);
        doc.credit = c.credit;
        doc.otherExpense = c.otherExpense;
        doc.lines = {
            receiptLine(doc, code, u"1"_s, u"个"_s, u"1300"_s, u"仓库一"_s, c.first, u"供甲"_s),
            receiptLine(doc, code, u"1"_s, u"个"_s, u"200"_s, u"仓库一"_s, c.second, u"供甲"_s)};
        ASSERT_TRUE(save(doc).saved);
        EXPECT_EQ(m_questions, QStringList{c.question});
        EXPECT_DOUBLE_EQ(header(doc, u"应付金额"_s).toDouble(), 1500 + c.otherExpense);
        EXPECT_DOUBLE_EQ(header(doc, u"已付金额"_s).toDouble(), c.paid);
        EXPECT_DOUBLE_EQ(balance(u"现金"_s), 1000 + c.cashMove);
        EXPECT_DOUBLE_EQ(balance(u"债务"_s), c.debtMove);
        EXPECT_EQ(count(u"收支明细表"_s), c.cashMove != 0 ? 2 : 1);
        // With the rows in line order the first value read belongs to the first line, the one that
        // is left blank in the last case.
        EXPECT_EQ(scalar(u"SELECT 结帐情况 FROM 进货明细 WHERE 进货单编码=%1 ORDER BY 序号"_s.arg(
                             doc.docKey))
                      .toString(),
                  c.storedFirst);
    }
}

// 取整 keeps a typed 其它支出 and drops the fraction of the whole: 1000.5 with 30.3 of freight
// is 1030, stored with 29.5 as 其他支出.
TEST_P(PurchaseSaverTest, RoundingKeepsTheTypedExpense)
{
    if (!ready())
        return;
    const qint64 code = addProduct(conn(), {{u"产品名称"_s, u"甲"_s}, {u"单位"_s, u"个"_s}});
    CPurchaseDocument doc = document(u"进货单"_s);
    doc.credit = false;
    doc.round = true;
    doc.otherExpense = 30.3;
    doc.lines = {receiptLine(doc, code, u"1"_s, u"个"_s, u"1000.5"_s)};
    ASSERT_TRUE(save(doc).saved);
    // 1000.5 + 30.3 = 1030.8, cut to 1030; what remains for the other expense is 1030 - 1000.5 =
    // 29.5.
    EXPECT_EQ(m_questions, QStringList{u"确实支出1030.00元现金吗?"_s});
    EXPECT_DOUBLE_EQ(header(doc, u"其他支出"_s).toDouble(), 29.5);
    EXPECT_DOUBLE_EQ(header(doc, u"应付金额"_s).toDouble(), 1030);
    // Cash may fall below zero: 1000 - 1030 = -30 is booked and not refused.
    EXPECT_DOUBLE_EQ(balance(u"现金"_s), -30);
}

// Every row of a purchase names its warehouse: the code of the line's 存放地, else the line's
// own, else the current warehouse's.
TEST_P(PurchaseSaverTest, EveryRowStoresItsWarehouseCode)
{
    if (!ready())
        return;
    const qint64 code = addProduct(conn(), {{u"产品名称"_s, u"甲"_s}, {u"单位"_s, u"个"_s}});
    CPurchaseDocument doc = document(u"进货单"_s);
    doc.credit = false;
    doc.lines = {receiptLine(doc, code, u"1"_s, u"个"_s, u"10"_s, u"仓库二"_s),
                 receiptLine(doc, code, u"1"_s, u"个"_s, u"10"_s, u"门店"_s)};
    // Both codes are emptied, so the stored ones must come from the names of the places: 仓库二 gives
    // 002 and 门店 gives 000.
    SetLineCell(doc.lines[0], 18, QString());
    SetLineCell(doc.lines[1], 18, QString());
    ASSERT_TRUE(save(doc).saved);
    // The lines lie in two places and the header has room for one code; it takes that of the first
    // line.
    EXPECT_EQ(header(doc, u"仓库代号"_s).toString(), u"002"_s);
    db::Recordset lines(conn(), u"SELECT 仓库代号 FROM 进货明细 ORDER BY 序号"_s);
    EXPECT_EQ(lines.value(0).toString(), u"002"_s);
    lines.moveNext();
    EXPECT_EQ(lines.value(0).toString(), u"000"_s);
    db::Recordset journal(conn(), u"SELECT 仓库代号 FROM 出入库明细 ORDER BY 序号"_s);
    EXPECT_EQ(journal.value(0).toString(), u"002"_s);

    // An order line without a code is the current warehouse's.
    CPurchaseDocument order = document(u"采购单"_s);
    // Cell 12, where an order keeps its warehouse code, is left out, so neither a place nor a code
    // is given and the current warehouse has to serve.
    order.lines = {line(order, {{3, QString::number(code)}, {9, u"2"_s}, {15, u"3"_s}})};
    ASSERT_TRUE(save(order).saved);
    EXPECT_EQ(scalar(u"SELECT 仓库代号 FROM 采购明细"_s).toString(), u"001"_s);
    EXPECT_EQ(scalar(u"SELECT 金额 FROM 采购明细"_s).toDouble(), 6);
    EXPECT_EQ(header(order, u"仓库代号"_s).toString(), u"001"_s);
}

// A date that is no date is refused before anything is asked, naming the box the operator
// typed it in; nothing is written, not even the number file.
TEST_P(PurchaseSaverTest, AnImpossibleDateIsRefusedBeforeAnyQuestion)
{
    if (!ready())
        return;
    const qint64 code = addProduct(conn(), {{u"产品名称"_s, u"甲"_s}, {u"单位"_s, u"个"_s}});
    const struct
    {
        QString caption, headerDate, lineDate, refusal;
    } cases[] = {
        {u""_s, u"2024-2-30"_s, u"2024-2-3"_s,
         u"进货日期:2024-2-30 不是有效的日期，正确的格式是2000-01-01。"_s},
        {u"进货日期"_s, u"2024-13-1 9:00"_s, u"2024-1-3"_s,
         u"进货日期:2024-13-1 9:00 不是有效的日期，正确的格式是2000-01-01。"_s},
        {u""_s, u"2024-2-3"_s, u"2024-2-30"_s, u"2024-2-30日期格式不对！"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        m_questions.clear();
        CPurchaseDocument doc = document(u"进货单"_s);
        doc.credit = false;
        // A number is set so that a save passing this point would write the number file, which
        // makes its absence below meaningful.
        doc.docNo = u"7"_s;
        doc.dateCaption = c.caption;
        doc.date = c.headerDate;
        doc.lines = {receiptLine(doc, code, u"1"_s, u"个"_s, u"10"_s)};
        // Cell 6 holds the date of a receipt line and is checked apart from the header date.
        SetLineCell(doc.lines[0], 6, c.lineDate);
        const CPurchaseSaveResult result = save(doc);
        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.report.RefusalText(), c.refusal);
        EXPECT_TRUE(m_questions.isEmpty());
        EXPECT_EQ(count(u"进货明细"_s), 0);
        EXPECT_EQ(count(u"出入库明细"_s), 0);
        EXPECT_EQ(count(u"收支明细表"_s), 1);
        EXPECT_FALSE(QFile::exists(m_context.appFolder + u"进货单单据编号.txt"_s));
    }
}

// Runs every TEST_P above once for each engine. Without this line none of them would run at all.
INSTANTIATE_TEST_SUITE_P(Engines, PurchaseSaverTest, allEngines(), EngineParamName());

} // namespace
