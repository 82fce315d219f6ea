/*
 * Checks, on each engine of the suite, how edited grid rows of 生产明细 and 生产单 are written back and
 * how an order is deleted together with its lines. A test seeds rows, calls fill() to get the grid
 * texts and to remember in m_filled what was shown, edits cells by position, and hands rows,
 * statement and m_filled to the save. The outcome is read from three places: the tables, the
 * report and the operation log. fill() has to run before the edits and before any change by
 * another connection, because m_filled is the baseline against which conflicts are found.
 */
#include "production/rules/ProductionSaver.h"
#include "ProductionFixture.h"
#include "platform/text/GbkText.h"
#include "posting/GridWriteBack.h"
#include "posting/Report.h"

using namespace Qt::StringLiterals;

namespace {

// Field positions of 生产明细 and 生产单 the tests edit.
constexpr int kLineStatus = 8;
constexpr int kLineRemark = 9;
constexpr int kLineRequirements = 13;
constexpr int kLineQuantity = 7;
constexpr int kOrderCustomer = 7;
constexpr int kOrderAmount = 3;

class ProductionSaver : public ProductionFixture
{
protected:
    const QString m_lines = u"SELECT * FROM 生产明细 WHERE 1=1  order by 日期"_s;
    const QString m_orders = u"SELECT * FROM 生产单 WHERE 1=1  order by 单据编号"_s;

    // The list as the dialog fills it: the rows and what they showed.
    GridRows fill(const QString& statement)
    {
        // m_filled outlives one fill, so a second call within a test has to replace the old
        // baseline, not add to it.
        m_filled.Clear();
        db::Recordset rs(conn(), statement);
        for (; !rs.isEOF(); rs.moveNext())
            m_filled.Remember(rs);
        // The loop has run rs to its end, so the texts are fetched through the statement and not
        // from rs.
        return fieldRows(statement);
    }
    QString line(int key, const QString& field)
    {
        return fieldOf(u"生产明细"_s, u"序号"_s, QString::number(key), field);
    }

    // The save both reads and updates this, so the same object goes into a repeated save.
    CFilledRecords m_filled;
};

} // namespace

TEST_P(ProductionSaver, LinesStoreEditedCellsOnly)
{
    if (!ready())
        return;
    addOrder(7, u"2012-5-1"_s);
    const int first = addLine(7, {{u"技术要求"_s, u"原样"_s}});
    const int second = addLine(7);
    GridRows rows = fill(m_lines);
    ASSERT_EQ(rows.size(), 2);
    rows[0][kLineStatus] = u"已下料"_s;
    rows[0][kLineRemark] = QString(); // emptied: keeps its value
    rows[1][1] = u"999"_s;            // a key that names no line
    rows[1][kLineStatus] = u"已完成"_s;
    CReport report;
    // A key that is not found is an entry in the report and no refusal: the save still returns
    // true and the other row is stored.
    ASSERT_TRUE(SaveProductionLines(m_context, m_lines, rows, m_filled, report));
    EXPECT_EQ(line(first, u"完成情况"_s), u"已下料"_s);
    // 加急 is the fixture's own 备注, since addLine() was given only 技术要求 here.
    EXPECT_EQ(line(first, u"备注"_s), u"加急"_s);
    EXPECT_EQ(line(first, u"技术要求"_s), u"原样"_s);
    // The edited status travelled with key 999, so the line this row was filled from keeps its old
    // one.
    EXPECT_EQ(line(second, u"完成情况"_s), u"未下料"_s);
    EXPECT_EQ(line(999, u"完成情况"_s), u"<none>"_s);
    ASSERT_EQ(report.Entries().size(), 1);
    EXPECT_EQ(report.Entries()[0].text, u"未找到序号"_s);
    EXPECT_EQ(report.Entries()[0].style, CReport::Style::PlainPrompt);
    EXPECT_FALSE(report.Refused());
    // One entry stands for the whole save, not one per row.
    EXPECT_EQ(logContents(), QStringList{u"订单|保存明细"_s});
    EXPECT_EQ(scalar(u"SELECT 操作员 FROM 操作记录"_s).toString(), u"张三"_s);
}

