/*
 * Runs db::Recordset against the engines allEngines() lists: opening, walking, editing, portioned
 * reads and row copies. The fixture makes a fresh 仓库 table, addWarehouse() fills it through a
 * recordset and names() reads it back through another, so most tests start from data that has
 * already passed through the class under test. Concurrency tests open a second connection with
 * other() and write between the read and the update of the first. Refusals are checked through
 * errorOf(), whose empty text means that no error came. The order of steps matters throughout: a
 * recordset opened before a write is expected to keep what it read.
 */
#include "DbFixture.h"

#include "platform/db/DisplayText.h"

using db::FieldType;

// Parameterised by engine, so an expectation here has to hold on each engine the suite is
// instantiated with. A difference between engines has to be evened out below Recordset, not in the
// tests.
class RecordsetTest : public DbTest
{
protected:
    // When ready() is false the method leaves before touching conn(), so no table exists and a
    // test body must not count on one.
    void SetUp() override
    {
        DbTest::SetUp();
        if (!ready())
            return;
        // Tests read these columns by position as well as by name: 编码 is 0, 仓库代号 1, 仓库名称 2, 产品数量 3
        // and 备注 4. Inserting a column in between breaks value(2) and the field count of 5.
        conn().execute(u"CREATE TABLE 仓库 (编码 int IDENTITY(1,1), 仓库代号 char(10), "
                       "仓库名称 char(50), 产品数量 double, 备注 char(50))"_s);
    }
    // Leaves 备注 unset, so it stays NULL; the NULL tests build on that. 编码 comes from the engine,
    // so on the fresh table the first call gets 1 and the second 2, which the tests use in their
    // WHERE clauses.
    void addWarehouse(const QString& code, const QString& name, double quantity = 0)
    {
        db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
        rs.addNew();
        rs.setValue(u"仓库代号"_s, code);
        rs.setValue(u"仓库名称"_s, name);
        rs.setValue(u"产品数量"_s, quantity);
        rs.update();
    }
    // Keeps the rows in the order the engine gave them, without sorting, so a caller can compare
    // the order as well as the content. The statement must select 仓库名称.
    QStringList names(const QString& sql)
    {
        QStringList out;
        db::Recordset rs(conn(), sql);
        for (; !rs.isEOF(); rs.moveNext())
            out << rs.value(u"仓库名称"_s).toString();
        return out;
    }
};

// An empty result stands at its beginning and its end at once, yet still knows its five fields.
// Reading a value is an error there, because there is no current row.
TEST_P(RecordsetTest, EmptyResultIsAtBothEnds)
{
    db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
    EXPECT_TRUE(rs.isEmpty());
    EXPECT_TRUE(rs.isEOF());
    EXPECT_TRUE(rs.isBOF());
    EXPECT_EQ(rs.fieldCount(), 5);
    EXPECT_FALSE(errorOf([&] { rs.value(0); }).isEmpty());
    // Going to the first row of an empty result is no error and leaves it at the end, so a loop
    // may start with moveFirst() without testing isEmpty().
    rs.moveFirst();
    EXPECT_TRUE(rs.isEOF());
}

