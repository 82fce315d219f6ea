/*
 * Exercises the return of document lines, whole or in part, and checks what it leaves in the
 * database. A test writes a product, a document header, its lines and its automatic movement rows
 * directly, calls ReturnLine with a scripted answer to its question, then reads back header,
 * ledger, journal, stock figures and log. The fixture starts the ledger at fixed balances and
 * addTable starts a product at fixed counts, so expectations are plain differences from those
 * numbers. The last tests add a failing statement, a second connection, threads and a killed
 * process.
 */
#include "DocumentFixture.h"

#include "documents/rules/Returns.h"
#include "inventory/rules/StockMovements.h"
#include "platform/text/GbkText.h"
#include "posting/CashLedger.h"
#include "posting/StockPosting.h"

#include <QFile>
#include <QThread>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The refusal expected when the line still exists but its quantity changed between the question
// and the write. A line that has vanished altogether gets 请重新选择! instead.
const QString kChangedElsewhere =
    u"这一行已在其他工作站上退货或修改，本次退货没有写入任何数据，请重新查询!"_s;

TEST(Returns, TextCarriesTheQuantityWithoutTrailingZeros)
{
    // 10 guards against stripping zeros that belong to the whole number, 2.5 and 0.125 against
    // losing decimals. A negative quantity keeps its sign in the text, which a receipt line booked
    // with a minus quantity relies on (退-4张桌子 further down).
    const struct
    {
        double quantity;
        QString text;
    } cases[] = {{2, u"退2张桌子"_s},         {2.5, u"退2.5张桌子"_s}, {10, u"退10张桌子"_s},
                 {0.125, u"退0.125张桌子"_s}, {-1, u"退-1张桌子"_s},   {0, u"退0张桌子"_s}};
    for (const auto& c : cases)
        EXPECT_EQ(ReturnText(c.quantity, u"张"_s, u"桌子"_s), c.text) << c.quantity;
}

TEST(Returns, RemarkGetsACommaAndIsCutTo50BytesOnACharacterBoundary)
{
    const QString t = u"退3张桌子"_s; // 9 bytes
    const QString ascii48(48, u'a');
    const QString ascii47(47, u'a');
    const struct
    {
        QString remark;
        QString result;
    } cases[] = {
        {QString(), t},
        {u"旧单"_s, u"旧单,"_s + t},
        {ascii48, ascii48 + u",退"_s.left(1)}, // 48 + "," = 49: "退" needs two more bytes
        {ascii47, ascii47 + u",退"_s},         // exactly 50
    };
    for (const auto& c : cases) {
        const QString remark = RemarkWithReturn(c.remark, t);
        EXPECT_EQ(remark, c.result) << c.remark.toStdString();
        // The limit counts GBK bytes, not characters: 47 letters, the comma and 退 are 49
        // characters but 47 + 1 + 2 = 50 bytes, so a check on the string's size would let too much
        // through.
        EXPECT_LE(text::gbkLength(remark), 50);
    }
}

TEST(Returns, SwitchesAreOnWithoutAFileAndOffForAMissingOrZeroLine)
{
    TestFolder folder;
    const QString path = folder.file(u"销售配置.txt"_s);
    // The third line decides stock and the fourth movementRow; the first two have no say in
    // either. So 0, 0, 1 gives stock on and, for want of a fourth line, the row off. A 2 counts as
    // on while 0.5 counts as off. An empty file is not the same as no file: it turns both off.
    const struct
    {
        std::optional<QStringList> lines; // none: no file
        bool stock;
        bool movementRow;
    } cases[] = {
        {std::nullopt, true, true},
        {QStringList{u"1"_s, u"1"_s, u"1"_s, u"1"_s}, true, true},
        {QStringList{u"1"_s, u"1"_s, u"0"_s, u"1"_s}, false, true},
        {QStringList{u"0"_s, u"0"_s, u"1"_s}, true, false},
        {QStringList{u"1"_s}, false, false},
        {QStringList{}, false, false},
        {QStringList{u"1"_s, u"1"_s, u"2"_s, u"0.5"_s}, true, false},
    };
    for (const auto& c : cases) {
        // Clears what the case before wrote, so a case without lines reads a missing file wherever
        // it stands in the list.
        QFile::remove(path);
        if (c.lines) {
            ASSERT_TRUE(text::writeLines(path, *c.lines));
        }
        const CReturnSwitches switches = ReadReturnSwitches(path);
        const std::string trace = c.lines ? c.lines->join(u'|').toStdString() : "no file";
        EXPECT_EQ(switches.stock, c.stock) << trace;
        EXPECT_EQ(switches.movementRow, c.movementRow) << trace;
    }
}