TEST_P(ProductionSaver, LongRequirementsAreCutOnCharacters)
{
    if (!ready())
        return;
    addOrder(7, u"2012-5-1"_s);
    const int key = addLine(7);
    GridRows rows = fill(m_lines);
    // 120 GBK bytes where byte 100 falls inside a character: "a" then 59 Chinese characters.
    const QString requirements = u"a"_s + QString(59, u'皮') + u"a"_s;
    // 1 + 59 × 2 + 1 = 120 bytes.
    ASSERT_EQ(text::gbkLength(requirements), 120);
    rows[0][kLineRequirements] = requirements;
    rows[0][kLineRemark] = QString(12, u'急'); // 24 bytes: kept whole
    CReport report;
    ASSERT_TRUE(SaveProductionLines(m_context, m_lines, rows, m_filled, report));
    // 1 + 49 × 2 = 99 bytes. One more character would take bytes 100 and 101, so the cut ends one
    // byte below the limit of 100.
    const QString cut = u"a"_s + QString(49, u'皮');
    EXPECT_EQ(text::gbkLength(cut), 99);
    // The save shortens the caller's row too, so the grid shows what was stored.
    EXPECT_EQ(rows[0][kLineRequirements], cut);
    EXPECT_EQ(line(key, u"技术要求"_s), cut);
    EXPECT_EQ(line(key, u"备注"_s), QString(12, u'急'));

    QStringList row(30);
    row[kLineRemark] = QString(30, u'急');
    // Called directly, without a database: 30 characters are 60 bytes, and 25 characters, or 50
    // bytes, remain.
    CutLineTexts(row);
    EXPECT_EQ(row[kLineRemark], QString(25, u'急'));
}

TEST_P(ProductionSaver, ChangeMadeElsewhereStopsTheSaveAndIsKept)
{
    if (!ready())
        return;
    addOrder(7, u"2012-5-1"_s);
    const int key = addLine(7);
    GridRows rows = fill(m_lines);
    {
        // The second connection writes after fill(), so the stored 备注 no longer equals the
        // remembered one. The block lets go of it before the save starts.
        auto workstation = other();
        workstation->execute(u"UPDATE 生产明细 SET 备注='改过' WHERE 序号=%1"_s.arg(key));
    }
    rows[0][kLineRemark] = u"我的"_s;
    rows[0][kLineStatus] = u"已完成"_s;
    CReport report;
    // One conflicting cell stops the whole save: 完成情况, which nobody else touched, is not stored
    // either, and no log entry is made.
    EXPECT_FALSE(SaveProductionLines(m_context, m_lines, rows, m_filled, report));
    EXPECT_EQ(report.RefusalText(), u"第1行的备注（现为“改过”）已在其他工作站修改，请重新查询。"_s);
    EXPECT_EQ(line(key, u"备注"_s), u"改过"_s);
    EXPECT_EQ(line(key, u"完成情况"_s), u"未下料"_s);
    EXPECT_TRUE(logContents().isEmpty());

    // A change elsewhere to a cell the operator left alone is no conflict.
    rows = fill(m_lines);
    {
        auto workstation = other();
        workstation->execute(u"UPDATE 生产明细 SET 颜色='红' WHERE 序号=%1"_s.arg(key));
    }
    rows[0][kLineStatus] = u"已完成"_s;
    // A fresh report drops the refusal collected above.
    report = CReport();
    EXPECT_TRUE(SaveProductionLines(m_context, m_lines, rows, m_filled, report));
    EXPECT_EQ(line(key, u"完成情况"_s), u"已完成"_s);
    // The grid still holds the old 颜色, but the cell equals its baseline, counts as unedited and
    // does not overwrite 红.
    EXPECT_EQ(line(key, u"颜色"_s), u"红"_s);
    // What was stored counts as filled: a second save of the same rows is no conflict.
    rows[0][kLineStatus] = u"已发货"_s;
    // The baseline was 未下料 at the fill and the table now holds 已完成. Had the first save not moved
    // the baseline along, this one would be refused as a conflict.
    EXPECT_TRUE(SaveProductionLines(m_context, m_lines, rows, m_filled, report));
    EXPECT_EQ(line(key, u"完成情况"_s), u"已发货"_s);
}

TEST_P(ProductionSaver, RefusedTextIsReportedAndTheRestStored)
{
    if (!ready())
        return;
    addOrder(7, u"2012-5-1"_s);
    const int key = addLine(7);
    GridRows rows = fill(m_lines);
    rows[0][kLineQuantity] = u"2a"_s;
    rows[0][kLineStatus] = u"已下料"_s;
    CReport report;
    // Text a field cannot take differs from a conflict: it costs one report entry, while the
    // status in the same row is stored and the result is true.
    ASSERT_TRUE(SaveProductionLines(m_context, m_lines, rows, m_filled, report));
    EXPECT_EQ(report.Texts(), QStringList{u"数量:2a数据中有非法字符!"_s});
    EXPECT_EQ(report.Entries()[0].style, CReport::Style::Application);
    EXPECT_EQ(line(key, u"数量"_s), u"2"_s);
    EXPECT_EQ(line(key, u"完成情况"_s), u"已下料"_s);
}

