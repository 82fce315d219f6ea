/*
 * Tests how stored customer orders and the production plan are turned into document lines, against
 * each configured database engine. The fixture inserts orders and order lines straight into the
 * tables, and the reading functions then return lines, messages and marks without writing
 * anything. Marks take effect later, when a sale carrying them is saved, so the first test follows
 * one order from reading to saving. The others cover the search box's refusals, the picker's
 * filter and the plan of the day. A test returns at once when ready() is false.
 */
#include "SalesFixture.h"

#include "sales/rules/OrderReads.h"

using namespace salesline;

namespace {

class OrderReadsTest : public SalesFixture
{
protected:
    // The condition 1=0 opens the table with no rows, purely to add one. The key 生产单编码 is not set
    // here but read back after update(), and callers need it to attach lines and to search by key.
    qint64 addOrder(const QString& docNo)
    {
        db::Recordset rs(conn(), u"SELECT * FROM 生产单 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"单据编号"_s, docNo);
        rs.setValue(u"客户"_s, u"客甲"_s);
        rs.update();
        return rs.value(u"生产单编码"_s).toLongLong();
    }

    // The defaults describe an open line that the picker would offer. Name and model are passed
    // separately from the product code so that a test can make them disagree with the product
    // table. The result is the line's 序号, which lineState() takes.
    qint64 addOrderLine(qint64 order, qint64 code, const QString& name, const QString& model,
                        const QVariant& qty, const QString& date = u"2012-05-01"_s,
                        const QString& customer = u"客甲"_s, const QString& state = u"未下料"_s)
    {
        db::Recordset rs(conn(), u"SELECT * FROM 生产明细 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"生产单编码"_s, order);
        rs.setValue(u"产品编码"_s, code);
        rs.setValue(u"产品类别"_s, u"办公"_s);
        rs.setValue(u"产品名称"_s, name);
        rs.setValue(u"规格"_s, model);
        rs.setValue(u"单位"_s, u"张"_s);
        // An invalid QVariant leaves 数量 unset, so the reader meets a line without a quantity.
        if (qty.isValid())
            rs.setValue(u"数量"_s, qty);
        rs.setValue(u"完成情况"_s, state);
        rs.setValue(u"面料"_s, u"橡木"_s);
        rs.setValue(u"技术要求"_s, u"圆角"_s);
        rs.setValue(u"备注"_s, u"急"_s);
        rs.setValue(u"仓库代号"_s, u"003"_s);
        rs.setValue(u"日期"_s, date);
        rs.setValue(u"客户"_s, customer);
        rs.update();
        return rs.value(u"序号"_s).toLongLong();
    }

    QString lineState(qint64 key, const QString& column)
    {
        return scalar(u"SELECT %1 FROM 生产明细 WHERE 序号=%2"_s.arg(column).arg(key)).toString();
    }
};

TEST_P(OrderReadsTest, OrderLinesBecomeSaleLinesAndAreMarkedOnlyBySavingTheSale)
{
    if (!ready())
        return;
    addDesk();
    // The leading commas make empty entries in 产品编号; the sale line is expected to take A1, the
    // first entry that is not empty.
    conn().execute(u"UPDATE 产品 SET 零售价=120, 产品编号=',,A1,B7'"_s);
    const qint64 order = addOrder(u"A12"_s);
    // Three cases in one order: a line that agrees with the product, one whose name differs from
    // it, and one without a quantity. The second is reported and left out, so two lines come back.
    const qint64 first = addOrderLine(order, m_desk, u"书桌"_s, u"1.2米"_s, 2.0);
    const qint64 changed = addOrderLine(order, m_desk, u"旧书桌"_s, u"1.2米"_s, 1.0);
    const qint64 second = addOrderLine(order, m_desk, u"书桌"_s, u"1.2米"_s, QVariant());

    CSalesDocument doc = document();
    doc.credit = false;
    COrderReadInput input;
    // The leading 0 tells the reader that the rest, A12, is a document number and not an order
    // key.
    input.search = u"0A12"_s;
    input.docKey = doc.docKey;
    input.date = u"2012-05-06"_s;
    input.credit = false;
    const COrderReadResult read = ReadCustomerOrder(m_context, input);
    // A line that no longer matches its product gives a message but no refusal, and the lines that
    // do match are still delivered.
    EXPECT_FALSE(read.report.Refused());
    EXPECT_EQ(read.report.Texts(),
              QStringList{u"订单中的产品已与产品库中的产品不符！\r\n产品编码：%1 产品名称：旧书桌 "
                          "规格型号：1.2米"_s.arg(m_desk)});
    EXPECT_EQ(read.orderLink, u"[%1]"_s.arg(order));
    ASSERT_EQ(read.lines.size(), 2);
    const CSalesLine& l = read.lines[0];
    EXPECT_EQ(l[kDocKey], doc.docKey);
    EXPECT_EQ(l[kCode], QString::number(m_desk));
    EXPECT_EQ(l[kQuantity], u"2"_s);
    EXPECT_EQ(l[kPrice], u"120"_s);
    EXPECT_EQ(l[kSerials], u"A1"_s);
    EXPECT_EQ(l[kOrderKey], QString::number(order));
    // The remark starts with the order key in brackets, followed by 面料, 技术要求 and 备注 of the order
    // line, joined by blanks.
    EXPECT_EQ(l[kRemark], u"[%1]橡木 圆角 急"_s.arg(order));
    EXPECT_EQ(l[kWarehouse], u"003"_s);
    EXPECT_EQ(l[kStore], u"成品库"_s);
    EXPECT_EQ(l[kPayment], u"现金"_s);
    EXPECT_EQ(l[kModel], u"1.2米"_s);
    // The order line belongs to 客甲, but the customer comes from the input, whose customer fields
    // are all left unset here.
    EXPECT_EQ(l[kCustomer], u""_s);
    // A missing quantity reads as 0, not as an empty cell.
    EXPECT_EQ(read.lines[1][kQuantity], u"0"_s);
    // Reading marked nothing.
    EXPECT_EQ(lineState(first, u"完成情况"_s), u"未下料"_s);
    EXPECT_TRUE(
        scalar(u"SELECT 备注 FROM 销货单 WHERE 销货单编码="_s + doc.docKey).toString().isEmpty());

    // The operator drops the second line before saving: only the first order line is done.
    doc.lines = {read.lines[0]};
    doc.orderLink = read.orderLink;
    // The marks still cover both lines read, although just one line is kept. The save has to match
    // marks with the remaining lines, otherwise the second order line would be closed without
    // having been sold.
    doc.orderMarks = read.marks;
    doc.total = 240;
    ASSERT_TRUE(save(doc).saved);
    EXPECT_EQ(lineState(first, u"完成情况"_s), u"已完成"_s);
    EXPECT_EQ(lineState(first, u"收款记录"_s), u"现金"_s);
    EXPECT_EQ(lineState(second, u"完成情况"_s), u"未下料"_s);
    EXPECT_EQ(lineState(changed, u"完成情况"_s), u"未下料"_s);
    EXPECT_EQ(header(doc, u"备注"_s).toString(), u"[%1]"_s.arg(order));

    // An abandoned reading marks nothing: a sale set aside has no lines.
    CSalesDocument dropped = document();
    dropped.orderLink = read.orderLink;
    dropped.orderMarks = read.marks;
    ASSERT_TRUE(save(dropped).saved);
    EXPECT_EQ(lineState(second, u"完成情况"_s), u"未下料"_s);
}

TEST_P(OrderReadsTest, InputsAndTheirRefusals)
{
    if (!ready())
        return;
    addDesk();
    const qint64 withLines = addOrder(u"77"_s);
    addOrderLine(withLines, m_desk, u"书桌"_s, u"1.2米"_s, 1.0);
    const qint64 empty = addOrder(u"E1"_s);
    // In the table, clear tells whether the search box is to be emptied: that happens for a lone
    // 0, which has nothing after its prefix. The order E1 exists but has no lines, so its refusal
    // differs from that of an unknown number.
    const struct
    {
        QString search, refusal;
        bool clear;
        int lines;
    } cases[] = {
        {u""_s, u"请输入生产单编码"_s, false, 0},
        {u"0"_s, u"请输入生产单编码或单据编号(单据编号前面请加0)!"_s, true, 0},
        {u"0ZZ"_s, u"生产单中没有这个单据编号！"_s, false, 0},
        {u"999"_s, u"生产单中没有这个生产单编码或单据编号！"_s, false, 0},
        {u"0E1"_s, u"生产明细中没有这个生产单编码！"_s, false, 0},
        {QString::number(withLines), u""_s, false, 1},
        // Not a key: tried as the number after the leading 0.
        {u"077"_s, u""_s, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        COrderReadInput input;
        input.search = c.search;
        input.docKey = u"1"_s;
        const COrderReadResult read = ReadCustomerOrder(m_context, input);
        EXPECT_EQ(read.report.RefusalText(), c.refusal);
        // Focus returns to the search box exactly when the reading is refused.
        EXPECT_EQ(read.focusSearch, !c.refusal.isEmpty());
        EXPECT_EQ(read.clearSearch, c.clear);
        EXPECT_EQ(read.lines.size(), c.lines);
    }
    Q_UNUSED(empty);

    // A product without 规格型号 matches an order line without 规格.
    const qint64 plain = addProduct(conn(), {{u"产品名称"_s, u"凳子"_s}});
    const qint64 stools = addOrder(u"S1"_s);
    addOrderLine(stools, plain, u"凳子"_s, QString(), 4.0);
    COrderReadInput stoolInput;
    stoolInput.search = QString::number(stools);
    const COrderReadResult stoolRead = ReadCustomerOrder(m_context, stoolInput);
    // Both sides lack a model, and that must count as agreement: no mismatch message, and the line
    // is delivered.
    EXPECT_TRUE(stoolRead.report.IsEmpty()) << stoolRead.report.Texts().join(u'|').toStdString();
    EXPECT_EQ(stoolRead.lines.size(), 1);

    // The customer box names the lines; empty, line 1's customer when the grid has lines.
    COrderReadInput input;
    input.search = QString::number(withLines);
    input.firstCustomer = u"客乙"_s;
    input.gridHasLines = true;
    EXPECT_EQ(ReadCustomerOrder(m_context, input).lines[0][kCustomer], u"客乙"_s);
    // firstCustomer is still set from the step before, so this shows that the customer box wins
    // over it.
    input.customerText = u"客丙"_s;
    EXPECT_EQ(ReadCustomerOrder(m_context, input).lines[0][kCustomer], u"客丙"_s);
    EXPECT_EQ(ReadCustomerOrder(m_context, input).lines[0][kPayment], u"赊帐"_s);
}

TEST_P(OrderReadsTest, PickerOffersOpenLinesFromTheFirstOfMarch2011)
{
    if (!ready())
        return;
    addDesk();
    const qint64 order = addOrder(u"1"_s);
    // One day before the limit, so this line stays out, while the next one, dated on the limit
    // itself, is offered.
    addOrderLine(order, m_desk, u"书桌"_s, {}, 1.0, u"2011-02-28"_s);
    const qint64 open = addOrderLine(order, m_desk, u"书桌"_s, {}, 1.0, u"2011-03-01"_s);
    addOrderLine(order, m_desk, u"书桌"_s, {}, 1.0, u"2012-01-01"_s, u"客甲"_s, u"已发货"_s);
    addOrderLine(order, m_desk, u"书桌"_s, {}, 1.0, u"2012-01-01"_s, u"客甲"_s, u"已取消"_s);
    // A finished line is still offered; 已发货 and 已取消 are the states that drop out.
    const qint64 done =
        addOrderLine(order, m_desk, u"书桌"_s, {}, 1.0, u"2012-01-01"_s, u"客甲"_s, u"已完成"_s);
    const qint64 other =
        addOrderLine(order, m_desk, u"书桌"_s, {}, 1.0, u"2012-01-01"_s, u"大客甲%"_s);
    // Collects the keys in the order the recordset delivers them, so the comparisons below check
    // the sorting too.
    auto keys = [this](const QString& customer, int mode) {
        QList<qint64> found;
        for (db::Recordset rs = OpenCustomerOrderLines(conn(), customer, mode); !rs.isEOF();
             rs.moveNext())
            found.append(rs.value(u"序号"_s).toLongLong());
        return found;
    };
    // Mode 0 compares the whole name after trimming the blanks around it, which leaves 大客甲% out.
    // Mode 1 finds the text anywhere in the name.
    EXPECT_EQ(keys(u" 客甲 "_s, 0), (QList<qint64>{open, done}));
    EXPECT_EQ(keys(u"甲"_s, 1), (QList<qint64>{open, done, other}));
    // The percent sign must be matched literally. As an SQL wildcard it would also bring back the
    // two lines of 客甲.
    EXPECT_EQ(keys(u"甲%"_s, 1), QList<qint64>{other});
    EXPECT_TRUE(keys(u"客乙"_s, 0).isEmpty());
    EXPECT_EQ(NoOpenOrderLinesText(u" 客乙 "_s), u"客乙无可销售产品！"_s);
}

TEST_P(OrderReadsTest, PlanOfTodayBecomesOrderLines)
{
    if (!ready())
        return;
    addDesk();
    conn().execute(u"UPDATE 产品 SET 颜色='红', 仓库代号='003'"_s);
    // The plan table has a column per day of the month. 7日 fits the input date 2012-05-07, and 8日
    // always holds 9, so reading the wrong day would show up as a quantity of 9.
    auto plan = [this](qint64 code, const QVariant& today) {
        db::Recordset rs(conn(), u"SELECT * FROM 生产计划表 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"产品编码"_s, code);
        if (today.isValid())
            rs.setValue(u"7日"_s, today);
        rs.setValue(u"8日"_s, 9);
        rs.update();
    };
    // Of the five rows just the first gives a line: quantities of 0, -2 and none are passed over
    // silently, while product 99 is not in the product table and is reported.
    plan(m_desk, 3);
    plan(m_desk, 0);
    plan(m_desk, -2);
    plan(m_desk, QVariant());
    plan(99, 4);
    CPlanReadInput input;
    input.docKey = u"5"_s;
    input.date = u"2012-05-07"_s;
    input.deliveryDate = u"2012-06-01"_s;
    input.customer = u"客甲"_s;
    input.itemRemark = u"加急"_s;
    const CPlanReadResult read = ReadProductionPlan(m_context, input);
    EXPECT_EQ(read.report.Texts(), QStringList{u"产品库中无编码为99的产品！\r\n"_s});
    ASSERT_EQ(read.lines.size(), 1);
    // The indexes are positions in 生产明细. Name, unit, model, colour and warehouse come from the
    // product, the quantity from the plan, and the dates, customer and remark from the input.
    const CSalesLine& l = read.lines[0];
    EXPECT_EQ(l[2], u"5"_s);
    EXPECT_EQ(l[3], QString::number(m_desk));
    EXPECT_EQ(l[5], u"书桌"_s);
    EXPECT_EQ(l[6], u"张"_s);
    EXPECT_EQ(l[7], u"3"_s);
    EXPECT_EQ(l[8], u"未下料"_s);
    EXPECT_EQ(l[9], u"加急"_s);
    EXPECT_EQ(l[10], u"1.2米"_s);
    EXPECT_EQ(l[11], u"红"_s);
    EXPECT_EQ(l[14], u"2012-06-01"_s);
    EXPECT_EQ(l[22], u"003"_s);
    EXPECT_EQ(l[25], u"2012-05-07"_s);
    EXPECT_EQ(l[29], u"客甲"_s);
    // The reading builds lines for the grid; storing them is left to a later save.
    EXPECT_EQ(count(u"生产明细"_s), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderReadsTest, allEngines(), EngineParamName());

} // namespace