// Fixture for returns on a real database. The builders write only the rows they are asked for: a
// header's amounts are not computed from its lines, and adding a line moves no stock and writes no
// movement row. Each test therefore states the whole starting position itself, and may leave parts
// of it out on purpose.
class ReturnsTest : public DocumentFixture
{
protected:
    // The early return here ends only SetUp, not the test, which is why each database test asks
    // ready() again before it touches the connection.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        if (!ready())
            return;
        // Must come before resetLedger, whose statements pick the balance row by this number. With
        // m_balanceRow still 0 the DELETE would take the balance row along with the journal rows,
        // and the UPDATE would find nothing to set.
        m_balanceRow = EnsureLedgerBalanceRow(conn(), m_context.now);
        resetLedger();
    }

    // Brings the ledger back to cash 500, claims 300 and debts −200 with no journal rows. A return
    // changes the balance row in place, so a loop that checks absolute balances has to call this
    // at the start of each case, or the amounts of earlier cases add up.
    void resetLedger()
    {
        conn().execute(u"DELETE FROM 收支明细表 WHERE 序号<>%1"_s.arg(m_balanceRow));
        // The name 初始化 is set so that tests can show a return leaves the balance row's name alone.
        // The payment method starts as 现金, so a credit return has to change it visibly to 赊帐.
        conn().execute(u"UPDATE 收支明细表 SET 现金=500, 债权=300, 债务=-200, 收=0, 支=0, "
                       "收支名称='初始化', 支付方式='现金' WHERE 序号=%1"_s.arg(m_balanceRow));
    }

    // Each call adds a new product, so cases in a loop do not see each other's stock. The figures
    // agree with one another: 10 in the warehouse + 2 in the shop = 12 in all, and 20 in − 8 out =
    // 12.
    qint64 addTable()
    {
        return addProduct(conn(), {{u"产品名称"_s, u"桌子"_s},
                                   {u"单位"_s, u"张"_s},
                                   {u"仓库数"_s, 10.0},
                                   {u"门店数"_s, 2.0},
                                   {u"库存数"_s, 12.0},
                                   {u"入库数"_s, 20.0},
                                   {u"出库数"_s, 8.0}});
    }
    double figure(qint64 product, const QString& column)
    {
        return valueOf(u"产品"_s, column, u"产品编码=%1"_s.arg(product)).toDouble();
    }
    // 仓库数, 门店数, 库存数, 入库数, 出库数 moved since addTable.
    std::array<double, 5> stockMoves(qint64 product)
    {
        // Repeats the starting figures of addTable as literals, so the two must be changed
        // together. The result is compared with exact equality, which holds because the quantities
        // used are whole numbers or 2.5, all exact in binary; a quantity such as 0.1 could fail
        // here.
        return {figure(product, u"仓库数"_s) - 10, figure(product, u"门店数"_s) - 2,
                figure(product, u"库存数"_s) - 12, figure(product, u"入库数"_s) - 20,
                figure(product, u"出库数"_s) - 8};
    }

    // 进价 is fixed at 10, so the profit a returned unit takes with it is its price − 10. Tests that
    // need another purchase price call addSaleLine themselves.
    qint64 addSoldLine(qint64 sale, qint64 product, double quantity, double price,
                       const QString& settled, const QString& warehouse = u"001"_s)
    {
        return addSaleLine(sale, quantity, price, settled,
                           {{u"产品编码"_s, product},
                            {u"产品"_s, u"桌子"_s},
                            {u"单位"_s, u"张"_s},
                            {u"进价"_s, 10.0},
                            {u"仓库代号"_s, warehouse}});
    }

    // The caller states what is due and paid; neither is checked against the lines added later. A
    // test that wants a consistent receipt has to add lines that make up the sum, such as 5 × 10
    // and 3 × 10 for 80.
    qint64 addReceipt(double due, double paid)
    {
        return addRow(conn(), u"进货单"_s, u"进货单编码"_s,
                      {{u"进货日期"_s, u"2024-3-2"_s},
                       {u"应付金额"_s, due},
                       {u"已付金额"_s, paid},
                       {u"供应商"_s, u"林场"_s},
                       {u"仓库代号"_s, u"001"_s}});
    }
    // Only the line is written. A receipt whose goods should count as booked in also needs
    // addAutoRow with 入库, while the product's counts are taken as they stand after addTable.
    qint64 addReceiptLine(qint64 receipt, qint64 product, double quantity, double price,
                          const QString& settled)
    {
        return addRow(conn(), u"进货明细"_s, u"序号"_s,
                      {{u"进货单编码"_s, receipt},
                       {u"产品编码"_s, product},
                       {u"产品"_s, u"桌子"_s},
                       {u"单位"_s, u"张"_s},
                       {u"日期"_s, u"2024-3-2"_s},
                       {u"数量"_s, quantity},
                       {u"单价"_s, price},
                       {u"结帐情况"_s, settled},
                       {u"仓库代号"_s, u"001"_s}});
    }

    // The automatic row a document's save wrote for a line of the product.
    void addAutoRow(qint64 document, qint64 product, double quantity, const QString& direction,
                    const QString& warehouse = u"001"_s)
    {
        // The row knows its document and its product but not the line it was written for. Two
        // lines of one product therefore leave rows that differ at most in quantity and place, and
        // the return has to choose among them.
        CStockJournalRow row;
        row.productCode = product;
        row.name = u"桌子"_s;
        row.warehouseCode = warehouse;
        row.documentKey = QString::number(document);
        row.quantity = quantity;
        row.direction = direction;
        row.date = u"2024-3-2"_s;
        AppendStockJournalRow(conn(), row);
    }
    // Lists the rows in the order they were written, looking only at those with slip number 0. The
    // direction is not part of the filter, so a sale and a receipt with the same key would be
    // mixed here; the test on equal keys runs its own query for that reason.
    QVector<double> autoRows(qint64 document, qint64 product)
    {
        db::Recordset rs(conn(),
                         u"SELECT 数量 FROM 出入库明细 WHERE 出入库单编码=0 AND 单据编号='%1' AND "
                         "产品编码=%2 ORDER BY 序号"_s.arg(document)
                             .arg(product));
        QVector<double> quantities;
        for (; !rs.isEOF(); rs.moveNext())
            quantities.append(rs.value(0).toDouble());
        return quantities;
    }

    // The file name is joined straight onto appFolder, which must therefore end in a separator. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void writeOption(const QString& file, const QStringList& lines)
    {
        ASSERT_TRUE(text::writeLines(m_context.appFolder + file, lines));
    }

    // Returns a whole line. The document key is passed as 0: for sales, receipts and slips the
    // document is found through the line. The questions are cleared first, so m_questions
    // afterwards holds what this one call asked, and answer false plays the operator's No.
    CReturnResult takeBack(CDocumentMode mode, qint64 line, bool answer = true)
    {
        m_questions.clear();
        return ReturnLine(m_context, {mode, 0, line, false, std::nullopt}, [&](const QString& q) {
            m_questions.append(q);
            return answer;
        });
    }
    // Returns part of a line, in sales mode only. The quantity is the text as typed into the
    // amount box, not a number, and nullopt stands for a box that was cancelled.
    CReturnResult takeBackPart(qint64 line, const std::optional<QString>& quantity)
    {
        m_questions.clear();
        return ReturnLine(m_context, {CDocumentMode::Sales, 0, line, true, quantity},
                          [&](const QString& q) {
                              m_questions.append(q);
                              return true;
                          });
    }

    // A cash sale of one line, 5 at 10, paid in full, with its automatic row.
    struct CCashSale
    {
        qint64 product;
        qint64 sale;
        qint64 line;
    };
    // The header says 100 while the line comes to 50. The return takes the header as given and
    // subtracts from it, so the other 50 stands for goods this test does not list.
    CCashSale addCashSale()
    {
        const qint64 product = addTable();
        const qint64 sale = addSale(u"2024-3-2"_s, 100, 100);
        const qint64 line = addSoldLine(sale, product, 5, 10, u"现金"_s);
        addAutoRow(sale, product, 5, u"出库"_s);
        return {product, sale, line};
    }
    // That sale as it was before a return that wrote nothing.
    void expectUntouched(const CCashSale& s)
    {
        // Looks at one figure in each place a return writes: line, header, journal, balance row,
        // product and automatic row. It relies on the ledger as SetUp left it, so it fits only
        // tests in which no other return went through. The log is left to the caller, because a
        // cancelled amount box does write a log row.
        EXPECT_DOUBLE_EQ(valueOf(u"销货明细"_s, u"数量"_s, u"序号=%1"_s.arg(s.line)).toDouble(), 5);
        EXPECT_DOUBLE_EQ(header(u"销货单"_s, u"应收金额"_s, s.sale).toDouble(), 100);
        EXPECT_TRUE(header(u"销货单"_s, u"退货情况"_s, s.sale).isNull());
        EXPECT_EQ(journalRows(), 0);
        EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 500);
        EXPECT_EQ(stockMoves(s.product), (std::array<double, 5>{}));
        EXPECT_EQ(autoRows(s.sale, s.product), QVector<double>{5});
    }

    QVariant balance(const QString& column)
    {
        return valueOf(u"收支明细表"_s, column, u"序号=%1"_s.arg(m_balanceRow));
    }
    // Reads from the newest journal row, the balance row excluded. Where there may be none,
    // callers check journalRows() first, so that a missing row is reported as such and not as a
    // wrong amount.
    QVariant journal(const QString& column)
    {
        return scalar(
            u"SELECT %1 FROM 收支明细表 WHERE 序号<>%2 ORDER BY 序号 DESC"_s.arg(column).arg(
                m_balanceRow));
    }
    // The balance row lives in the same table and is taken off the count.
    int journalRows() { return count(u"收支明细表"_s) - 1; }
    // Any table other than 销货单 is looked up by the receipt's key, so the helper serves these two
    // headers and no others.
    QVariant header(const QString& table, const QString& column, qint64 key)
    {
        const QString keyColumn = table == u"销货单"_s ? u"销货单编码"_s : u"进货单编码"_s;
        return valueOf(table, column, u"%1=%2"_s.arg(keyColumn).arg(key));
    }
    // One text per log row, in the order written: module/action/operator. The whole log is read,
    // so a test comparing the full list must start from an empty log or count the rows of its
    // earlier steps.
    QStringList logRows()
    {
        db::Recordset rs(conn(),
                         u"SELECT 操作模块, 操作内容, 操作员 FROM 操作记录 ORDER BY 序号"_s);
        QStringList rows;
        for (; !rs.isEOF(); rs.moveNext())
            rows << rs.text(0) + u'/' + rs.text(1) + u'/' + rs.text(2);
        return rows;
    }

    // The product's movement rows, 入库 in and 出库 out.
    double movementSum(qint64 product)
    {
        // With no rows for the product SUM gives NULL, which reads as 0. The absolute value need
        // not match the product's counts, since addTable writes counts without movement rows; what
        // tests compare is the change across a return.
        return scalar(
                   u"SELECT SUM(CASE WHEN 出入库='入库' THEN 数量 ELSE -数量 END) FROM 出入库明细 "
                   "WHERE 产品编码=%1"_s.arg(product))
            .toDouble();
    }

    qint64 m_balanceRow = 0;
    // The questions put to the operator during the latest call. An empty list after a refusal
    // shows that the refusal came before the question.
    QStringList m_questions;
};