// Positions count from 0, and the walk has a place before the first row and one after the last.
// Stepping from the last row to the end is allowed; only a further moveNext() from there is an
// error.
TEST_P(RecordsetTest, WalksRowsAndReadsFieldsByNameAndPosition)
{
    addWarehouse(u"001"_s, u"总库"_s, 2.5);
    addWarehouse(u"002"_s, u"门店"_s);
    db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_FALSE(rs.isBOF());
    EXPECT_EQ(rs.value(0).toInt(), 1);
    // The type is checked apart from the number, since toInt() would also accept a text or a
    // 64-bit value.
    EXPECT_EQ(rs.value(0).typeId(), QMetaType::Int);
    EXPECT_EQ(rs.value(u"仓库代号"_s).toString(), u"001"_s);
    EXPECT_EQ(rs.value(2).toString(), u"总库"_s);
    EXPECT_EQ(rs.value(u"产品数量"_s).toDouble(), 2.5);
    EXPECT_TRUE(rs.isNull(u"备注"_s));
    rs.moveNext();
    EXPECT_EQ(rs.position(), 1);
    EXPECT_EQ(rs.value(u"仓库名称"_s).toString(), u"门店"_s);
    rs.moveNext();
    EXPECT_TRUE(rs.isEOF());
    EXPECT_FALSE(errorOf([&] { rs.moveNext(); }).isEmpty());
    // The refused moveNext() must leave the position at the end, so that one step back lands on
    // the last row, 002.
    rs.movePrevious();
    EXPECT_EQ(rs.value(u"仓库代号"_s).toString(), u"002"_s);
    rs.moveFirst();
    EXPECT_EQ(rs.value(u"仓库代号"_s).toString(), u"001"_s);
    rs.movePrevious();
    EXPECT_TRUE(rs.isBOF());
    rs.moveLast();
    EXPECT_EQ(rs.position(), 1);
    EXPECT_FALSE(errorOf([&] { rs.value(u"没有的字段"_s); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { rs.fieldInfo(9); }).isEmpty());
}

TEST_P(RecordsetTest, FieldNamesAreFoundWithoutRegardToAsciiCase)
{
    conn().execute(u"CREATE TABLE t (Name char(10))"_s);
    // Unquoted ASCII names fold to lower case on PostgreSQL; the program's names are Chinese.
    conn().execute(u"INSERT INTO t ([Name]) VALUES ('x')"_s);
    db::Recordset rs(conn(), u"SELECT * FROM t"_s);
    EXPECT_EQ(rs.value(u"NAME"_s).toString(), u"x"_s);
    // The lookup ignores case, but the name reported is the one the column was declared with, not
    // the one asked for.
    EXPECT_EQ(rs.fieldInfo(u"name"_s).name, u"Name"_s);
}

TEST_P(RecordsetTest, SnapshotDoesNotSeeLaterWrites)
{
    addWarehouse(u"001"_s, u"总库"_s);
    db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
    // The second row is written through the same connection while rs is open. The open recordset
    // still counts one row, so code that needs later rows has to open again.
    addWarehouse(u"002"_s, u"门店"_s);
    EXPECT_EQ(rs.recordCount(), 1);
}

// The table declares no automatic key, yet one of its rows can be edited and stored. Whatever
// identifies the row must not show up in SELECT *, which is why the field count has to be exactly
// the four declared columns.
TEST_P(RecordsetTest, KeylessTableHidesItsInsertionKey)
{
    conn().execute(
        u"CREATE TABLE 用户密码 (用户名 char(10), 密码 char(10), 权限 int, 备注 char(20))"_s);
    conn().execute(u"insert into  用户密码(用户名,密码,权限) values('管理员','381946',99)"_s);
    db::Recordset rs(conn(), u"SELECT * FROM 用户密码"_s);
    EXPECT_EQ(rs.fieldCount(), 4);
    EXPECT_EQ(rs.fieldInfo(0).name, u"用户名"_s);
    EXPECT_EQ(rs.value(u"权限"_s).toInt(), 99);
    EXPECT_EQ(rs.value(u"密码"_s).toString(), u"381946"_s);
    rs.setValue(u"备注"_s, u"在线"_s);
    rs.update();
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 用户密码"_s).toString(), u"在线"_s);
}

// On PostgreSQL an update writes a new version of the row, so a plain SELECT may return it in
// another place. Both ways of updating are tried, a direct statement on the middle row and a
// recordset edit on the first, and neither may move its row.
TEST_P(RecordsetTest, RowsComeInInsertionOrderAlsoAfterUpdates)
{
    conn().execute(u"CREATE TABLE 用户密码 (用户名 char(10), 权限 int)"_s);
    for (const QString& n : {u"管理员"_s, u"张三"_s, u"李四"_s})
        conn().execute(u"INSERT INTO 用户密码 (用户名, 权限) VALUES ("_s + db::quote(n) +
                       u", 1)"_s);
    conn().execute(u"UPDATE 用户密码 SET 用户名='阿张' WHERE 用户名='张三'"_s);
    {
        db::Recordset rs(conn(), u"SELECT * FROM 用户密码 WHERE 权限=1"_s);
        // The edit goes to the first row of the result, 管理员, since a freshly opened recordset
        // stands there. The other two rows keep 权限 1.
        rs.setValue(u"权限"_s, 99);
        rs.update();
    }
    db::Recordset rs(conn(), u"SELECT * FROM 用户密码"_s);
    QStringList order;
    for (; !rs.isEOF(); rs.moveNext())
        order << rs.value(0).toString();
    EXPECT_EQ(order, (QStringList{u"管理员"_s, u"阿张"_s, u"李四"_s}));
}

// Rows go in as 乙 (2), 甲 (1), 丙 (2), 丁 (1). Ascending by code gives 甲, 丁, 乙, 丙. Descending turns
// the codes round but not the ties, hence 乙, 丙, 甲, 丁 and not 丙, 乙, 丁, 甲.
TEST_P(RecordsetTest, InsertionOrderBreaksTiesOfAnOrderBy)
{
    addWarehouse(u"2"_s, u"乙"_s);
    addWarehouse(u"1"_s, u"甲"_s);
    addWarehouse(u"2"_s, u"丙"_s);
    addWarehouse(u"1"_s, u"丁"_s);
    EXPECT_EQ(names(u"SELECT * FROM 仓库 ORDER BY 仓库代号"_s),
              (QStringList{u"甲"_s, u"丁"_s, u"乙"_s, u"丙"_s}));
    EXPECT_EQ(names(u"SELECT * FROM 仓库 order by 仓库代号 DESC"_s),
              (QStringList{u"乙"_s, u"丙"_s, u"甲"_s, u"丁"_s}));
    EXPECT_EQ(names(u"SELECT 仓库名称 FROM 仓库 WHERE 仓库代号='1'"_s),
              (QStringList{u"甲"_s, u"丁"_s}));
    // With no ORDER BY, TOP 1 must still mean the row inserted first, 乙.
    EXPECT_EQ(names(u"SELECT TOP 1 * FROM 仓库"_s), (QStringList{u"乙"_s}));
}

TEST_P(RecordsetTest, AddNewGivesTheAutomaticKeyAtOnceAndNeverReusesIt)
{
    db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
    rs.addNew();
    EXPECT_TRUE(rs.isEditing());
    rs.setValue(u"仓库名称"_s, u"总库"_s);
    rs.update();
    EXPECT_FALSE(rs.isEditing());
    EXPECT_EQ(rs.value(u"编码"_s).toInt(), 1);
    EXPECT_EQ(rs.value(u"仓库名称"_s).toString(), u"总库"_s);
    // A new row may be stored with no value set at all; it still gets its key.
    rs.addNew();
    rs.update();
    EXPECT_EQ(rs.value(u"编码"_s).toInt(), 2);
    EXPECT_EQ(rs.recordCount(), 2);
    // Deletes the row with key 2, the highest so far. A key computed as the largest one plus one
    // would come out as 2 again.
    rs.deleteCurrent();
    rs.addNew();
    rs.update();
    EXPECT_EQ(rs.value(u"编码"_s).toInt(), 3); // the deleted last key is not given again
    EXPECT_FALSE(errorOf([&] { rs.setValue(u"编码"_s, 7); }).isEmpty());
}

// Cancelling returns to the row that was current before addNew(), with its own values. Since
// close() stores pending changes, the count after it shows that nothing of the cancelled row was
// left pending.
TEST_P(RecordsetTest, CancelUpdateDropsTheNewRow)
{
    addWarehouse(u"001"_s, u"总库"_s);
    db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
    rs.addNew();
    rs.setValue(u"仓库名称"_s, u"x"_s);
    rs.cancelUpdate();
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(u"仓库名称"_s).toString(), u"总库"_s);
    rs.close();
    EXPECT_EQ(count(u"仓库"_s), 1);
}

