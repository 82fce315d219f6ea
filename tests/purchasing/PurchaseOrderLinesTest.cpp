/*
 * Checks the rules beneath the lines editor without a dialog: which records an operator may list,
 * and how edited rows are saved and deleted. A test calls fill() to read the rows and remember
 * them as they were, edits cells, and passes rows and memory together to SaveOrderLines, which
 * compares the two with the table. Each test runs once for every engine that allEngines()
 * supplies.
 */
#include "PurchaseFixture.h"

#include "core/Rights.h"
#include "posting/FieldText.h"
#include "purchasing/rules/PurchaseOrderLines.h"

namespace {

// Orders 8 (warehouse 001) and 9 (warehouse 002) with a line each, read into a list as the
// lines editor fills it.
class PurchaseOrderLinesTest : public PurchaseFixture
{
protected:
    void SetUp() override
    {
        PurchaseFixture::SetUp();
        // A plain return does not keep the test body from running, which is why each test asks
        // ready() again.
        if (!ready())
            return;
        conn().execute(u"INSERT INTO 采购单 (采购单编码, 日期, 仓库代号) VALUES "
                       "(8, #2024-5-7 10:00#, '001')"_s);
        conn().execute(u"INSERT INTO 采购单 (采购单编码, 日期, 仓库代号) VALUES "
                       "(9, #2024-5-8#, '002')"_s);
        conn().execute(u"INSERT INTO 采购明细 (采购单编码, 产品名称, 拟购数, 单价, 金额, 备注, "
                       "仓库代号, 进货单编码) VALUES (8, '书桌', 2, 5, 10, '旧', '001', 0)"_s);
        conn().execute(u"INSERT INTO 采购明细 (采购单编码, 产品名称, 拟购数, 仓库代号, 进货单编码) "
                       "VALUES (9, '椅子', 1, '002', 0)"_s);
        m_statement = u"SELECT * FROM 采购明细 Where 1=1  AND 采购单编码=8"_s;
    }

    // The lines of the statement as the grid shows them, by field number; remembered as filled.
    GridRows fill()
    {
        // Forgets the previous reading, so that a later save compares with the values read now.
        m_filled.Clear();
        GridRows rows;
        db::Recordset rs(conn(), m_statement);
        for (int r = 1; !rs.isEOF(); rs.moveNext(), ++r) {
            // The row number takes column 0, so field k lands in column k + 1 and the key 序号 in
            // column 1.
            QStringList row{QString::number(r)};
            for (int k = 0; k < rs.fieldCount(); ++k)
                row.append(fieldtext::FieldText(rs, k));
            rows.append(row);
            // Has to happen while the recordset still stands on this record, before the loop moves
            // on.
            m_filled.Remember(rs);
        }
        return rows;
    }

    QVariant lineValue(const QString& column, const QString& where)
    {
        return scalar(u"SELECT %1 FROM 采购明细 WHERE %2"_s.arg(column, where));
    }