TEST_P(ReturnsTest, SaleLineTakenBackWithItsAmountsStockMovementAndLedger)
{
    if (!ready())
        return;
    // The line comes to 37.04, so cash goes 500 − 37.04 = 462.96, or on credit claims go 300 −
    // 37.04 = 262.96. The journal row fills only one of the two columns, and not in the same
    // sense: 现金 carries the new balance, 462.96, but 债权 the amount itself, 37.04.
    const struct
    {
        QString settled;
        double paid;
        double paidAfter;
        double cash;
        double claims;
        QString method;
        QVariant journalCash;
        QVariant journalClaims;
    } cases[] = {
        {u"现金"_s, 100, 62.96, 462.96, 300, u"现金"_s, 462.96, QVariant()},
        // A credit sale with nothing paid keeps 已收 0; the journal row shows the amount.
        {u"赊帐"_s, 0, 0, 500, 262.96, u"赊帐"_s, QVariant(), 37.04},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settled.toStdString());
        resetLedger();
        // The log is compared as a complete list at the end of the case, so the row from the case
        // before must go.
        conn().execute(u"DELETE FROM 操作记录"_s);
        const qint64 product = addTable();
        // A void header in front and a neighbour behind: only the line's own sale changes.
        const qint64 voided = addSale(u"2024-3-1"_s, 100, c.paid, {{u"备注"_s, u"无效"_s}});
        const qint64 sale =
            addSale(u"2024-3-2"_s, 100, c.paid, {{u"利润"_s, 50.0}, {u"备注"_s, u"旧单"_s}});
        const qint64 neighbour = addSale(u"2024-3-3"_s, 100, c.paid);
        addSoldLine(voided, product, 3, 12.347, c.settled);
        const qint64 line = addSoldLine(sale, product, 3, 12.347, c.settled);
        // A second line on the same sale shows that the delete goes by the line's own number, not
        // by document and product, which both lines share.
        const qint64 kept = addSoldLine(sale, product, 1, 5, c.settled);
        // Two equal rows for the same document and product: the return may remove one of them
        // only, though both match.
        addAutoRow(sale, product, 3, u"出库"_s);
        addAutoRow(sale, product, 3, u"出库"_s);

        const CReturnResult result = takeBack(CDocumentMode::Sales, line);
        ASSERT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
        EXPECT_TRUE(result.report.IsEmpty());
        EXPECT_TRUE(result.refreshDocuments);
        EXPECT_TRUE(result.refreshLines);
        EXPECT_FALSE(result.quantityCell);
        EXPECT_EQ(m_questions, QStringList{u"确实要退3张桌子吗？"_s});

        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 销货明细 WHERE 序号=%1"_s.arg(line)).toInt(), 0);
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 销货明细 WHERE 序号=%1"_s.arg(kept)).toInt(), 1);
        // A = "%8.2f" of 3 × 12.347 = 37.04; 利润 50 − (12.347 − 10) × 3 = 42.959.
        EXPECT_NEAR(header(u"销货单"_s, u"应收金额"_s, sale).toDouble(), 62.96, 1e-9);
        EXPECT_NEAR(header(u"销货单"_s, u"已收金额"_s, sale).toDouble(), c.paidAfter, 1e-9);
        EXPECT_NEAR(header(u"销货单"_s, u"利润"_s, sale).toDouble(), 42.96, 1e-9);
        EXPECT_EQ(header(u"销货单"_s, u"退货情况"_s, sale).toString(), u"退货"_s);
        EXPECT_EQ(header(u"销货单"_s, u"备注"_s, sale).toString(), u"旧单,退3张桌子"_s);
        // Both other sales have the same amounts as the one returned from, and the void one also a
        // line of the same product and quantity. An update aimed at the wrong header would show
        // here.
        for (const qint64 other : {voided, neighbour}) {
            EXPECT_DOUBLE_EQ(header(u"销货单"_s, u"应收金额"_s, other).toDouble(), 100);
            EXPECT_TRUE(header(u"销货单"_s, u"退货情况"_s, other).isNull());
        }

        EXPECT_EQ(balance(u"收支类别"_s).toString(), u"合计项"_s);
        EXPECT_EQ(balance(u"收支名称"_s).toString(), u"初始化"_s);
        EXPECT_NEAR(balance(u"支"_s).toDouble(), 37.04, 1e-9);
        EXPECT_DOUBLE_EQ(balance(u"收"_s).toDouble(), 0);
        EXPECT_EQ(balance(u"支付方式"_s).toString(), c.method);
        EXPECT_NEAR(balance(u"现金"_s).toDouble(), c.cash, 1e-9);
        EXPECT_NEAR(balance(u"债权"_s).toDouble(), c.claims, 1e-9);
        EXPECT_DOUBLE_EQ(balance(u"债务"_s).toDouble(), -200);
        ASSERT_EQ(journalRows(), 1);
        EXPECT_EQ(journal(u"日期"_s).toDateTime(), m_context.now);
        EXPECT_EQ(journal(u"收支名称"_s).toString(), u"退货"_s);
        EXPECT_EQ(journal(u"收支类别"_s).toString(), u"退货"_s);
        EXPECT_NEAR(journal(u"支"_s).toDouble(), 37.04, 1e-9);
        EXPECT_DOUBLE_EQ(journal(u"收"_s).toDouble(), 0);
        // A NULL would also read as 0 in the line above, so the stored zero is checked apart. The
        // same holds for 现金 and 债权 below, where the unused column must be NULL and not 0.
        EXPECT_FALSE(journal(u"收"_s).isNull());
        EXPECT_EQ(journal(u"支付方式"_s).toString(), c.method);
        EXPECT_EQ(journal(u"现金"_s).isNull(), c.journalCash.isNull());
        EXPECT_NEAR(journal(u"现金"_s).toDouble(), c.journalCash.toDouble(), 1e-9);
        EXPECT_EQ(journal(u"债权"_s).isNull(), c.journalClaims.isNull());
        EXPECT_NEAR(journal(u"债权"_s).toDouble(), c.journalClaims.toDouble(), 1e-9);

        // No option file: the goods go back into 仓库数 and the first automatic row goes.
        EXPECT_EQ(stockMoves(product), (std::array<double, 5>{3, 0, 3, 0, -3}));
        EXPECT_EQ(autoRows(sale, product), QVector<double>{3});
        EXPECT_EQ(logRows(), QStringList{u"销售单查询/退货/张三"_s});
    }
}

TEST_P(ReturnsTest, ReceiptLineTakenBack)
{
    if (!ready())
        return;
    // For a receipt the question first warns that the record will be deleted and points to booking
    // a negative receipt as the way to keep it. Only the last sentence is the one the other
    // documents ask.
    const QString question =
        u"    如果需要保留进货记录，请选择进货，\r\n然后将数量填写成负数作为退货处理！\r\n"
        u"否则将删除进货记录！\r\n\r\n\r\n确实要退5张桌子吗？"_s;
    const struct
    {
        QString settled;
        double paidAfter;
        double income; // 收 of the balance row: the cash refunded, or on credit the line amount
        double cash;
        double debts; // 债务 is held negative: the payable cancelled moves it up
        QString method;
        // Number of journal rows expected. A receipt returned on credit writes none and shows only
        // in the balance row, unlike a credit sale, which does get a journal row. On credit the
        // debts move −200 + 50 = −150 and the 30 already paid stays paid.
        int journal;
    } cases[] = {
        // Paid 30 of 80; the line of 50 refunds no more than the 30 paid, and the other 20
        // comes off what the receipt still owes (50 open before, 30 after).
        {u"现金"_s, 0, 30, 530, -180, u"现金"_s, 1},
        {u"赊帐"_s, 30, 50, 500, -150, u"赊帐"_s, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settled.toStdString());
        resetLedger();
        const qint64 product = addTable();
        const qint64 receipt = addReceipt(80, 30);
        const qint64 line = addReceiptLine(receipt, product, 5, 10, c.settled);
        // This line of 30 makes the header's 80 add up with the returned 50, and must survive the
        // return.
        addReceiptLine(receipt, product, 3, 10, c.settled);
        addAutoRow(receipt, product, 5, u"入库"_s);

        const CReturnResult result = takeBack(CDocumentMode::Receipt, line);
        ASSERT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
        EXPECT_EQ(m_questions, QStringList{question});
        EXPECT_EQ(valueOf(u"进货明细"_s, u"COUNT(*)"_s, u"进货单编码=%1"_s.arg(receipt)).toInt(),
                  1);
        EXPECT_DOUBLE_EQ(header(u"进货单"_s, u"应付金额"_s, receipt).toDouble(), 30);
        EXPECT_DOUBLE_EQ(header(u"进货单"_s, u"已付金额"_s, receipt).toDouble(), c.paidAfter);
        EXPECT_EQ(header(u"进货单"_s, u"退货情况"_s, receipt).toString(), u"退货"_s);
        EXPECT_EQ(header(u"进货单"_s, u"备注"_s, receipt).toString(), u"退5张桌子"_s);

        EXPECT_DOUBLE_EQ(balance(u"收"_s).toDouble(), c.income);
        EXPECT_DOUBLE_EQ(balance(u"支"_s).toDouble(), 0);
        EXPECT_EQ(balance(u"支付方式"_s).toString(), c.method);
        EXPECT_EQ(balance(u"收支名称"_s).toString(), u"初始化"_s);
        EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), c.cash);
        EXPECT_DOUBLE_EQ(balance(u"债务"_s).toDouble(), c.debts);
        EXPECT_DOUBLE_EQ(balance(u"债权"_s).toDouble(), 300);
        ASSERT_EQ(journalRows(), c.journal);
        if (c.journal) {
            // The journal name carries the return's text after 退货, where a sale's journal row says
            // just 退货.
            EXPECT_EQ(journal(u"收支名称"_s).toString(), u"退货:退5张桌子"_s);
            EXPECT_EQ(journal(u"收支类别"_s).toString(), u"退货"_s);
            EXPECT_DOUBLE_EQ(journal(u"收"_s).toDouble(), 30);
            EXPECT_DOUBLE_EQ(journal(u"支"_s).toDouble(), 0);
            EXPECT_DOUBLE_EQ(journal(u"现金"_s).toDouble(), 530);
            EXPECT_EQ(journal(u"支付方式"_s).toString(), u"现金"_s);
        }
        // Goods received go out again: the warehouse and the total fall by 5, and the counter of
        // goods taken in is wound back by 5 while 出库数 is left alone.
        EXPECT_EQ(stockMoves(product), (std::array<double, 5>{-5, 0, -5, -5, 0}));
        EXPECT_TRUE(autoRows(receipt, product).isEmpty());
        EXPECT_EQ(logRows().last(), u"进货单查询/退货/张三"_s);
    }
}