TEST_P(RecordsetTest, MovingOffAnEditedRowStoresIt)
{
    addWarehouse(u"001"_s, u"总库"_s);
    addWarehouse(u"002"_s, u"门店"_s);
    {
        db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
        // No update() is called: moveNext() stores the edit before it leaves the row. That
        // includes the step from the last row to the end, which is why row 2 is checked as well.
        // The code also has to come without the padding of char(10), or blanks would stand before
        // 号.
        for (; !rs.isEOF(); rs.moveNext())
            rs.setValue(u"备注"_s, rs.value(u"仓库代号"_s).toString() + u"号"_s);
    }
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 仓库 WHERE 编码=2"_s).toString(), u"002号"_s);
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 仓库 WHERE 编码=1"_s).toString(), u"001号"_s);
}

// close() stores what is pending, while the destructor drops it. Code that leaves a scope early,
// for instance through an exception, therefore loses the unsaved edit of the current row.
TEST_P(RecordsetTest, CloseStoresPendingChangesAndDestructionDiscardsThem)
{
    addWarehouse(u"001"_s, u"总库"_s);
    {
        db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
        rs.setValue(u"备注"_s, u"关闭时保存"_s);
        rs.close();
        EXPECT_FALSE(rs.isOpen());
    }
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 仓库"_s).toString(), u"关闭时保存"_s);
    {
        db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
        rs.setValue(u"备注"_s, u"丢弃"_s);
        // Starting a new row first stores the pending edit of the row being left, so 备注 reaches
        // the table. The new row itself is never stored, and the destructor drops it, leaving one
        // row.
        rs.addNew();
        rs.setValue(u"仓库名称"_s, u"丢弃"_s);
    }
    EXPECT_EQ(scalar(u"SELECT 备注 FROM 仓库"_s).toString(), u"丢弃"_s); // stored by addNew
    EXPECT_EQ(count(u"仓库"_s), 1);
}

TEST_P(RecordsetTest, DeleteCurrentAndWalkOn)
{
    for (int i = 1; i <= 5; ++i)
        addWarehouse(QString::number(i), u"库%1"_s.arg(i));
    db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
    // After deleteCurrent() the recordset still stands on the deleted row, so the loop makes its
    // usual single moveNext() whether or not it deleted. Of codes 1 to 5, the odd ones go and 2
    // and 4 remain.
    for (; !rs.isEOF(); rs.moveNext()) {
        if (rs.value(u"仓库代号"_s).toInt() % 2 == 1)
            rs.deleteCurrent();
    }
    EXPECT_EQ(rs.recordCount(), 2);
    rs.moveFirst();
    EXPECT_EQ(rs.value(u"仓库代号"_s).toString(), u"2"_s);
    // Deleted rows no longer count in positions: position 1 is the second remaining row, code 4.
    rs.moveTo(1);
    EXPECT_EQ(rs.value(u"仓库代号"_s).toString(), u"4"_s);
    EXPECT_EQ(rs.position(), 1);
    EXPECT_EQ(names(u"SELECT * FROM 仓库"_s), (QStringList{u"库2"_s, u"库4"_s}));
}

// The place of a deleted row cannot be read, but it can be left. With the only row deleted, the
// next step is the end.
TEST_P(RecordsetTest, ValueOfADeletedRowIsAnError)
{
    addWarehouse(u"1"_s, u"甲"_s);
    db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
    rs.deleteCurrent();
    EXPECT_FALSE(errorOf([&] { rs.value(0); }).isEmpty());
    rs.moveNext();
    EXPECT_TRUE(rs.isEOF());
}

TEST_P(RecordsetTest, BinaryValuesRoundTrip)
{
    conn().execute(u"CREATE TABLE 产品 (产品编码 int IDENTITY(1,1), 图片 image)"_s);
    QByteArray picture(70000, '\0');
    // Since 7 and 256 have no common factor, the bytes run through all 256 values, then repeat.
    // Zero bytes, quotes and backslashes are thus all in the picture, and a path that treats it as
    // text or stops at a zero would show.
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7);
    {
        db::Recordset rs(conn(), u"SELECT * FROM 产品"_s);
        rs.addNew();
        rs.setValue(u"图片"_s, picture);
        rs.update();
        // Read back from the recordset that stored it; the second recordset below then reads it
        // from the table.
        EXPECT_EQ(rs.value(u"图片"_s).toByteArray(), picture);
    }
    db::Recordset rs(conn(), u"SELECT * FROM 产品"_s);
    EXPECT_EQ(rs.fieldInfo(1).type, FieldType::Binary);
    EXPECT_EQ(rs.value(u"图片"_s).toByteArray(), picture);
    EXPECT_FALSE(errorOf([&] { rs.setValue(u"图片"_s, 12); }).isEmpty());
}