    // Selects the lines of order 8; the save gets the same statement the rows were read with.
    QString m_statement;
    // The values as last read, by which a save tells a cell changed here from one changed
    // elsewhere.
    CFilledRecords m_filled;
};

TEST_P(PurchaseOrderLinesTest, WarehouseRightsLimitAllThreeLists)
{
    if (!ready())
        return;
    const QStringList codes{u"001"_s, u"002"_s};
    struct Case
    {
        int rights;
        bool simple;
        QStringList codes;
        int orders; // orders the operator sees
        bool refused;
    };
    // With the right for the first warehouse, one of the two orders remains. The simple edition
    // ignores warehouse rights, and a shop without warehouses needs none, so both show 2 orders.
    // Where warehouses exist, having no right to any is refused.
    const Case cases[] = {
        {RIGHTS_ADMIN, false, codes, 2, false},
        {RIGHT_PROCUREMENT | RIGHT_WAREHOUSE, false, codes, 1, false},
        {RIGHT_PROCUREMENT | RIGHT_WAREHOUSE << 1, true, codes, 2, false},
        {RIGHT_PROCUREMENT, false, {}, 2, false},
        {RIGHT_PROCUREMENT, false, codes, 0, true},
    };
    for (const Case& c : cases) {
        const COrderLineFilters filters =
            OrderLineFilters(c.rights, c.simple, c.codes, WarehouseRightsOf(c.rights));
        EXPECT_EQ(filters.refused, c.refused) << c.rights;
        if (c.refused)
            continue;
        db::Recordset orders(conn(), filters.orders);
        EXPECT_EQ(orders.recordCount(), c.orders) << filters.orders.toStdString();
        db::Recordset lines(conn(), filters.lines);
        // Each order has exactly one line, so both lists have the same length.
        EXPECT_EQ(lines.recordCount(), c.orders) << filters.lines.toStdString();
        db::Recordset products(conn(), filters.catalogue);
        EXPECT_TRUE(products.isEOF());
    }
    // The orders of one day: from its midnight to the next.
    const db::BoundStatement oneDay =
        u"SELECT * FROM 采购单 Where 1=1 "_s + OrderDayCondition(QDate(2024, 5, 7));
    // Order 8 at 10:00 on 7 May is inside; order 9 lies exactly on the next midnight, which no
    // longer counts.
    db::Recordset day(conn(), oneDay.sql, oneDay.values);
    ASSERT_EQ(day.recordCount(), 1);
    EXPECT_EQ(day.value(0).toInt(), 8);
}

TEST_P(PurchaseOrderLinesTest, NewLinesAreAddedOnceAndGetTheirKeys)
{
    if (!ready())
        return;
    GridRows rows = fill();
    // The empty second cell, the key column, marks the line as not yet stored; the third puts it
    // under order 8.
    QStringList added{u"2"_s, u""_s, u"8"_s, u"12"_s, u"仓库一办公"_s, u"柜子"_s, u"个"_s};
    SetGridCell(added, 16, u""_s);
    rows.append(added);
    EXPECT_TRUE(SaveOrderLines(m_context, m_statement, rows, m_filled).IsEmpty());
    // The save writes the new key into the row it was given, which lets the second save find the
    // record instead of adding another.
    const QString key = rows[1].value(1);
    ASSERT_FALSE(key.isEmpty());
    EXPECT_TRUE(SaveOrderLines(m_context, m_statement, rows, m_filled).IsEmpty());
    EXPECT_EQ(lineValue(u"COUNT(*)"_s, u"产品名称='柜子'"_s).toInt(), 1);
    EXPECT_EQ(lineValue(u"采购单编码"_s, u"序号="_s + key).toInt(), 8);
    EXPECT_EQ(lineValue(u"进货单编码"_s, u"序号="_s + key).toInt(), 0) << "open for 读供应商";
    EXPECT_TRUE(OrderLineStored(conn(), key));

    EXPECT_TRUE(DeleteOrderLine(m_context, key).IsEmpty());
    EXPECT_FALSE(OrderLineStored(conn(), key));
    // A line without a key was never saved, so it counts as not stored.
    EXPECT_FALSE(OrderLineStored(conn(), u""_s));
}

TEST_P(PurchaseOrderLinesTest, ARefusedValueStaysAsStoredWhileTheRestIsWritten)
{
    if (!ready())
        return;
    GridRows rows = fill();
    SetGridCell(rows[0], 15, u"12a"_s); // 单价
    SetGridCell(rows[0], 11, u"新"_s);  // 备注
    const CReport report = SaveOrderLines(m_context, m_statement, rows, m_filled);
    // An unreadable number is reported but does not stop the save: the price goes back to 5 in the
    // row while the new remark is written.
    EXPECT_FALSE(report.Refused());
    EXPECT_EQ(report.Texts(), QStringList{u"单价:12a数据中有非法字符!"_s});
    EXPECT_EQ(rows[0].value(15), u"5"_s);
    EXPECT_EQ(lineValue(u"单价"_s, u"采购单编码=8"_s).toDouble(), 5);
    EXPECT_EQ(lineValue(u"备注"_s, u"采购单编码=8"_s).toString(), u"新"_s);
}

TEST_P(PurchaseOrderLinesTest, AMarkSetElsewhereSurvivesAndAConflictWritesNothing)
{
    if (!ready())
        return;
    GridRows rows = fill();
    // Another workstation's receipt marks the line while the list is open.
    auto other = PurchaseFixture::other();
    other->execute(u"UPDATE 采购明细 SET 进货单编码=5 WHERE 采购单编码=8"_s);
    SetGridCell(rows[0], 11, u"加急"_s);
    // Only the remark differs from what was read, so it alone is written and the mark 5 set
    // elsewhere stays.
    EXPECT_TRUE(SaveOrderLines(m_context, m_statement, rows, m_filled).IsEmpty());
    EXPECT_EQ(lineValue(u"进货单编码"_s, u"采购单编码=8"_s).toInt(), 5);
    EXPECT_EQ(lineValue(u"备注"_s, u"采购单编码=8"_s).toString(), u"加急"_s);

    // The same cell changed there and here: refused, nothing of this save written.
    rows = fill();
    // Must follow the new fill(): the remembered remark is then 加急, while the table says 那边 and
    // the row 这边, so both sides have changed the same cell.
    other->execute(u"UPDATE 采购明细 SET 备注='那边' WHERE 采购单编码=8"_s);
    SetGridCell(rows[0], 11, u"这边"_s);
    // This cell is not in conflict itself. The 2 still stored afterwards shows that a refused save
    // writes none of its changes.
    SetGridCell(rows[0], 9, u"7"_s);
    const CReport report = SaveOrderLines(m_context, m_statement, rows, m_filled);
    EXPECT_TRUE(report.Refused());
    EXPECT_EQ(lineValue(u"备注"_s, u"采购单编码=8"_s).toString(), u"那边"_s);
    EXPECT_EQ(lineValue(u"拟购数"_s, u"采购单编码=8"_s).toDouble(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, PurchaseOrderLinesTest, allEngines(), EngineParamName());

} // namespace