// Sales and goods receipts number their documents each on their own: a sale and a receipt of
// the same key and product each take back their own automatic row, whichever was written first.
TEST_P(ReturnsTest, SaleAndReceiptOfTheSameKeyTakeBackTheirOwnMovementRow)
{
    if (!ready())
        return;
    struct Case
    {
        CDocumentMode mode;
        bool partial;
        bool receiptRowFirst;
        QStringList rowsAfter; // 出入库 and 数量 of the key's rows of the product
    } cases[] = {
        {CDocumentMode::Sales, false, true, {u"入库5"_s}},
        {CDocumentMode::Sales, true, true, {u"入库5"_s, u"出库3"_s}},
        {CDocumentMode::Receipt, false, false, {u"出库5"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode) * 2 + c.partial);
        const qint64 product = addTable();
        const qint64 sale = addSale(u"2024-3-2"_s, 50, 50);
        const qint64 receipt = addReceipt(50, 50);
        // The test rests on both tables handing out the same next number. It holds as long as
        // every round adds exactly one sale and one receipt, so an extra header in either would
        // stop the test here.
        ASSERT_EQ(sale, receipt);
        const qint64 saleLine = addSoldLine(sale, product, 5, 10, u"现金"_s);
        const qint64 receiptLine = addReceiptLine(receipt, product, 5, 10, u"现金"_s);
        // The row of the other document is written first in each case, so a search by key and
        // product alone would hit the wrong one. Since the keys are equal, the sale's key serves
        // for both rows.
        for (const bool receiptRow : {c.receiptRowFirst, !c.receiptRowFirst})
            addAutoRow(sale, product, 5, receiptRow ? u"入库"_s : u"出库"_s);

        const qint64 line = c.mode == CDocumentMode::Sales ? saleLine : receiptLine;
        const CReturnResult result =
            c.partial ? takeBackPart(line, u"2"_s) : takeBack(c.mode, line);
        ASSERT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
        QStringList rows;
        // Direction and quantity are read together here. For the partial sale the receipt's 入库5
        // must be untouched and the sale's own row shortened from 5 to 3.
        db::Recordset rs(conn(), u"SELECT 出入库, 数量 FROM 出入库明细 WHERE 出入库单编码=0 AND "
                                 "单据编号='%1' AND 产品编码=%2 ORDER BY 序号"_s.arg(sale)
                                     .arg(product));
        for (; !rs.isEOF(); rs.moveNext())
            rows << rs.value(0).toString() + QString::number(rs.value(1).toDouble());
        EXPECT_EQ(rows, c.rowsAfter);
    }
}

// A product no longer in 产品 and a sale without its automatic row: those steps change nothing
// and the return goes on.
TEST_P(ReturnsTest, MissingProductOrMovementRowDoesNotStopTheReturn)
{
    if (!ready())
        return;
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 100);
    // Product 999 does not exist, as this test adds none, and no automatic row is written either.
    // The money side must still run in full: 100 − 2 × 10 = 80 due and 500 − 20 = 480 in cash. The
    // final count shows that no product row is created on the way.
    const qint64 line = addSoldLine(sale, 999, 2, 10, u"现金"_s);
    ASSERT_TRUE(takeBack(CDocumentMode::Sales, line).done);
    EXPECT_EQ(count(u"销货明细"_s), 0);
    EXPECT_DOUBLE_EQ(header(u"销货单"_s, u"应收金额"_s, sale).toDouble(), 80);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 480);
    EXPECT_EQ(count(u"产品"_s), 0);
}

// What the option files and the line decide about the stock and the automatic row.
TEST_P(ReturnsTest, OptionFilesShopLinesAndNegativePricesDecideTheStockStep)
{
    if (!ready())
        return;
    // The two switches are independent, so a case can keep the stock still while the automatic row
    // goes, or the reverse. A list of three lines has no fourth, which turns the row's switch off;
    // no file at all leaves both on.
    const struct
    {
        CDocumentMode mode;
        std::optional<QStringList> option; // none: no file
        double price;
        QString warehouse;
        bool stockMoves;
        bool rowGoes;
    } cases[] = {
        {CDocumentMode::Sales, QStringList{u"1"_s, u"0"_s, u"0"_s, u"1"_s}, 10, u"001"_s, false,
         true},
        {CDocumentMode::Sales, QStringList{u"1"_s, u"0"_s, u"1"_s}, 10, u"001"_s, true, false},
        // A sale from the shop puts its goods back into 门店数 (ShopLinesGoBackToTheShop).
        {CDocumentMode::Sales, std::nullopt, 10, u"002"_s, true, true},
        {CDocumentMode::Receipt, QStringList{u"1"_s, u"1"_s, u"0"_s, u"0"_s}, 10, u"001"_s, false,
         false},
        {CDocumentMode::Receipt, QStringList{u"1"_s, u"1"_s, u"1"_s, u"1"_s}, 10, u"001"_s, true,
         true},
        // A receipt line priced below 0 never took goods in.
        {CDocumentMode::Receipt, std::nullopt, -10, u"001"_s, false, true},
    };
    for (const auto& c : cases) {
        const bool sale = c.mode == CDocumentMode::Sales;
        const QString file = sale ? u"销售配置.txt"_s : u"进货配置.txt"_s;
        SCOPED_TRACE(
            (file + (c.option ? c.option->join(u'|') : u"none"_s) + c.warehouse).toStdString());
        // Both files go, not only the one this case may write, so each case starts with neither
        // option file in place.
        QFile::remove(m_context.appFolder + u"销售配置.txt"_s);
        QFile::remove(m_context.appFolder + u"进货配置.txt"_s);
        if (c.option) {
            writeOption(file, *c.option);
        }
        const qint64 product = addTable();
        const qint64 document = sale ? addSale(u"2024-3-2"_s, 100, 0) : addReceipt(100, 0);
        const qint64 line = sale
                                ? addSoldLine(document, product, 4, c.price, u"赊帐"_s, c.warehouse)
                                : addReceiptLine(document, product, 4, c.price, u"赊帐"_s);
        addAutoRow(document, product, 4, sale ? u"出库"_s : u"入库"_s, c.warehouse);

        ASSERT_TRUE(takeBack(c.mode, line).done);
        // Either all 4 units move or none. A sale returned adds to the stock and lowers 出库数; a
        // receipt returned takes from the stock and lowers 入库数. With q at 0 the entries become −0,
        // which compares equal to 0.
        const double q = c.stockMoves ? 4 : 0;
        EXPECT_EQ(stockMoves(product), sale ? (std::array<double, 5>{q, 0, q, 0, -q})
                                            : (std::array<double, 5>{-q, 0, -q, -q, 0}));
        EXPECT_EQ(autoRows(document, product).isEmpty(), c.rowGoes);
    }
}