// A grouped, joined, distinct or counted row does not stand for one whole stored row, so there is
// nothing to write an edit back to. The last statement shows that a plain column list without 编码
// is read-only too.
TEST_P(RecordsetTest, QueriesOfTheGeneralToolAreReadOnly)
{
    addWarehouse(u"001"_s, u"总库"_s, 3);
    addWarehouse(u"002"_s, u"门店"_s, 4);
    conn().execute(
        u"CREATE TABLE 产品仓库分布 (编码 int IDENTITY(1,1), 仓库代号 char(10), 产品数量 double)"_s);
    conn().execute(u"INSERT INTO 产品仓库分布 (仓库代号, 产品数量) VALUES ('001', 5)"_s);
    // The join is used again below as statements[2], so its place in the list matters.
    const QString statements[] = {
        u"SELECT COUNT(*) FROM 仓库"_s,
        u"SELECT 仓库代号, SUM(产品数量) AS 合计 FROM 仓库 GROUP BY 仓库代号"_s,
        u"SELECT a.仓库名称, b.产品数量 FROM 仓库 a INNER JOIN 产品仓库分布 b ON a.仓库代号=b.仓库代号"_s,
        u"SELECT * FROM 仓库, 产品仓库分布"_s,
        u"SELECT DISTINCT 仓库代号 FROM 仓库"_s,
        u"SELECT 仓库名称 FROM 仓库"_s,
    };
    for (const QString& sql : statements) {
        db::Recordset rs(conn(), sql);
        ASSERT_FALSE(rs.isEmpty()) << sql.toStdString();
        const QString message = errorOf([&] { rs.setValue(0, 1); });
        EXPECT_TRUE(message.contains(u"只读"_s)) << sql.toStdString();
        EXPECT_FALSE(errorOf([&] { rs.addNew(); }).isEmpty());
        EXPECT_FALSE(errorOf([&] { rs.deleteCurrent(); }).isEmpty());
    }
    db::Recordset sum(conn(), u"SELECT SUM(产品数量) AS 合计, COUNT(*) FROM 仓库"_s);
    EXPECT_EQ(sum.fieldInfo(0).name, u"合计"_s);
    EXPECT_EQ(sum.fieldInfo(0).type, FieldType::Double);
    EXPECT_EQ(sum.value(0).toDouble(), 7.0);
    EXPECT_EQ(sum.value(1).toInt(), 2);
    // Through a join, a column still reports its declared type and size: char(50) gives FixedText
    // and 50.
    db::Recordset join(conn(), statements[2]);
    EXPECT_EQ(join.fieldInfo(0).type, FieldType::FixedText);
    EXPECT_EQ(join.fieldInfo(0).definedSize, 50);
}

TEST_P(RecordsetTest, OnlySelectOpensARecordset)
{
    EXPECT_FALSE(errorOf([&] { db::Recordset rs(conn(), u"DELETE FROM 仓库"_s); }).isEmpty());
}

// --- optimistic update and relative counters

TEST_P(RecordsetTest, UpdateOfARowChangedElsewhereFailsAndKeepsTheLocalRow)
{
    // The name was read as 总库 but is 改名 in the table when update() runs, so the update is refused.
    // The refused edit is dropped: the recordset shows the 总库 it had read, neither the new text
    // nor the other connection's, and is no longer editing.
    addWarehouse(u"001"_s, u"总库"_s);
    db::Recordset mine(conn(), u"SELECT * FROM 仓库"_s);
    auto second = other();
    second->execute(u"UPDATE 仓库 SET 仓库名称='改名' WHERE 编码=1"_s);
    mine.setValue(u"仓库名称"_s, u"我的名字"_s);
    const QString message = errorOf([&] { mine.update(); });
    EXPECT_TRUE(message.contains(u"其他用户"_s)) << message.toStdString();
    EXPECT_EQ(mine.value(u"仓库名称"_s).toString(), u"总库"_s);
    EXPECT_FALSE(mine.isEditing());
    EXPECT_EQ(scalar(u"SELECT 仓库名称 FROM 仓库"_s).toString(), u"改名"_s);
}

// Only the columns being changed are compared and written. The other connection's 备注 neither
// blocks the update of 仓库名称 nor is overwritten with the NULL this recordset had read.
TEST_P(RecordsetTest, UpdateOfOtherColumnsStillSucceeds)
{
    addWarehouse(u"001"_s, u"总库"_s);
    db::Recordset mine(conn(), u"SELECT * FROM 仓库"_s);
    other()->execute(u"UPDATE 仓库 SET 备注='别处改的' WHERE 编码=1"_s);
    mine.setValue(u"仓库名称"_s, u"我的名字"_s); // read value unchanged: NULL-safe check passes
    mine.update();
    db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
    EXPECT_EQ(rs.value(u"仓库名称"_s).toString(), u"我的名字"_s);
    EXPECT_EQ(rs.value(u"备注"_s).toString(), u"别处改的"_s);
}

// In SQL a comparison with NULL by = is neither true nor false, so the check needs a form that
// handles NULL. Here NULL was read and 'x' is stored, which has to count as a change.
TEST_P(RecordsetTest, NullColumnsTakePartInTheCheck)
{
    addWarehouse(u"001"_s, u"总库"_s);
    db::Recordset mine(conn(), u"SELECT * FROM 仓库"_s); // 备注 read as NULL
    other()->execute(u"UPDATE 仓库 SET 备注='x'"_s);
    mine.setValue(u"备注"_s, u"y"_s);
    EXPECT_FALSE(errorOf([&] { mine.update(); }).isEmpty());
}