TEST_P(ProductionSaver, OrdersKeepTheirKeysAndHiddenAmounts)
{
    if (!ready())
        return;
    addOrder(7, u"2012-5-1"_s);
    addOrder(8, u"2012-5-2"_s);
    GridRows rows = fill(m_orders);
    ASSERT_EQ(rows.size(), 2);
    // Rows must be matched by key, not by position: after the swap rows[1] is order 7 and rows[0]
    // is order 8.
    std::swap(rows[0], rows[1]); // sorted by a column title
    rows[1][kOrderCustomer] = u"赵家"_s;
    // Order 8 loses the text that identifies it, which gives one 未找到生产单 while order 7 is still
    // saved.
    rows[0][1] = QString();
    CReport report;
    ASSERT_TRUE(SaveProductionOrders(m_context, m_orders, rows, m_filled, report));
    EXPECT_EQ(fieldOf(u"生产单"_s, u"生产单编码"_s, u"7"_s, u"客户"_s), u"赵家"_s);
    EXPECT_EQ(fieldOf(u"生产单"_s, u"生产单编码"_s, u"8"_s, u"客户"_s), u"王家"_s);
    // Shown as 1.2346, stored as it was.
    EXPECT_EQ(rows[1][kOrderAmount], u"1.2346"_s);
    // Writing the shown 1.2346 back would change the amount by 0.00004. The cell equals what was
    // filled, so it is left out of the save.
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 应收金额 FROM 生产单 WHERE 生产单编码=7"_s).toDouble(),
                     1.23456);
    EXPECT_EQ(report.Texts(), QStringList{u"未找到生产单"_s});
    EXPECT_EQ(logContents(), QStringList{u"订单|保存订单"_s});
}

TEST_P(ProductionSaver, DeleteRemovesTheOrderAndAllItsLines)
{
    if (!ready())
        return;
    addOrder(7, u"2012-5-1"_s);
    addOrder(8, u"2012-5-1"_s);
    addLine(7);
    addLine(7);
    const int kept = addLine(8);
    CReport report;
    ASSERT_TRUE(DeleteProductionOrder(m_context, u"7"_s, report));
    EXPECT_TRUE(report.IsEmpty());
    EXPECT_EQ(rowsOf(u"SELECT * FROM 生产单"_s), 1);
    EXPECT_EQ(rowsOf(u"SELECT * FROM 生产明细"_s), 1);
    EXPECT_EQ(line(kept, u"生产单编码"_s), u"8"_s);
    EXPECT_EQ(logContents(), QStringList{u"订单|删除订单:7"_s});

    // Blanks alone count as an empty code. The call is refused before anything is logged, so the
    // log keeps its single entry from the first deletion.
    EXPECT_FALSE(DeleteProductionOrder(m_context, u"  "_s, report));
    EXPECT_EQ(report.RefusalText(), u"编码为空，请检查数据"_s);
    EXPECT_EQ(report.Entries()[0].style, CReport::Style::PlainPrompt);
    EXPECT_EQ(logContents().size(), 1);
}

TEST_P(ProductionSaver, FailedDeleteLeavesOrderAndLines)
{
    if (!ready())
        return;
    addOrder(7, u"2012-5-1"_s);
    addLine(7);
    addLine(7);
    // The lines cannot be read once the order row is gone: the whole deletion goes back.
    conn().execute(u"ALTER TABLE 生产明细 RENAME TO 生产明细旧"_s);
    CReport report;
    EXPECT_THROW(DeleteProductionOrder(m_context, u"7"_s, report), db::DbError);
    // The table needs its name back before the counts below can read it.
    conn().execute(u"ALTER TABLE 生产明细旧 RENAME TO 生产明细"_s);
    EXPECT_EQ(rowsOf(u"SELECT * FROM 生产单 WHERE 生产单编码=7"_s), 1);
    EXPECT_EQ(rowsOf(u"SELECT * FROM 生产明细 WHERE 生产单编码=7"_s), 2);
    EXPECT_TRUE(logContents().isEmpty());
}

// The TEST_P bodies run once for each engine listed here and not at all without this.
INSTANTIATE_TEST_SUITE_P(Engines, ProductionSaver, allEngines(), EngineParamName());