// A line kept in the shop goes back to the shop: 门店数 moves, 仓库数 and the counters 入库数 and
// 出库数 (which count the warehouses only) stay, and 库存数 stays their sum. A line bought and sold
// at once moved no stock and moves none back. The automatic row goes or shrinks as ever, so the
// shop's movement rows still add up to its count.
TEST_P(ReturnsTest, ShopLinesGoBackToTheShop)
{
    if (!ready())
        return;
    // In the shop a receipt line priced below 0 still takes its 4 units back out of 门店数, whereas
    // the warehouse line with such a price in the test above moves nothing. A partial return of 1
    // out of 4 brings 1 back and leaves 3 in the automatic row.
    const struct
    {
        const char* name;
        CDocumentMode mode;
        bool partial;
        QString store;               // 存放地
        QString warehouse;           // 仓库代号
        std::array<double, 5> moves; // 仓库数, 门店数, 库存数, 入库数, 出库数
        QVector<double> rowsAfter;   // the document's automatic rows of the product
        double price = 10;           // below 0 the save wrote no automatic row
    } cases[] = {
        {"receipt into the shop",
         CDocumentMode::Receipt,
         false,
         u"门店"_s,
         u"000"_s,
         {0, -4, -4, 0, 0},
         {}},
        {"receipt into the shop priced below 0",
         CDocumentMode::Receipt,
         false,
         u"门店"_s,
         u"000"_s,
         {0, -4, -4, 0, 0},
         {},
         -10},
        {"receipt into a warehouse",
         CDocumentMode::Receipt,
         false,
         u"仓库一"_s,
         u"001"_s,
         {-4, 0, -4, -4, 0},
         {}},
        {"receipt bought and sold at once",
         CDocumentMode::Receipt,
         false,
         u"现进现卖"_s,
         u"000"_s,
         {0, 0, 0, 0, 0},
         {}},
        {"sale from the shop",
         CDocumentMode::Sales,
         false,
         u"门店"_s,
         u"000"_s,
         {0, 4, 4, 0, 0},
         {}},
        {"part of a sale from the shop",
         CDocumentMode::Sales,
         true,
         u"门店"_s,
         u"000"_s,
         {0, 1, 1, 0, 0},
         {3}},
        {"sale from a warehouse, no store word",
         CDocumentMode::Sales,
         false,
         QString(),
         u"001"_s,
         {4, 0, 4, 0, -4},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool sale = c.mode == CDocumentMode::Sales;
        const qint64 product = addTable();
        const qint64 document = sale ? addSale(u"2024-3-2"_s, 40, 0) : addReceipt(40, 0);
        const qint64 line = sale
                                ? addSoldLine(document, product, 4, c.price, u"赊帐"_s, c.warehouse)
                                : addReceiptLine(document, product, 4, c.price, u"赊帐"_s);
        // The builders do not set 存放地, so it is written afterwards together with the warehouse
        // code. An empty store becomes NULL, which is the case of a line with no store word: it is
        // treated as a warehouse line.
        conn().execute(u"UPDATE %1 SET 存放地=?, 仓库代号=? WHERE 序号=?"_s.arg(
                           sale ? u"销货明细"_s : u"进货明细"_s),
                       {c.store.isEmpty() ? QVariant() : QVariant(c.store), c.warehouse, line});
        if (c.price >= 0)
            addAutoRow(document, product, 4, sale ? u"出库"_s : u"入库"_s, c.warehouse);

        const CReturnResult result =
            c.partial ? takeBackPart(line, u"1"_s) : takeBack(c.mode, line);
        ASSERT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
        EXPECT_EQ(stockMoves(product), c.moves);
        // Total stock is stored in its own column, not computed on reading, so it can drift from
        // its parts. This check holds for every case, including the one where nothing moves.
        EXPECT_DOUBLE_EQ(figure(product, u"库存数"_s),
                         figure(product, u"门店数"_s) + figure(product, u"仓库数"_s));
        EXPECT_EQ(autoRows(document, product), c.rowsAfter);
    }
}

// A count (盘点) folds a document's automatic row into the warehouses' count row. A return of
// that document after it moves the stock all the same, and then writes a row of its own for what
// it moved, in the line's store and for no document: the product's rows still add up to its
// counts. The shop's rows are not counted with the warehouses', so a line of the shop still
// finds its own row; a line priced below 0 never had one.
TEST_P(ReturnsTest, AReturnAfterACountWritesTheRowTheCountTookIn)
{
    if (!ready())
        return;
    // An empty ownRow means the return must write no movement row. The quantity in it is positive
    // and the direction tells the sign: a receipt line of −4 had taken goods out, so its return
    // reads 入库 4, while the remark keeps the minus as 退-4张桌子.
    const struct
    {
        const char* name;
        CDocumentMode mode;
        bool partial;
        QString store;
        QString warehouse;
        double price;
        QString ownRow; // 出入库|数量|理由|仓库名称|仓库代号|备注 of the return's own row
        QVector<double> autoRow; // the document's automatic row after the return
    } cases[] = {
        {"sale from a warehouse",
         CDocumentMode::Sales,
         false,
         u"仓库一"_s,
         u"001"_s,
         10,
         u"入库|4|退货|仓库一|001|退4张桌子"_s,
         {}},
        {"part of a sale from a warehouse",
         CDocumentMode::Sales,
         true,
         u"仓库一"_s,
         u"001"_s,
         10,
         u"入库|1|退部分货|仓库一|001|退1张桌子"_s,
         {}},
        {"receipt into a warehouse",
         CDocumentMode::Receipt,
         false,
         u"仓库二"_s,
         u"002"_s,
         10,
         u"出库|4|退货|仓库二|002|退4张桌子"_s,
         {}},
        {"receipt line of a negative quantity",
         CDocumentMode::Receipt,
         false,
         u"仓库一"_s,
         u"001"_s,
         10,
         u"入库|4|退货|仓库一|001|退-4张桌子"_s,
         {}},
        {"sale from the shop keeps its row through the count",
         CDocumentMode::Sales,
         false,
         u"门店"_s,
         u"000"_s,
         10,
         QString(),
         {}},
        {"part of a sale from the shop",
         CDocumentMode::Sales,
         true,
         u"门店"_s,
         u"000"_s,
         10,
         QString(),
         {3}},
        {"receipt line priced below 0",
         CDocumentMode::Receipt,
         false,
         u"仓库一"_s,
         u"001"_s,
         -10,
         QString(),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool sale = c.mode == CDocumentMode::Sales;
        // The quantity's sign hangs on the word negative in the case's name. Renaming that case,
        // or using the word in another name, changes what is set up.
        const bool negative = std::string(c.name).find("negative") != std::string::npos;
        const double quantity = negative ? -4 : 4;
        const qint64 product = addTable();
        const qint64 document = sale ? addSale(u"2024-3-2"_s, 40, 0) : addReceipt(40, 0);
        const qint64 line =
            sale ? addSoldLine(document, product, quantity, c.price, u"赊帐"_s, c.warehouse)
                 : addReceiptLine(document, product, quantity, c.price, u"赊帐"_s);
        conn().execute(u"UPDATE %1 SET 存放地=?, 仓库代号=?, 产品类别='桌类' WHERE 序号=?"_s.arg(
                           sale ? u"销货明细"_s : u"进货明细"_s),
                       {c.store, c.warehouse, line});
        // A receipt of −4 takes goods out, so its automatic row is an 出库 of 4, like a sale's; the
        // row's quantity stays positive.
        const QString direction = sale || negative ? u"出库"_s : u"入库"_s;
        if (c.price >= 0) {
            // Built by hand because addAutoRow sets no warehouse name, and here the row is to
            // carry the line's store as well as its code.
            CStockJournalRow row;
            row.productCode = product;
            row.name = u"桌子"_s;
            row.documentKey = QString::number(document);
            row.quantity = 4;
            row.direction = direction;
            row.warehouseName = c.store;
            row.warehouseCode = c.warehouse;
            row.date = u"2024-3-2"_s;
            AppendStockJournalRow(conn(), row);
        }
        // Counts 10, the same as the product's 仓库数, so the count itself leaves the figures as they
        // were and stockMoves still measures the return alone.
        TakeStock(m_context, {product, u"桌类"_s, u"桌子"_s, u"张"_s, u"001"_s, 10});
        // Both marks are taken after the count. Rows numbered above lastBefore can then only come
        // from the return, and the difference in the sum leaves out whatever the count changed.
        const double rowsBefore = movementSum(product);
        const qint64 lastBefore = scalar(u"SELECT MAX(序号) FROM 出入库明细"_s).toLongLong();

        const CReturnResult result =
            c.partial ? takeBackPart(line, u"1"_s) : takeBack(c.mode, line);
        ASSERT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
        db::Recordset rs(conn(),
                         u"SELECT 出入库, 数量, 理由, 仓库名称, 仓库代号, 备注, 单据编号, 日期 "
                         "FROM 出入库明细 WHERE 序号>%1"_s.arg(lastBefore));
        if (c.ownRow.isEmpty()) {
            EXPECT_TRUE(rs.isEOF());
        } else {
            ASSERT_FALSE(rs.isEOF());
            QStringList texts;
            for (int i = 0; i < 6; ++i)
                texts << rs.value(i).toString().trimmed();
            EXPECT_EQ(texts.join(u'|'), c.ownRow);
            // The row names no document, so it cannot be taken for the document's automatic row by
            // a later search on the document's key.
            EXPECT_TRUE(rs.value(6).toString().isEmpty());
            EXPECT_EQ(rs.value(7).toDate(), m_context.now.date());
        }
        EXPECT_EQ(autoRows(document, product), c.autoRow);
        // The rows moved as the stock did (a receipt below 0 moved neither).
        EXPECT_DOUBLE_EQ(movementSum(product) - rowsBefore, stockMoves(product)[2]);
    }
}

// A sale on credit with a part payment on it: a return cancels debt, not the money paid, so
// what stays open on the document is what the ledger's 债权 still holds for it.
TEST_P(ReturnsTest, AReturnOnCreditLowersTheDebtNotWhatWasPaid)
{
    if (!ready())
        return;
    // In part: 1000 − 2 × 100 = 800 due and claims 300 − 200 = 100. Whole: 1000 − 10 × 100 = 0 due
    // and claims 300 − 1000 = −700. The claims are allowed to go below zero, and in both cases the
    // 400 paid and the cash stay as they were.
    const struct
    {
        bool partial;
        double due;    // 应收金额 after
        double claims; // 债权 after: 300 before, the sale and the payment already in it
    } cases[] = {
        {true, 800, 100},
        {false, 0, -700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.partial);
        resetLedger();
        const qint64 product = addTable();
        const qint64 sale = addSale(u"2024-3-2"_s, 1000, 400);
        const qint64 line = addSoldLine(sale, product, 10, 100, u"赊帐"_s);
        addAutoRow(sale, product, 10, u"出库"_s);
        const CReturnResult result =
            c.partial ? takeBackPart(line, u"2"_s) : takeBack(CDocumentMode::Sales, line);
        ASSERT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
        EXPECT_DOUBLE_EQ(header(u"销货单"_s, u"应收金额"_s, sale).toDouble(), c.due);
        EXPECT_DOUBLE_EQ(header(u"销货单"_s, u"已收金额"_s, sale).toDouble(), 400);
        EXPECT_DOUBLE_EQ(balance(u"债权"_s).toDouble(), c.claims);
        EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 500);
    }
}

// A return that leaves nothing open on a credit sale paid in part: the sale reads paid in full,
// and its other credit line, paid by what came in, is 现金 too.
TEST_P(ReturnsTest, AReturnThatLeavesNothingOpenPaysTheOtherCreditLines)
{
    if (!ready())
        return;
    const qint64 product = addTable();
    const qint64 sale = addSale(u"2024-3-2"_s, 1000, 400);
    // Taking back 6 × 100 brings the due amount from 1000 down to 400, exactly what was paid.
    // Nothing is then open, so the kept line of 4 × 100 has to change from 赊帐 to 现金 although the
    // return was not aimed at it.
    const qint64 returned = addSoldLine(sale, product, 6, 100, u"赊帐"_s);
    const qint64 kept = addSoldLine(sale, product, 4, 100, u"赊帐"_s);
    ASSERT_TRUE(takeBack(CDocumentMode::Sales, returned).done);
    EXPECT_DOUBLE_EQ(header(u"销货单"_s, u"应收金额"_s, sale).toDouble(), 400);
    EXPECT_DOUBLE_EQ(header(u"销货单"_s, u"已收金额"_s, sale).toDouble(), 400);
    EXPECT_EQ(valueOf(u"销货明细"_s, u"结帐情况"_s, u"序号=%1"_s.arg(kept)).toString(), u"现金"_s);
}

TEST_P(ReturnsTest, PartOfASaleLineTakenBack)
{
    if (!ready())
        return;
    // The typed text may carry blanks, as in " 5 ", and still counts. cell is the text for the
    // quantity column afterwards, without trailing zeros: 5 − 2 gives 3, 5 − 2.5 gives 2.5, and a
    // line returned entirely this way gives 0 and is kept, unlike a whole return, which deletes
    // it.
    const struct
    {
        QString typed;
        double returned;
        QString text;
        QString cell;
        double dueAfter;
        double profitAfter;
    } cases[] = {
        // 2 of 5 at 10 with 进价 6: 利润 40 − 2 × (10 − 6).
        {u"2"_s, 2, u"退2张桌子"_s, u"3"_s, 80, 32},
        {u"2.5"_s, 2.5, u"退2.5张桌子"_s, u"2.5"_s, 75, 30},
        // All of it: the line stays with nothing left.
        {u" 5 "_s, 5, u"退5张桌子"_s, u"0"_s, 50, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        resetLedger();
        const qint64 product = addTable();
        const qint64 sale = addSale(u"2024-3-2"_s, 100, 100, {{u"利润"_s, 40.0}});
        // Written without addSoldLine because the purchase price has to be 6 here, which makes the
        // profit per unit 4: returning 5 takes 40 − 5 × 4 = 20.
        const qint64 line = addSaleLine(sale, 5, 10, u"现金"_s,
                                        {{u"产品编码"_s, product},
                                         {u"产品"_s, u"桌子"_s},
                                         {u"单位"_s, u"张"_s},
                                         {u"进价"_s, 6.0}});
        addAutoRow(sale, product, 5, u"出库"_s);
        addAutoRow(sale, product, 5, u"出库"_s);

        const CReturnResult result = takeBackPart(line, c.typed);
        ASSERT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
        EXPECT_EQ(m_questions, QStringList{u"确实要"_s + c.text + u"吗？"_s});
        EXPECT_TRUE(result.refreshDocuments);
        // A partial return asks for no reload of the lines; quantityCell hands back the new text
        // for the one cell that changed. A whole return does the reverse: it sets refreshLines and
        // leaves quantityCell empty.
        EXPECT_FALSE(result.refreshLines);
        EXPECT_EQ(result.quantityCell, c.cell);

        const double amount = 10 * c.returned;
        EXPECT_DOUBLE_EQ(valueOf(u"销货明细"_s, u"数量"_s, u"序号=%1"_s.arg(line)).toDouble(),
                         5 - c.returned);
        // The line's 金额 is what it keeps at its price.
        EXPECT_DOUBLE_EQ(valueOf(u"销货明细"_s, u"金额"_s, u"序号=%1"_s.arg(line)).toDouble(),
                         50 - amount);
        EXPECT_DOUBLE_EQ(header(u"销货单"_s, u"应收金额"_s, sale).toDouble(), c.dueAfter);
        EXPECT_DOUBLE_EQ(header(u"销货单"_s, u"已收金额"_s, sale).toDouble(), c.dueAfter);
        EXPECT_DOUBLE_EQ(header(u"销货单"_s, u"利润"_s, sale).toDouble(), c.profitAfter);
        EXPECT_EQ(header(u"销货单"_s, u"退货情况"_s, sale).toString(), u"退部分货"_s);
        EXPECT_EQ(header(u"销货单"_s, u"备注"_s, sale).toString(), c.text);

        // The balance row keeps its name; the journal row carries the return's kind.
        EXPECT_EQ(balance(u"收支名称"_s).toString(), u"初始化"_s);
        EXPECT_DOUBLE_EQ(balance(u"支"_s).toDouble(), amount);
        EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 500 - amount);
        ASSERT_EQ(journalRows(), 1);
        EXPECT_EQ(journal(u"收支名称"_s).toString(), u"退部分货"_s);
        EXPECT_EQ(journal(u"收支类别"_s).toString(), u"退部分货"_s);
        EXPECT_DOUBLE_EQ(journal(u"支"_s).toDouble(), amount);
        EXPECT_DOUBLE_EQ(journal(u"现金"_s).toDouble(), 500 - amount);

        EXPECT_EQ(stockMoves(product),
                  (std::array<double, 5>{c.returned, 0, c.returned, 0, -c.returned}));
        // The first automatic row is shortened and kept.
        EXPECT_EQ(autoRows(sale, product), (QVector<double>{5 - c.returned, 5}));
        EXPECT_EQ(logRows().last(), u"销售单查询/退部分货/张三"_s);
    }
}

TEST_P(ReturnsTest, CancelledAmountBoxWritesOnlyTheLogRow)
{
    if (!ready())
        return;
    const CCashSale sale = addCashSale();
    const CReturnResult result = takeBackPart(sale.line, std::nullopt);
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(result.report.IsEmpty());
    EXPECT_FALSE(result.refreshDocuments);
    EXPECT_FALSE(result.quantityCell);
    // The log row stays although nothing was returned. This differs from answering No to the
    // question, which leaves no log row at all.
    EXPECT_EQ(logRows(), QStringList{u"销售单查询/退部分货/张三"_s});
    expectUntouched(sale);
}

// Messages before anything is written: no line selected, the answer No, outsourced purchases,
// a line gone meanwhile.
TEST_P(ReturnsTest, NothingIsWrittenWithoutALineOrAYes)
{
    if (!ready())
        return;
    const CCashSale sale = addCashSale();
    const qint64 line = sale.line;
    // The wording depends on the document: a receipt speaks of 要退货的行 where sales and slips say
    // 要操作的行. Outsourced purchases are refused even with a line chosen. line + 100 is a number no
    // line has, the way a line deleted in the meantime looks.
    const struct
    {
        CDocumentMode mode;
        bool partial;
        qint64 line;
        QString message;
    } cases[] = {
        {CDocumentMode::Sales, false, 0, u"请选择要操作的行！"_s},
        {CDocumentMode::Sales, true, 0, u"请选择要操作的行！"_s},
        {CDocumentMode::Receipt, false, 0, u"请选择要退货的行！"_s},
        {CDocumentMode::StockSlip, false, 0, u"请选择要操作的行！"_s},
        {CDocumentMode::Outsourced, false, line,
         u"请选择外购，然后将数量填写成负数作为退货处理！"_s},
        {CDocumentMode::Sales, false, line + 100, u"请重新选择!"_s},
        {CDocumentMode::Sales, true, line + 100, u"请重新选择!"_s},
        // A sales line's 序号 is no slip line.
        {CDocumentMode::StockSlip, false, line, u"请重新选择!"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        m_questions.clear();
        // The callback would say yes, so what stops these cases is the refusal itself and not the
        // answer.
        const CReturnResult result =
            ReturnLine(m_context, {c.mode, 0, c.line, c.partial, u"2"_s}, [&](const QString& q) {
                m_questions.append(q);
                return true;
            });
        EXPECT_FALSE(result.done);
        EXPECT_EQ(result.report.Texts(), QStringList{c.message});
        EXPECT_FALSE(result.refreshDocuments || result.refreshLines);
        EXPECT_TRUE(m_questions.isEmpty());
    }

    // Here the line is good and the operator declines: the question is asked once, and neither the
    // document nor the log gets a row.
    EXPECT_FALSE(takeBack(CDocumentMode::Sales, line, false).done);
    EXPECT_EQ(m_questions.size(), 1);
    expectUntouched(sale);
    EXPECT_EQ(count(u"操作记录"_s), 0);
}

TEST_P(ReturnsTest, SlipLineRemovedWithItsStock)
{
    if (!ready())
        return;
    // An empty moves list means all five figures stay. For slips it is the first line of the
    // option file that switches the stock step, each direction having a file of its own. 内部调整 是
    // keeps a line out of the stock unless the reason marks it as a transfer between shop and
    // warehouse.
    const struct
    {
        QString direction;
        std::optional<QString> option; // line 1 of the direction's file; none: no file
        QString internal;
        QString reason;
        std::array<double, 5> moves; // 仓库数, 门店数, 库存数, 入库数, 出库数
        bool simpleEdition = false;
    } cases[] = {
        {u"入库"_s, std::nullopt, u"否"_s, QString(), {-4, 0, -4, -4, 0}},
        {u"出库"_s, std::nullopt, u"否"_s, QString(), {4, 0, 4, 0, -4}},
        {u"入库"_s, u"0"_s, u"否"_s, QString(), {}},
        {u"出库"_s, u"1"_s, u"否"_s, QString(), {4, 0, 4, 0, -4}},
        // A line kept out of the stock never moved it.
        {u"出库"_s, std::nullopt, u"是"_s, QString(), {}},
        // A transfer between shop and warehouse is taken back as its direction says.
        {u"入库"_s, std::nullopt, u"是"_s, u"门店->仓库"_s, {-4, 0, -4, -4, 0}},
        // While the edition flag is set the transfer moved the shop too, and 库存数 not: its
        // removal moves both parts back, and 库存数 stays.
        {u"入库"_s, std::nullopt, u"是"_s, u"门店->仓库"_s, {-4, 4, 0, -4, 0}, true},
        {u"出库"_s, std::nullopt, u"是"_s, u"仓库->门店"_s, {4, -4, 0, 0, -4}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            (c.direction + c.option.value_or(u"none"_s) + c.internal + c.reason).toStdString());
        // Set in every case, false as well as true, because m_context is shared by the whole loop
        // and would otherwise keep the value of the case before.
        m_context.simpleEdition = c.simpleEdition;
        const QString file = c.direction == u"入库"_s ? u"入库配置.txt"_s : u"出库配置.txt"_s;
        QFile::remove(m_context.appFolder + file);
        if (c.option) {
            writeOption(file, {*c.option});
        }
        const qint64 product = addTable();
        const qint64 slip = addRow(
            conn(), u"出入库单"_s, u"出入库单编码"_s,
            {{u"日期"_s, u"2024-3-2"_s}, {u"出入库"_s, c.direction}, {u"备注"_s, u"木料"_s}});
        // For a slip the line is itself the movement row, in the same table that holds the
        // automatic rows; it differs from them by carrying a real slip number instead of 0.
        const qint64 line = addRow(conn(), u"出入库明细"_s, u"序号"_s,
                                   {{u"出入库单编码"_s, slip},
                                    {u"产品编码"_s, product},
                                    {u"产品名称"_s, u"板材"_s},
                                    {u"单位"_s, u"张"_s},
                                    {u"数量"_s, 4.0},
                                    {u"出入库"_s, c.direction},
                                    {u"内部调整"_s, c.internal},
                                    {u"理由"_s, c.reason}});

        const CReturnResult result = takeBack(CDocumentMode::StockSlip, line);
        ASSERT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
        EXPECT_TRUE(result.refreshDocuments && result.refreshLines);
        EXPECT_EQ(m_questions, QStringList{u"确实要退4张板材吗？"_s});
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 出入库明细 WHERE 序号=%1"_s.arg(line)).toInt(), 0);
        // The slip's last line is gone; the slip stays, its remark tells what went.
        EXPECT_EQ(valueOf(u"出入库单"_s, u"备注"_s, u"出入库单编码=%1"_s.arg(slip)).toString(),
                  u"木料,退4张板材"_s);
        EXPECT_EQ(stockMoves(product), c.moves);
        EXPECT_EQ(logRows().last(), u"出入库单查询/退货/张三"_s);
    }
    // Checked once after all cases: taking back a slip line moves goods but no money, so none of
    // them may have written a journal row.
    EXPECT_EQ(journalRows(), 0);
}

// In 采购单查询 退货 is 删除: the order's line goes, and with its last line the order.
TEST_P(ReturnsTest, PurchaseOrderLinesAreDeleted)
{
    if (!ready())
        return;
    const qint64 order = addRow(conn(), u"采购单"_s, u"采购单编码"_s, {{u"备注"_s, u"急"_s}});
    const qint64 first = addRow(conn(), u"采购明细"_s, u"序号"_s, {{u"采购单编码"_s, order}});
    const qint64 last = addRow(conn(), u"采购明细"_s, u"序号"_s, {{u"采购单编码"_s, order}});
    auto remove = [&](qint64 line) {
        // This mode gets the order's key along with the line, where the other returns pass 0.
        return ReturnLine(m_context, {CDocumentMode::PurchaseOrder, order, line, false, {}},
                          [](const QString&) { return true; });
    };
    CReturnResult result = remove(first);
    EXPECT_TRUE(result.done && result.refreshLines);
    // With a line left on the order only the lines need reloading. Deleting the last one changes
    // the order too, and then refreshDocuments is set as well.
    EXPECT_FALSE(result.refreshDocuments);
    result = remove(last);
    EXPECT_TRUE(result.done && result.refreshLines && result.refreshDocuments);
    // The order's row is still there. Its remark 急 is replaced by 无效, not extended the way a
    // sale's or slip's remark is.
    EXPECT_EQ(valueOf(u"采购单"_s, u"备注"_s, u"采购单编码=%1"_s.arg(order)).toString(), u"无效"_s);
    EXPECT_EQ(remove(0).report.Texts(), QStringList{u"请选择要删除的行！"_s});
    // Two rows for two deletions: the refused call without a line has logged nothing.
    EXPECT_EQ(logRows(), (QStringList{u"采购单查询/退货/张三"_s, u"采购单查询/退货/张三"_s}));
}

// A failure late in the transaction (here the log table is gone) leaves every row as it was.
TEST_P(ReturnsTest, ADataErrorTakesTheWholeReturnBack)
{
    if (!ready())
        return;
    const CCashSale sale = addCashSale();
    // Without this table the return cannot write its log entry. The error must come back as a
    // refusal text in the result, not as an exception, and the refresh flags must stay off, since
    // nothing on screen has changed.
    conn().execute(u"DROP TABLE 操作记录"_s);
    for (const bool partial : {false, true}) {
        const CReturnResult result =
            ReturnLine(m_context, {CDocumentMode::Sales, 0, sale.line, partial, u"2"_s},
                       [](const QString&) { return true; });
        EXPECT_FALSE(result.done);
        EXPECT_FALSE(result.report.RefusalText().isEmpty());
        EXPECT_FALSE(result.refreshDocuments || result.refreshLines);
        EXPECT_FALSE(result.quantityCell);
    }
    expectUntouched(sale);
}

// Another workstation returns while this one waits for the operator's answer.
TEST_P(ReturnsTest, AnotherWorkstationReturningMeanwhile)
{
    if (!ready())
        return;
    const qint64 product = addTable();
    const qint64 sale = addSale(u"2024-3-2"_s, 100, 100);
    const qint64 mine = addSoldLine(sale, product, 3, 10, u"现金"_s);
    const qint64 theirs = addSoldLine(sale, product, 2, 10, u"现金"_s);
    addAutoRow(sale, product, 3, u"出库"_s);
    addAutoRow(sale, product, 2, u"出库"_s);
    auto otherConnection = other();
    const CPostingContext otherContext = contextFor(*otherConnection);
    // Runs a complete return on the second connection. The typed 1 matters only when partial is
    // set.
    auto elsewhere = [&](qint64 line, bool partial) {
        return ReturnLine(otherContext, {CDocumentMode::Sales, 0, line, partial, u"1"_s},
                          [](const QString&) { return true; });
    };

    // Two lines of one product: both returns count in full.
    CReturnResult result = ReturnLine(
        m_context, {CDocumentMode::Sales, 0, mine, false, std::nullopt}, [&](const QString&) {
            // The question is the moment between reading the line and writing. The other return
            // runs to its end inside it, so this one has to work from the amounts as they are
            // afterwards and not from those it read first.
            EXPECT_TRUE(elsewhere(theirs, false).done);
            return true;
        });
    ASSERT_TRUE(result.done) << result.report.Texts().join(u'|').toStdString();
    EXPECT_EQ(count(u"销货明细"_s), 0);
    // 3 × 10 here and 2 × 10 there: 100 − 50 = 50 due, 500 − 50 = 450 in cash, and 5 units back in
    // stock. Had either return written figures read before the other, one of the two would be
    // missing.
    EXPECT_DOUBLE_EQ(header(u"销货单"_s, u"应收金额"_s, sale).toDouble(), 50);
    EXPECT_DOUBLE_EQ(header(u"销货单"_s, u"已收金额"_s, sale).toDouble(), 50);
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 450);
    EXPECT_EQ(journalRows(), 2);
    EXPECT_EQ(stockMoves(product), (std::array<double, 5>{5, 0, 5, 0, -5}));
    EXPECT_TRUE(autoRows(sale, product).isEmpty());

    // The same line: the one asked second finds it gone or changed and writes nothing.
    for (const bool partial : {false, true}) {
        const qint64 again = addSoldLine(sale, product, 4, 10, u"现金"_s);
        result = ReturnLine(m_context, {CDocumentMode::Sales, 0, again, false, std::nullopt},
                            [&](const QString&) {
                                EXPECT_TRUE(elsewhere(again, partial).done);
                                return true;
                            });
        EXPECT_FALSE(result.done);
        // Fully returned elsewhere, the line is gone; returned in part, it is there with 3 instead
        // of 4. The two cases get different messages.
        EXPECT_EQ(result.report.RefusalText(), partial ? kChangedElsewhere : u"请重新选择!"_s);
    }
    EXPECT_EQ(journalRows(), 4);
    // Only the returns made elsewhere count: one of 4 × 10 and one of 1 × 10, so 450 − 40 − 10 =
    // 400. They also account for the two journal rows added to the earlier two.
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 400);
}