// A statement that finds no row is no error to the engine itself. Recordset has to report it, for
// the update as well as for the delete.
TEST_P(RecordsetTest, UpdateOfARowDeletedElsewhereFails)
{
    addWarehouse(u"001"_s, u"总库"_s);
    db::Recordset mine(conn(), u"SELECT * FROM 仓库"_s);
    other()->execute(u"DELETE FROM 仓库"_s);
    mine.setValue(u"备注"_s, u"y"_s);
    EXPECT_FALSE(errorOf([&] { mine.update(); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { mine.deleteCurrent(); }).isEmpty());
}

// addToValue() sends the amount and not the result. Both recordsets read 10; one adds 5 and the
// other takes 3, and the table ends at 12. With setValue() the second writer would be refused,
// because the value it read has changed.
TEST_P(RecordsetTest, CountersMoveRelativelySoTwoWorkstationsBothCount)
{
    addWarehouse(u"001"_s, u"总库"_s, 10);
    db::Recordset mine(conn(), u"SELECT * FROM 仓库"_s);
    auto second = other();
    db::Recordset theirs(*second, u"SELECT * FROM 仓库"_s);
    theirs.addToValue(u"产品数量"_s, 5);
    theirs.update();
    mine.addToValue(u"产品数量"_s, -3);
    EXPECT_EQ(mine.value(u"产品数量"_s).toDouble(), 7.0); // pending: read value + amount
    mine.update();
    // The recordset keeps its own arithmetic, 10 - 3 = 7, and does not take up the 12 now stored.
    // Code that needs the true counter must read it again.
    EXPECT_EQ(mine.value(u"产品数量"_s).toDouble(), 7.0);
    EXPECT_EQ(scalar(u"SELECT 产品数量 FROM 仓库"_s).toDouble(), 12.0);
}

// Amounts added before one update() gather up: NULL counts as 0, then 2.5 and 1 make 3.5. In plain
// SQL, NULL plus an amount would stay NULL. A text column takes no amounts.
TEST_P(RecordsetTest, CounterStartsFromZeroWhenNull)
{
    conn().execute(u"CREATE TABLE 收支明细表 (收支类别 char(10), 现金 double, 次数 int)"_s);
    conn().execute(u"INSERT INTO 收支明细表 (收支类别) VALUES ('合计项')"_s);
    db::Recordset rs(conn(), u"SELECT * FROM 收支明细表"_s);
    rs.addToValue(u"现金"_s, 2.5);
    rs.addToValue(u"现金"_s, 1);
    rs.addToValue(u"次数"_s, 2);
    rs.update();
    EXPECT_EQ(scalar(u"SELECT 现金 FROM 收支明细表"_s).toDouble(), 3.5);
    EXPECT_EQ(scalar(u"SELECT 次数 FROM 收支明细表"_s).toInt(), 2);
    EXPECT_FALSE(errorOf([&] { rs.addToValue(u"收支类别"_s, 1); }).isEmpty());
}

// GoogleTest also applies this to the TEST_P tests of the suite defined further down, so new ones
// need no second instantiation.
INSTANTIATE_TEST_SUITE_P(Engines, RecordsetTest, allEngines(), EngineParamName());

// Compares the direct way to a field's text with displayText() of its value. It fixes that the two
// agree, not what the text looks like.
TEST_P(RecordsetTest, TextOfAFieldIsTheDisplayTextOfItsValue)
{
    conn().execute(u"CREATE TABLE 值 (编码 int IDENTITY(1,1), 数 double, 整 int, 日 datetime, "
                   "文 char(10), 真 bit)"_s);
    // Values where a shortcut could drift from the general way: very small and very large doubles,
    // many decimals, the largest 32-bit integer, NULL in each column, trailing blanks, a leading
    // U+FEFF, a time without a date, and 1899-12-30, day zero of OLE dates.
    const QStringList rows = {
        u"2.5, 3, #2008-1-5#, 'a  ', 1"_s,
        u"0.0001, -7, #2008-1-5 9:05:03#, '', 0"_s,
        u"0.00001, 0, #2024-12-31 23:59#, '中文', 1"_s,
        u"123456.78901, 2147483647, NULL, NULL, NULL"_s,
        u"-0.25, NULL, #1999-3-1 0:00:01#, 'x', 0"_s,
        u"1e20, 1, #2008-1-5#, 'y', 1"_s,
        u"1234567890123.25, 1, #2008-1-5#, 'y', 1"_s,
        u"12345678901.2345, 1, #2008-1-5#, 'y', 1"_s,
        u"NULL, 1, #2008-1-5#, 'y', 1"_s,
        u"0, 1, #2008-1-5#, 'y', 1"_s,
        u"-3, 1, #2008-1-5#, 'y', 1"_s,
        u"1, 1, #2008-1-5#, '\uFEFF表 ', 1"_s,
        u"1, 1, #9:05:03#, 'y', 1"_s,
        u"1, 1, #1899-12-30#, 'y', 1"_s,
    };
    for (const QString& row : rows)
        conn().execute(u"INSERT INTO 值 (数, 整, 日, 文, 真) VALUES ("_s + row + u')');
    // The last two columns are computed, so their type has to come from the expression and not
    // from a declared column.
    db::Recordset rs(conn(), u"SELECT 数, 整, 日, 文, 真, 数 * 2 AS 倍, 文 & 'z' AS 接 FROM 值"_s);
    int n = 0;
    for (; !rs.isEOF(); rs.moveNext(), ++n) {
        for (int i = 0; i < rs.fieldCount(); ++i) {
            EXPECT_EQ(rs.text(i), db::displayText(rs.fieldInfo(i).type, rs.value(i)))
                << "row " << n << " field " << i;
            // A fill's row built end to end holds the same texts.
            QString row = u"前"_s;
            // The row already holds 前, so a version that replaced the text instead of appending to
            // it would fail.
            rs.appendText(i, row);
            EXPECT_EQ(row, u"前"_s + rs.text(i)) << "row " << n << " field " << i;
        }
    }
    // Without this count, a result that came back empty would pass the loop unseen.
    EXPECT_EQ(n, rows.size());
}

// A field read as a day: the date of a date and time, of a text that reads as one; none for
// NULL and what is no date.
TEST_P(RecordsetTest, DateOfAFieldIsTheDayOfItsValue)
{
    conn().execute(
        u"CREATE TABLE 日子 (编码 int IDENTITY(1,1), 日 datetime, 文 char(20), 数 double)"_s);
    struct Case
    {
        QString row;
        // day is expected of field 0, the datetime, and textDay of field 1, the text. They differ
        // where both are set, so a mix-up of the fields shows.
        std::optional<QDate> day, textDay;
    };
    const Case cases[] = {
        {u"#2008-1-5#, '2008-1-6', 1"_s, QDate(2008, 1, 5), QDate(2008, 1, 6)},
        {u"#2024-12-31 23:59:59#, '2024-2-29 9:05:03', 2"_s, QDate(2024, 12, 31),
         QDate(2024, 2, 29)},
        {u"NULL, NULL, NULL"_s, std::nullopt, std::nullopt},
        {u"#1999-3-1 0:00:01#, '布艺沙发', 3"_s, QDate(1999, 3, 1), std::nullopt},
    };
    for (const Case& c : cases)
        conn().execute(u"INSERT INTO 日子 (日, 文, 数) VALUES ("_s + c.row + u')');
    db::Recordset rs(conn(), u"SELECT 日, 文, 数 FROM 日子 ORDER BY 编码"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        ASSERT_FALSE(rs.isEOF());
        EXPECT_EQ(rs.date(0), c.day);
        EXPECT_EQ(rs.date(1), c.textDay);
        // The numbers are not NULL, but a number is not taken as a count of days.
        EXPECT_EQ(rs.date(2), std::nullopt);
        rs.moveNext();
    }
}

// A statement made ready before its first open runs nothing and reads the same rows; only a
// SELECT is made ready.
TEST_P(RecordsetTest, PreparedStatementOpensAsBefore)
{
    addWarehouse(u"001"_s, u"库1"_s);
    addWarehouse(u"002"_s, u"库2"_s);
    const QString sql = u"SELECT * FROM 仓库 WHERE 仓库代号=? ORDER BY 编码"_s;
    // Taken after the two rows are written, so that the difference shows only what prepare()
    // itself sends.
    const qint64 before = conn().statementCount();
    db::Recordset::prepare(conn(), sql, 1);
    db::Recordset::prepare(conn(), sql, 1); // once is enough
    EXPECT_EQ(conn().statementCount(), before);
    EXPECT_EQ(names(u"SELECT * FROM 仓库 WHERE 1=1"_s).size(), 2);
    db::Recordset rs(conn(), sql, {u"002"_s});
    ASSERT_FALSE(rs.isEOF());
    EXPECT_EQ(rs.text(u"仓库名称"_s), u"库2"_s);
    // A recordset opened from a prepared statement has to stay editable like any other.
    rs.setValue(u"备注"_s, u"看过"_s);
    rs.update();
    EXPECT_EQ(names(u"SELECT * FROM 仓库 WHERE 备注='看过'"_s), QStringList{u"库2"_s});
    EXPECT_FALSE(errorOf([&] {
                     db::Recordset::prepare(conn(), u"DELETE FROM 仓库 WHERE 编码=?"_s, 1);
                 }).isEmpty());
    // Inside a transaction, and again after it, as the first open would find it.
    db::Transaction transaction(conn());
    db::Recordset::prepare(conn(), u"SELECT * FROM 仓库 WHERE 编码=?"_s, 1);
    EXPECT_EQ(db::Recordset(conn(), u"SELECT * FROM 仓库 WHERE 编码=?"_s, {1}).recordCount(), 1);
    transaction.commit();
}

TEST_P(RecordsetTest, ReadsInPortionsAsTheWalkGoesOn)
{
    for (int i = 1; i <= 7; ++i)
        addWarehouse(u"00%1"_s.arg(i), u"库%1"_s.arg(i));
    const QString sql = u"SELECT * FROM 仓库"_s;
    struct Case
    {
        int stopAfter; // rows walked before the reader stops; 0: walks to the end
        QStringList expected;
    };
    const Case cases[] = {
        {0, {u"库1"_s, u"库2"_s, u"库3"_s, u"库4"_s, u"库5"_s, u"库6"_s, u"库7"_s}},
        {3, {u"库1"_s, u"库2"_s, u"库3"_s}},
    };
    for (const Case& c : cases) {
        db::Recordset rs;
        // Seven rows in portions of three: the open reads the first portion only, so recordCount()
        // tells the rows read so far and not the size of the result.
        rs.openInPortions(conn(), sql, 3);
        // The first portion only, before anything else is read.
        EXPECT_EQ(rs.recordCount(), 3);
        EXPECT_TRUE(rs.isReading());
        // Editing has to wait until the reading is over, by reaching the end or by stopReading().
        EXPECT_FALSE(errorOf([&] { rs.setValue(u"备注"_s, u"x"_s); }).isEmpty());
        QStringList walked;
        for (; !rs.isEOF(); rs.moveNext()) {
            walked << rs.value(u"仓库名称"_s).toString();
            // With stopAfter 0 this never matches, as walked holds at least one row here. With 3
            // it stops on the last row of the first portion, and the next moveNext() gives the end
            // instead of reading on.
            if (int(walked.size()) == c.stopAfter)
                rs.stopReading();
        }
        EXPECT_EQ(walked, c.expected);
        EXPECT_FALSE(rs.isReading());
        EXPECT_EQ(rs.recordCount(), c.expected.size());
        // Read to its end (or stopped), the recordset is an ordinary one again.
        rs.moveFirst();
        rs.setValue(u"备注"_s, u"看过"_s);
        rs.update();
    }
    EXPECT_EQ(names(u"SELECT * FROM 仓库 WHERE 备注='看过'"_s), QStringList{u"库1"_s});
    // Other statements run on the connection between the portions.
    db::Recordset rs;
    rs.openInPortions(conn(), sql, 2);
    // The changed row lies in a portion not yet read. The walk must still give seven rows, none
    // lost and none twice.
    conn().execute(u"UPDATE 仓库 SET 备注='又' WHERE 仓库代号='007'"_s);
    int n = 0;
    for (; !rs.isEOF(); rs.moveNext())
        ++n;
    EXPECT_EQ(n, 7);
}

TEST_P(RecordsetTest, PortionsBindTheStatementsValues)
{
    // Names a pasted text would break: an apostrophe, and a "%2" that an .arg() would fill.
    const QStringList stored = {u"木'工坊"_s, u"百分%2"_s, u"库3"_s, u"木'工坊"_s};
    for (int i = 0; i < stored.size(); ++i)
        addWarehouse(u"00%1"_s.arg(i + 1), stored[i]);
    // With portions of one row, 木'工坊 needs a further portion to find row 004 after row 001, so the
    // bound value has to hold beyond the first read.
    for (const QString& name : {u"木'工坊"_s, u"百分%2"_s}) {
        db::Recordset rs;
        rs.openInPortions(conn(), u"SELECT * FROM 仓库 WHERE 仓库名称=? ORDER BY 仓库代号"_s, 1,
                          {name});
        QStringList walked;
        for (; !rs.isEOF(); rs.moveNext())
            walked << rs.value(u"仓库代号"_s).toString().trimmed();
        EXPECT_EQ(walked,
                  name == u"百分%2"_s ? QStringList{u"002"_s} : (QStringList{u"001"_s, u"004"_s}))
            << name.toStdString();
    }
}

TEST_P(RecordsetTest, ForwardWalkHoldsOnePortionAndNeverGoesBack)
{
    for (int i = 1; i <= 7; ++i)
        addWarehouse(u"00%1"_s.arg(i), u"库%1"_s.arg(i), i);
    db::Recordset rs;
    rs.openForward(conn(), u"SELECT * FROM 仓库 ORDER BY 仓库代号"_s, 3);
    QStringList walked;
    QList<int> positions, counts;
    // moveFirst() is allowed here because the first portion is still held. After the walk it is
    // refused, since those rows have been let go.
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        walked << rs.text(u"仓库名称"_s) + u'/' + rs.text(u"产品数量"_s);
        positions << rs.position();
        counts << rs.recordCount();
    }
    EXPECT_EQ(walked, (QStringList{u"库1/1"_s, u"库2/2"_s, u"库3/3"_s, u"库4/4"_s, u"库5/5"_s,
                                   u"库6/6"_s, u"库7/7"_s}));
    EXPECT_EQ(positions, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    // The rows read so far: a portion at a time.
    EXPECT_EQ(counts, (QList<int>{3, 3, 3, 6, 6, 6, 7}));
    EXPECT_EQ(rs.recordCount(), 7);
    EXPECT_FALSE(errorOf([&] { rs.moveFirst(); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { rs.moveTo(1); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { rs.moveLast(); }).isEmpty());

    // Within the portion it stands in, the walk may still move; editing is refused.
    db::Recordset again;
    again.openForward(conn(), u"SELECT * FROM 仓库 ORDER BY 仓库代号"_s, 3);
    again.moveTo(1);
    EXPECT_EQ(again.text(u"仓库名称"_s), u"库2"_s);
    again.movePrevious();
    EXPECT_EQ(again.text(u"仓库名称"_s), u"库1"_s);
    EXPECT_FALSE(errorOf([&] { again.setValue(u"备注"_s, u"x"_s); }).isEmpty());
    // Goes forward past the portion held, reading as far as needed. The position counts from the
    // start of the whole walk, so 5 is the sixth row and not a place within its portion.
    again.moveTo(5);
    EXPECT_EQ(again.text(u"仓库名称"_s), u"库6"_s);
    EXPECT_EQ(again.position(), 5);
}

// Rows copied from recordsets give the values read, after the recordsets changed them or are
// gone: a snapshot read at once, one read in portions, and a forward walk that lets its rows go.
TEST_P(RecordsetTest, RowCopiesOutliveTheirRecordsets)
{
    for (int i = 1; i <= 5; ++i)
        addWarehouse(u"00%1"_s.arg(i), u"库%1"_s.arg(i), i + 0.25);
    const QString sql = u"SELECT * FROM 仓库 ORDER BY 仓库代号"_s;
    enum class Open { AtOnce, InPortions, Forward };
    db::RowCopies copies;
    QList<QVariantList> read;
    for (const Open how : {Open::AtOnce, Open::InPortions, Open::Forward}) {
        // Lives for one pass only, so by the time the copies are compared all three recordsets are
        // gone.
        db::Recordset rs;
        if (how == Open::AtOnce)
            rs.open(conn(), sql);
        else if (how == Open::InPortions)
            rs.openInPortions(conn(), sql, 2);
        else
            rs.openForward(conn(), sql, 2);
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            QVariantList values;
            for (int f = 0; f < rs.fieldCount(); ++f)
                values << rs.value(f);
            read << values;
            // append() returns the row's index among the copies. The values were just added to
            // read, so its last index is the same number, and it runs on across the three
            // recordsets.
            EXPECT_EQ(copies.append(rs), read.size() - 1);
        }
        // Changes the first row after it was copied. The copy must keep 库1, while the two later
        // passes read the new name, which read then holds as well.
        if (how == Open::AtOnce) {
            rs.moveFirst();
            rs.setValue(u"仓库名称"_s, u"改过的名称"_s);
            rs.update();
        }
    }
    ASSERT_EQ(copies.rowCount(), 15);
    EXPECT_EQ(read[0][2].toString(), u"库1"_s);
    for (int row = 0; row < copies.rowCount(); ++row) {
        ASSERT_EQ(copies.fieldCount(row), read[row].size());
        for (int f = 0; f < copies.fieldCount(row); ++f) {
            EXPECT_EQ(copies.value(row, f), read[row][f]) << row << ' ' << f;
            // QVariant finds an int and a double of the same value equal, so the type is compared
            // separately.
            EXPECT_EQ(copies.value(row, f).typeId(), read[row][f].typeId()) << row << ' ' << f;
        }
    }
    // Cleared, the copies start again from the next recordset.
    copies.clear();
    EXPECT_EQ(copies.rowCount(), 0);
    db::Recordset rs(conn(), u"SELECT 仓库名称 FROM 仓库 WHERE 仓库代号='002'"_s);
    EXPECT_EQ(copies.append(rs), 0);
    rs.close();
    EXPECT_EQ(copies.value(0, 0), QVariant(u"库2"_s));
    EXPECT_EQ(copies.fieldCount(0), 1);
}

// A statement opened again after its table was made anew finds the new table's columns, though
// their names are the same.
TEST_P(RecordsetTest, StatementOpenedAgainFindsItsTableMadeAnew)
{
    const QString sql = u"SELECT * FROM 临时"_s;
    conn().execute(u"CREATE TABLE 临时 (编码 int IDENTITY(1,1), 值 char(10))"_s);
    conn().execute(u"INSERT INTO 临时 (值) VALUES ('12')"_s);
    // The second round opens the same text again, so anything remembered from the first open is in
    // use before the table is replaced.
    for (int open = 0; open < 2; ++open) {
        db::Recordset rs(conn(), sql);
        EXPECT_EQ(rs.fieldInfo(u"值"_s).type, FieldType::FixedText);
        EXPECT_EQ(rs.fieldInfo(u"值"_s).definedSize, 10);
        EXPECT_TRUE(rs.fieldInfo(u"编码"_s).autoIncrement);
        EXPECT_EQ(rs.value(u"值"_s), QVariant(u"12"_s));
    }
    conn().execute(u"DROP TABLE 临时"_s);
    // Same names, other types: 编码 loses its automatic key and 值 becomes a double. Column details
    // remembered by statement text or by name alone would still say char(10).
    conn().execute(u"CREATE TABLE 临时 (编码 int, 值 double)"_s);
    conn().execute(u"INSERT INTO 临时 (编码, 值) VALUES (1, 12)"_s);
    db::Recordset rs(conn(), sql);
    EXPECT_EQ(rs.fieldInfo(u"值"_s).type, FieldType::Double);
    EXPECT_FALSE(rs.fieldInfo(u"编码"_s).autoIncrement);
    EXPECT_EQ(rs.value(u"值"_s), QVariant(12.0));
    rs.setValue(u"值"_s, 13.5);
    rs.update();
    EXPECT_EQ(db::Recordset(conn(), sql).value(u"值"_s), QVariant(13.5));
}

// A field's number is its value as a number, whatever the field and the value: NULL none, a text
// what its value converts to, an edited field its pending value.
TEST_P(RecordsetTest, NumberOfAFieldIsItsValueAsANumber)
{
    addWarehouse(u"001"_s, u"库1"_s, 2.5);
    addWarehouse(u"002"_s, u"12"_s, -3);
    // Inserted directly, because addWarehouse() would store 0 as the quantity and an actual NULL
    // is needed.
    conn().execute(u"INSERT INTO 仓库 (仓库代号) VALUES ('003')"_s);
    for (const QString& sql : {u"SELECT * FROM 仓库 ORDER BY 编码"_s,
                               u"SELECT 编码, 产品数量 * 2 AS 双倍, 仓库名称 FROM 仓库"_s}) {
        db::Recordset rs(conn(), sql);
        int rows = 0;
        for (; !rs.isEOF(); rs.moveNext(), ++rows) {
            for (int f = 0; f < rs.fieldCount(); ++f) {
                const QVariant value = rs.value(f);
                EXPECT_EQ(rs.number(f),
                          value.isValid() ? std::optional(value.toDouble()) : std::nullopt)
                    << sql.toStdString() << ' ' << rows << ' ' << f;
            }
        }
        EXPECT_EQ(rows, 3);
    }
    db::Recordset rs(conn(), u"SELECT * FROM 仓库 ORDER BY 编码"_s);
    const int quantity = rs.fieldIndex(u"产品数量"_s);
    EXPECT_EQ(rs.number(quantity), 2.5);
    rs.setValue(quantity, 7);
    EXPECT_EQ(rs.number(quantity), 7.0);
    rs.moveLast();
    EXPECT_EQ(rs.number(quantity), std::nullopt);
}

// A text is shown without its trailing blanks, however many the column's size pads it with;
// blanks inside it stay.
TEST_P(RecordsetTest, TextsLoseTheirTrailingBlanksOnly)
{
    const QStringList stored = {u""_s,         u" "_s,          u"        "_s,
                                u"a b"_s,      u"a b       "_s, u"12345678 "_s,
                                u" 1234567"_s, u"木工 坊  "_s,  u"x                 "_s};
    for (int i = 0; i < stored.size(); ++i)
        addWarehouse(u"%1"_s.arg(i, 3, 10, QChar(u'0')), stored[i]);
    db::Recordset rs(conn(), u"SELECT 仓库名称, 备注 FROM 仓库 ORDER BY 仓库代号"_s);
    for (const QString& text : stored) {
        ASSERT_FALSE(rs.isEOF());
        QString shown = text;
        // Takes off U+0020 only, at the end only. QString::trimmed() would also remove leading
        // blanks and other white space.
        while (shown.endsWith(u' '))
            shown.chop(1);
        QString row;
        quint32 ends[2];
        const int fields[] = {0, 1};
        // ends[k] is where the text of the k-th field ends within row. 备注 is NULL and adds
        // nothing, so both ends are equal: "a b" followed by blanks gives 3 and 3.
        rs.appendTexts(fields, 2, row, ends);
        EXPECT_EQ(rs.text(0), shown) << text.toStdString();
        EXPECT_EQ(row, shown) << text.toStdString();
        EXPECT_EQ(ends[0], quint32(shown.size()));
        EXPECT_EQ(ends[1], quint32(shown.size()));
        rs.moveNext();
    }
}

// A result with more values than a server's result is held for reads as a small one does, and its
// rows copied keep their values.
TEST_P(RecordsetTest, BigResultsReadAsSmallOnes)
{
    addWarehouse(u"001"_s, u"库 1"_s, 1.5);
    // Each round copies the whole table into itself, so one row becomes 2^17 = 131072, or 655360
    // values over five fields. 备注 is not copied and stays NULL.
    for (int i = 0; i < 17; ++i) // 2^17 rows of five fields
        conn().execute(u"INSERT INTO 仓库 (仓库代号, 仓库名称, 产品数量) "
                       "SELECT 仓库代号, 仓库名称, 产品数量 FROM 仓库"_s);
    db::RowCopies copies;
    // Kept outside the block, because the field index is still needed for the copy once the
    // recordset is gone.
    int name = -1;
    {
        db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
        EXPECT_EQ(rs.recordCount(), 1 << 17);
        name = rs.fieldIndex(u"仓库名称"_s);
        // The last row is the one furthest into the large result, where a wrong offset would show.
        rs.moveLast();
        EXPECT_EQ(rs.text(name), u"库 1"_s);
        EXPECT_EQ(rs.value(u"产品数量"_s), QVariant(1.5));
        EXPECT_EQ(rs.number(rs.fieldIndex(u"产品数量"_s)), 1.5);
        EXPECT_FALSE(rs.value(u"备注"_s).isValid());
        copies.append(rs);
    }
    EXPECT_EQ(copies.value(0, name), QVariant(u"库 1"_s));
}