// Two workstations returning parts of lines of one product at the same time: every stock and
// cash move counts.
TEST_P(ReturnsTest, WorkstationsReturningAtTheSameTimeAllCount)
{
    if (!ready())
        return;
    if (GetParam() != Engine::Postgres)
        GTEST_SKIP() << "the local engine serves one workstation's writes at a time";
    const qint64 product = addTable();
    constexpr int kTimes = 10;
    QVector<qint64> lines;
    for (int i = 0; i < 2; ++i) {
        const qint64 sale = addSale(u"2024-3-2"_s, 1000, 1000);
        // Each thread gets a line on a sale of its own, so what they contend for is the shared
        // product and the ledger's balance row. 20 units each are enough for 10 returns of 1.
        lines.append(addSoldLine(sale, product, 20, 3, u"现金"_s));
    }
    auto first = other();
    auto second = other();
    // Each thread works on its own connection with a context built from it, and counts into its
    // own variable. The counters need no lock because they are read only after both joins.
    auto run = [&](db::Connection& connection, qint64 line, int* done) {
        const CPostingContext context = contextFor(connection);
        for (int i = 0; i < kTimes; ++i) {
            if (ReturnLine(context, {CDocumentMode::Sales, 0, line, true, u"1"_s},
                           [](const QString&) { return true; })
                    .done)
                ++*done;
        }
    };
    int doneA = 0;
    int doneB = 0;
    std::thread a([&] { run(*first, lines[0], &doneA); });
    std::thread b([&] { run(*second, lines[1], &doneB); });
    a.join();
    b.join();
    // Every one of the 20 returns has to succeed: none may be turned away because the other
    // workstation was writing. The cash check then expects 500 − 20 × 3 = 440, and each line keeps
    // 20 − 10 = 10.
    ASSERT_EQ(doneA + doneB, 2 * kTimes);
    EXPECT_EQ(stockMoves(product), (std::array<double, 5>{20, 0, 20, 0, -20}));
    EXPECT_DOUBLE_EQ(balance(u"现金"_s).toDouble(), 500 - 2 * kTimes * 3);
    EXPECT_EQ(journalRows(), 2 * kTimes);
    for (const qint64 line : lines)
        EXPECT_DOUBLE_EQ(valueOf(u"销货明细"_s, u"数量"_s, u"序号=%1"_s.arg(line)).toDouble(),
                         20 - kTimes);
}

// A workstation killed in the middle of a return, held up at the product by another
// workstation's lock after the line, header and ledger were written, leaves nothing behind.
TEST_P(ReturnsTest, KilledReturnChangesNothing)
{
    if (!ready())
        return;
    if (GetParam() != Engine::Postgres)
        GTEST_SKIP() << "the local engine lets no return start while another holds the database";
    const CCashSale sale = addCashSale();

    auto blocker = other();
    std::optional<db::Transaction> hold;
    hold.emplace(*blocker);
    // Setting the column to itself changes no figure but locks the product's row for as long as
    // the transaction in hold stays open. The return in the child then has to wait there with its
    // earlier writes not yet committed.
    blocker->execute(u"UPDATE 产品 SET 库存数=库存数 WHERE 产品编码=%1"_s.arg(sale.product));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens a connection of its own: those inherited through fork share their
        // sockets with the parent, and using them from both processes would garble the traffic.
        auto connection = m_schema->connect();
        ReturnLine(contextFor(*connection),
                   {CDocumentMode::Sales, 0, sale.line, false, std::nullopt},
                   [](const QString&) { return true; });
        // Leaves without running destructors or exit handlers, so the child neither closes the
        // parent's connections nor goes on with the remaining tests.
        _exit(0);
    }
    bool waiting = false;
    // Polls for up to 200 × 50 ms = 10 seconds until a session is seen waiting for a lock. Killing
    // the child sooner could hit it before it had written anything, and the test would prove
    // nothing.
    for (int i = 0; i < 200 && !waiting; ++i) {
        waiting = PgTestSchema::LockWaiters(conn()) > 0;
        if (!waiting)
            QThread::msleep(50);
    }
    // Sent even when no waiter was seen, so that waitpid cannot block on a child that is still
    // stuck.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(waiting);
    // Shows that the child died by the signal; had it run to its _exit, the return would have
    // finished and not been cut off.
    EXPECT_TRUE(WIFSIGNALED(status));
    // The lock is given up only after the child is dead. Released earlier, the return could go on
    // and commit.
    hold.reset();

    expectUntouched(sale);
    EXPECT_EQ(count(u"操作记录"_s), 0);
}

// Runs each TEST_P above once per engine. The plain TEST cases at the top need no database and run
// once.
INSTANTIATE_TEST_SUITE_P(Engines, ReturnsTest, allEngines(), EngineParamName());

} // namespace
