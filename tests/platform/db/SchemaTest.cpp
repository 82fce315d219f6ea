/*
 * Checks the database layer's Jet-style SQL from the outside: DDL is executed through the
 * connection, and the resulting columns are then read back as recordset metadata or scalar
 * results. The parameterised cases get their connection from the fixture and build their own
 * tables, so a case depends on no rows left by another. Date-literal and tokenizer cases call the
 * translator functions directly and need no connection. Refusals are checked through errorOf,
 * whose text is empty when nothing was thrown, so a non-empty result means the statement was
 * rejected.
 */
#include "DbFixture.h"

#include "platform/db/Backend.h"
#include "platform/db/jet/JetTranslator.h"
#include "platform/db/Value.h"

using db::FieldType;

struct TypeCase
{
    const char* ddl;
    FieldType type;
    // The length given in the declaration, or 0 where the type is written without one: varchar(50)
    // reads back as 50, memo as 0.
    int size;
};

// Adds nothing to its base; the separate class gives the suite its own parameter list, an engine
// paired with a TypeCase.
class DeclaredTypeTest : public DbCaseTest<TypeCase>
{
};

TEST_P(DeclaredTypeTest, ColumnReadsBackWithItsTypeAndSize)
{
    const TypeCase& c = testCase();
    // The key column comes first so that the column under test always has index 1 and the table
    // already has an automatic column, which the new one must not be mistaken for.
    conn().execute(u"CREATE TABLE t (k int IDENTITY(1,1))"_s);
    // The spelling is pasted in unchanged, so a blank before the parenthesis, as in "CHAR (250)",
    // reaches the parser as written.
    conn().execute(u"alter table t add COLUMN c "_s + QString::fromUtf8(c.ddl));
    db::Recordset rs(conn(), u"SELECT * FROM t"_s);
    // An ASSERT, because the lines below index field 1 and mean nothing if the column was not
    // added.
    ASSERT_EQ(rs.fieldCount(), 2);
    EXPECT_EQ(rs.fieldInfo(1).type, c.type) << c.ddl;
    EXPECT_EQ(rs.fieldInfo(1).definedSize, c.size) << c.ddl;
    EXPECT_FALSE(rs.fieldInfo(1).autoIncrement);
}

// Combine runs every spelling on every engine from allEngines(). A length can change the type as
// well as the size: text(20) is FixedText of 20, while bare text is Text of 0.
INSTANTIATE_TEST_SUITE_P(
    JetTypes, DeclaredTypeTest,
    ::testing::Combine(allEngines(), ::testing::Values(TypeCase{"int", FieldType::Integer, 0}, TypeCase{"long", FieldType::Integer, 0},
                      TypeCase{"INTEGER", FieldType::Integer, 0},
                      TypeCase{"smallint", FieldType::SmallInt, 0},
                      TypeCase{"short", FieldType::SmallInt, 0},
                      TypeCase{"single", FieldType::Single, 0}, TypeCase{"real", FieldType::Single, 0},
                      TypeCase{"double", FieldType::Double, 0}, TypeCase{"float", FieldType::Double, 0},
                      TypeCase{"datetime", FieldType::Date, 0}, TypeCase{"date", FieldType::Date, 0},
                      TypeCase{"bit", FieldType::Boolean, 0}, TypeCase{"yesno", FieldType::Boolean, 0},
                      TypeCase{"logical", FieldType::Boolean, 0},
                      TypeCase{"boolean", FieldType::Boolean, 0},
                      TypeCase{"char(10)", FieldType::FixedText, 10},
                      TypeCase{"CHAR (250)", FieldType::FixedText, 250},
                      TypeCase{"text(20)", FieldType::FixedText, 20},
                      TypeCase{"varchar(50)", FieldType::Text, 50}, TypeCase{"memo", FieldType::Text, 0},
                      TypeCase{"text", FieldType::Text, 0}, TypeCase{"image", FieldType::Binary, 0},
                      TypeCase{"longbinary", FieldType::Binary, 0},
                      TypeCase{"oleobject", FieldType::Binary, 0},
                      TypeCase{"blob", FieldType::Binary, 0})),
    DeclaredTypeTest::name);

TEST_P(DbTest, UnknownColumnTypeIsRefused)
{
    EXPECT_FALSE(errorOf([&] { conn().execute(u"CREATE TABLE t (a frobnitz)"_s); }).isEmpty());
    // A refused CREATE must leave no table behind, not even one without the bad column.
    EXPECT_FALSE(conn().tableExists(u"t"_s));
}

TEST_P(DbTest, IdentityColumnIsTheAutomaticKey)
{
    conn().execute(u"CREATE TABLE 操作记录 (序号 int IDENTITY(1,1), 日期 datetime, 操作员 char(10), "
                   "操作模块 char(20), 操作内容 char(50))"_s);
    db::Recordset rs(conn(), u"SELECT * FROM 操作记录"_s);
    ASSERT_EQ(rs.fieldCount(), 5);
    EXPECT_EQ(rs.fieldInfo(0).name, u"序号"_s);
    EXPECT_EQ(rs.fieldInfo(0).type, FieldType::Integer);
    EXPECT_TRUE(rs.fieldInfo(0).autoIncrement);
    // Fields can be looked up by name as well as by index; an unknown name gives index -1 instead
    // of an error, as the last check shows.
    EXPECT_EQ(rs.fieldInfo(u"操作内容"_s).definedSize, 50);
    EXPECT_EQ(rs.fieldIndex(u"操作员"_s), 2);
    EXPECT_EQ(rs.fieldIndex(u"没有"_s), -1);
}

TEST_P(DbTest, AddColumnAcceptsAnySpacingAndCase)
{
    conn().execute(u"CREATE TABLE 销货单 (销货单编码 int IDENTITY(1,1), 备注 char(50))"_s);
    conn().execute(u"ALTER   TABLE   销货单   ADD   COLUMN   仓库代号 char(10)"_s);
    conn().execute(u"alter table 销货单 add COLUMN 单据编号 char(10)"_s);
    // The COLUMN keyword is left out here, and the statement must still add a column.
    conn().execute(u"Alter Table 销货单 Add 金额 double"_s);
    db::Recordset rs(conn(), u"SELECT * FROM 销货单"_s);
    // Two columns from CREATE plus three added. New columns go to the end in the order of the
    // statements, so indexes 2, 3 and 4 are the three ALTERs.
    ASSERT_EQ(rs.fieldCount(), 5);
    EXPECT_EQ(rs.fieldInfo(2).name, u"仓库代号"_s);
    EXPECT_EQ(rs.fieldInfo(3).definedSize, 10);
    EXPECT_EQ(rs.fieldInfo(4).type, FieldType::Double);
}

TEST_P(DbTest, DigitLeadingNamesWorkInEveryStatement)
{
    conn().execute(u"CREATE TABLE 生产计划表 (编码 int IDENTITY(1,1), 产品编码 int, 月计划 int)"_s);
    // Produces 1日 to 31日, names that start with a digit and are written without brackets; a parser
    // that read the digits as a number would split them.
    for (int day = 1; day <= 31; ++day)
        conn().execute(u"alter table 生产计划表 add COLUMN  %1日 int"_s.arg(day));
    conn().execute(u"alter table 生产计划表 add COLUMN 排序号 int"_s);
    conn().execute(u"INSERT INTO 生产计划表 (产品编码, 1日, 12日) VALUES (7, 3, 4)"_s);
    // Uses such names as target, operands and condition at once: 3 + 4 gives 7, which the SELECT
    // below then filters on.
    conn().execute(u"UPDATE 生产计划表 SET 31日 = 1日 + 12日 WHERE 12日 = 4"_s);
    db::Recordset rs(conn(), u"SELECT * FROM 生产计划表 WHERE 31日=7 ORDER BY 1日"_s);
    // Three columns from CREATE, 31 days and the final one make 35, so 1日 sits at index 3 and 排序号
    // at index 34.
    ASSERT_EQ(rs.fieldCount(), 35);
    EXPECT_EQ(rs.fieldInfo(3).name, u"1日"_s);
    EXPECT_EQ(rs.fieldInfo(34).name, u"排序号"_s);
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(u"31日"_s).toInt(), 7);
    // Editing through the recordset must also cope with a digit-leading column when it writes the
    // row back; the bracketed SELECT confirms the value reached the table.
    rs.setValue(u"2日"_s, 5);
    rs.update();
    EXPECT_EQ(scalar(u"SELECT [2日] FROM 生产计划表"_s).toInt(), 5);
}

TEST_P(DbTest, BracketedNamesAreTranslated)
{
    // The brackets allow a blank inside a table name and a leading digit in a column name; they
    // are not part of the name itself.
    conn().execute(u"CREATE TABLE [产品 类别] ([名称] char(10), [12月] int)"_s);
    conn().execute(u"INSERT INTO [产品 类别] ([名称], [12月]) VALUES ('床', 2)"_s);
    EXPECT_EQ(scalar(u"SELECT [12月] FROM [产品 类别] WHERE [名称]='床'"_s).toInt(), 2);
}

TEST_P(DbTest, TableCreatedEmptyThenGivenItsColumnsIncludingTheKey)
{
    // The old DDL's way: the table first, then every column, the key among them.
    conn().execute(u"CREATE TABLE 产品工序工资"_s);
    // The table has no columns at this point, so the key becomes field 0 and must still number
    // rows by itself.
    conn().execute(u"alter table 产品工序工资 add COLUMN 序号 int IDENTITY(1,1)"_s);
    conn().execute(u"alter table 产品工序工资 add COLUMN 产品编码 int"_s);
    conn().execute(u"alter table 产品工序工资 add COLUMN 产品名称 char(30)"_s);
    db::Recordset rs(conn(), u"SELECT * FROM 产品工序工资"_s);
    ASSERT_EQ(rs.fieldCount(), 3);
    EXPECT_EQ(rs.fieldInfo(0).name, u"序号"_s);
    EXPECT_TRUE(rs.fieldInfo(0).autoIncrement);
    rs.addNew();
    rs.setValue(u"产品名称"_s, u"沙发"_s);
    rs.update();
    // After update() the recordset stands on the new row and already shows the key handed out by
    // the engine, though it was never set here.
    EXPECT_EQ(rs.value(u"序号"_s).toInt(), 1);
}

TEST_P(DbTest, KeyAddedToATableWithRowsNumbersThemInInsertionOrder)
{
    conn().execute(u"CREATE TABLE 工作记录 (工号 char(10))"_s);
    conn().execute(u"INSERT INTO 工作记录 (工号) VALUES ('A')"_s);
    conn().execute(u"INSERT INTO 工作记录 (工号) VALUES ('B')"_s);
    // The two existing rows must receive keys too: A, inserted first, gets 1 and B gets 2.
    conn().execute(u"alter table 工作记录 add COLUMN 序号 int IDENTITY(1,1)"_s);
    db::Recordset rs(conn(), u"SELECT * FROM 工作记录"_s);
    ASSERT_EQ(rs.fieldCount(), 2);
    EXPECT_EQ(rs.value(u"工号"_s).toString(), u"A"_s);
    EXPECT_EQ(rs.value(u"序号"_s).toInt(), 1);
    rs.moveNext();
    EXPECT_EQ(rs.value(u"序号"_s).toInt(), 2);
}

// --- date literals

struct DateCase
{
    const char* literal;
    const char* canonical; // nullptr: refused
};

// Derives from the plain gtest class, since the conversion is a pure text function and needs no
// engine.
class DateLiteralTest : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(DateLiteralTest, BecomesTheCanonicalForm)
{
    const DateCase& c = GetParam();
    const QString literal = QString::fromUtf8(c.literal);
    if (c.canonical) {
        EXPECT_EQ(db::canonicalDateLiteral(literal), QString::fromUtf8(c.canonical));
    } else {
        EXPECT_FALSE(errorOf([&] { db::canonicalDateLiteral(literal); }).isEmpty()) << c.literal;
    }
}

// Accepted forms always end as a full date and time, with midnight filled in when no time is
// given. Two-digit years split between 29 and 30: 12-31-29 is 2029, 1/5/30 is 1930. Refused are
// impossible dates such as 2008-2-30, mixed separators such as 2008-1/5, month names cut too short
// ("Fe"), trailing characters, hour 24 and the empty text.
INSTANTIATE_TEST_SUITE_P(
    Forms, DateLiteralTest,
    ::testing::Values(DateCase{"2008-1-5", "2008-01-05 00:00:00"},
                      DateCase{"2008/1/5", "2008-01-05 00:00:00"},
                      DateCase{"2008/12/25", "2008-12-25 00:00:00"},
                      DateCase{"2008-1-5 23:59", "2008-01-05 23:59:00"},
                      DateCase{"2026-3-01 00:00:00", "2026-03-01 00:00:00"},
                      DateCase{"2008-01-05 10:00:00", "2008-01-05 10:00:00"},
                      DateCase{"2008-1-5 9:05:03", "2008-01-05 09:05:03"},
                      DateCase{" 2011-3-1 ", "2011-03-01 00:00:00"},
                      // The spellings of the old engine's saved queries: a month's English name,
                      // a year of two digits read by its window.
                      DateCase{"Feb 29, 2024", "2024-02-29 00:00:00"},
                      DateCase{"february 29 2024 10:30", "2024-02-29 10:30:00"},
                      DateCase{"Sept 1, 24", "2024-09-01 00:00:00"},
                      DateCase{"29-Feb-2024", "2024-02-29 00:00:00"},
                      DateCase{"29 Feb 2024", "2024-02-29 00:00:00"},
                      DateCase{"2/29/24", "2024-02-29 00:00:00"},
                      DateCase{"12-31-29", "2029-12-31 00:00:00"},
                      DateCase{"1/5/30", "1930-01-05 00:00:00"},
                      DateCase{"Feb 30, 2024", nullptr}, DateCase{"Fe 1, 2024", nullptr},
                      DateCase{"29-Feb-202", nullptr}, DateCase{"29-Feb 2024", nullptr},
                      DateCase{"2024-Feb-29", nullptr}, DateCase{"2 29 24", nullptr},
                      DateCase{"2008-13-45", nullptr}, DateCase{"2008-2-30", nullptr},
                      DateCase{"2008-1-5x", nullptr}, DateCase{"08-1-5", nullptr},
                      DateCase{"2008.1.5", nullptr}, DateCase{"2008-1-5 24:00", nullptr},
                      DateCase{"2008-1/5", nullptr}, DateCase{"", nullptr}));

TEST_P(DbTest, DateLiteralsInStatementsCompareOnTheFullTime)
{
    conn().execute(u"CREATE TABLE 进货明细 (序号 int IDENTITY(1,1), 日期 datetime)"_s);
    for (const char* d : {"2008-1-4 23:59:59", "2008-1-5", "2008-1-5 10:00", "2008-1-6"})
        conn().execute(u"INSERT INTO 进货明细 (日期) VALUES (#"_s + QString::fromUtf8(d) + u"#)"_s);
    // A date without a time means midnight, so 2008-1-5 10:00 lies after the bound: only the row
    // of the 4th and the midnight row count.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 进货明细 WHERE 日期<=#2008-1-5#"_s).toInt(), 2);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 进货明细 WHERE 日期=#2008/1/5#"_s).toInt(), 1);
    // Covering a whole day takes both bounds with times; this finds the 00:00 and 10:00 rows.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 进货明细 WHERE (日期>=#2008-1-5 00:00#) AND "
                     "(日期<=#2008-1-5 23:59#)"_s)
                  .toInt(),
              2);
    // Padded day after an unpadded month, with seconds: the form the month reports write.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 进货明细 WHERE 日期>=#2008-1-05 00:00:00#"_s).toInt(), 3);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 进货明细 WHERE 日期<#2008-1-06 00:00:00#"_s).toInt(), 3);
    // A # inside a quoted text is text.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 进货明细 WHERE '#x#' = '#x#'"_s).toInt(), 4);
    // The error must quote the offending literal, so the user can see which date was wrong.
    const QString message =
        errorOf([&] { scalar(u"SELECT * FROM 进货明细 WHERE 日期<#2008-13-45#"_s); });
    EXPECT_TRUE(message.contains(u"2008-13-45"_s)) << message.toStdString();
}

TEST_P(DbTest, DatesAreStoredCanonicallyAndReadBackAsDateTimes)
{
    conn().execute(u"CREATE TABLE t (k int IDENTITY(1,1), d datetime)"_s);
    conn().execute(u"INSERT INTO t (d) VALUES (#2008-1-5 9:05#)"_s);
    {
        // The inner scope ends this recordset before the table is opened again below.
        db::Recordset rs(conn(), u"SELECT * FROM t"_s);
        rs.addNew();
        // The value arrives as text with slashes, not as a # literal, and must be normalised on
        // this path as well.
        rs.setValue(u"d"_s, u"2008/2/3"_s);
        rs.update();
    }
    db::Recordset rs(conn(), u"SELECT * FROM t"_s);
    EXPECT_EQ(rs.value(u"d"_s).toDateTime(), QDateTime(QDate(2008, 1, 5), QTime(9, 5)));
    EXPECT_EQ(rs.value(u"d"_s).typeId(), QMetaType::QDateTime);
    // Casting to text bypasses the conversion to QDateTime and shows the padded form of the second
    // row, the one added through the recordset.
    EXPECT_EQ(scalar(u"SELECT CAST(d AS TEXT) FROM t WHERE k=2"_s).toString(),
              u"2008-02-03 00:00:00"_s);
}

// --- statement forms the program writes

TEST_P(DbTest, LikeWithPercentAndUnderscoreAndCaseInsensitiveText)
{
    conn().execute(u"CREATE TABLE 产品 (产品编码 int IDENTITY(1,1), 产品类别 char(50), 备注 char(50))"_s);
    conn().execute(u"INSERT INTO 产品 (产品类别, 备注) VALUES ('沙发/布艺', 'Sofa')"_s);
    conn().execute(u"INSERT INTO 产品 (产品类别, 备注) VALUES ('沙发/皮', '修改了库存数 3')"_s);
    conn().execute(u"INSERT INTO 产品 (产品类别, 备注) VALUES ('床', 'BED')"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 产品 WHERE (产品类别 LIKE '沙发%')"_s).toInt(), 2);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 产品 where 备注 LIKE '修改了库存数%'"_s).toInt(), 1);
    // The underscore stands for exactly one character: 沙发/皮 matches, 沙发/布艺 has two after the slash
    // and does not.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 产品 WHERE 产品类别 like '沙发/_'"_s).toInt(), 1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 产品 WHERE 备注 LIKE '%sofa%'"_s).toInt(), 1);
    // Plain equality ignores case too, not only LIKE: 'bed' finds the stored 'BED'.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 产品 WHERE 备注='bed'"_s).toInt(), 1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 产品 WHERE 备注 is null"_s).toInt(), 0);
}

TEST_P(DbTest, PaddedLiteralsMatchStoredTextWithoutTrailingBlanks)
{
    conn().execute(u"CREATE TABLE 销货明细 (序号 int IDENTITY(1,1), 结帐情况 char(4))"_s);
    {
        db::Recordset rs(conn(), u"SELECT * FROM 销货明细"_s);
        rs.addNew();
        // Two characters padded with two blanks to the width of char(4); the unpadded literal
        // below must still find the row.
        rs.setValue(u"结帐情况"_s, u"赊帐  "_s);
        rs.update();
    }
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 销货明细 WHERE 结帐情况='赊帐'"_s).toInt(), 1);
}

TEST_P(DbTest, JetFunctionsAreAvailable)
{
    conn().execute(u"CREATE TABLE t (d datetime, s char(20), n double)"_s);
    conn().execute(u"INSERT INTO t (d, s, n) VALUES (#2024-3-9 14:05#, 'ABCdef', -2.5)"_s);
    struct Case
    {
        QString expr;
        QVariant expected;
    };
    // Pairs that are easy to confuse: Int rounds down, so -2.5 gives -3, while Fix cuts towards
    // zero and gives -2. Mid counts from 1, so Mid(s, 2, 3) of ABCdef is BCd. A true comparison
    // yields -1, not 1. In Format, nn means minutes.
    const Case cases[] = {
        {u"Year(d)"_s, 2024},
        {u"Month(d)"_s, 3},
        {u"Day(d)"_s, 9},
        {u"Hour(d)"_s, 14},
        {u"Left(s, 2)"_s, u"AB"_s},
        {u"Right(s, 3)"_s, u"def"_s},
        {u"Mid(s, 2, 3)"_s, u"BCd"_s},
        {u"Mid(s, 4)"_s, u"def"_s},
        {u"Len(s)"_s, 6},
        {u"Int(n)"_s, -3},
        {u"Fix(n)"_s, -2},
        {u"Abs(n)"_s, 2.5},
        {u"Val('12.5kg')"_s, 12.5},
        {u"Nz(NULL, 4)"_s, 4},
        {u"IIf(n < 0, 'neg', 'pos')"_s, u"neg"_s},
        {u"UCase(s)"_s, u"ABCDEF"_s},
        {u"Format(d, 'yyyy-mm-dd')"_s, u"2024-03-09"_s},
        {u"Format(1234.5, '#,##0.00')"_s, u"1,234.50"_s},
        {u"s & '!'"_s, u"ABCdef!"_s},
        {u"Year(Date()) >= 2024"_s, -1},
        {u"Len(Format(Now(), 'yyyy-mm-dd hh:nn:ss'))"_s, 19},
    };
    for (const Case& c : cases) {
        const QVariant v = scalar(u"SELECT "_s + c.expr + u" FROM t"_s);
        // Compared as text, so an engine may return a different numeric type for the same value.
        EXPECT_EQ(v.toString(), c.expected.toString()) << c.expr.toStdString();
    }
}

TEST(Tokenizer, SplitsLiteralsNamesAndPunctuation)
{
    const auto tokens = db::tokenize(u"SELECT * FROM [a b] WHERE x='it''s #1' AND d<#2008-1-5# AND 12日>=1.5"_s);
    // Each entry is the numeric token kind, a colon and the text, so reordering the Kind
    // enumerators breaks the expected string. The text is the token's meaning, not its spelling:
    // brackets and # signs are gone and a doubled quote has become one.
    QStringList kinds;
    for (const db::Token& t : tokens) {
        if (t.kind != db::Token::Kind::Space)
            kinds << QString::number(int(t.kind)) + u':' + t.text;
    }
    EXPECT_EQ(kinds.join(u'|'),
              u"1:SELECT|6:*|1:FROM|2:a b|1:WHERE|1:x|6:=|4:it's #1|1:AND|1:d|6:<|5:2008-1-5|1:AND|1:12日|6:>=|3:1.5"_s);
    // A quote or # that is never closed is an error, not a token running to the end.
    EXPECT_FALSE(errorOf([] { db::tokenize(u"SELECT 'open"_s); }).isEmpty());
    EXPECT_FALSE(errorOf([] { db::tokenize(u"SELECT #2008-1-5"_s); }).isEmpty());
}

// Each token knows the characters it was read from: together they cover the statement, and a
// literal's or a bracketed name's span holds its quotes as written.
TEST(Tokenizer, TokensKeepTheirPlaceInTheText)
{
    const struct
    {
        QString sql;
        QString written; // the significant tokens' spans
    } cases[] = {
        {u"SELECT * FROM [a b] WHERE x='it''s #1' AND d<#2008-1-5# AND 12日>=1.5"_s,
         u"SELECT|*|FROM|[a b]|WHERE|x|=|'it''s #1'|AND|d|<|#2008-1-5#|AND|12日|>=|1.5"_s},
        {u"  select\t`n`,\"t\"\"x\" ,.5e3, 1.,a<>b\n; "_s,
         u"select|`n`|,|\"t\"\"x\"|,|.5e3|,|1.|,|a|<>|b|;"_s},
    };
    for (const auto& c : cases) {
        const std::vector<db::Token> tokens = db::tokenize(c.sql);
        QStringList written;
        int end = 0;
        for (const db::Token& t : tokens) {
            // Each token must start where the previous one ended, blanks included, so there is
            // neither gap nor overlap; to is the position just past the last character.
            EXPECT_EQ(t.from, end) << c.sql.toStdString();
            end = t.to;
            if (t.kind != db::Token::Kind::Space)
                written << c.sql.mid(t.from, t.to - t.from);
        }
        EXPECT_EQ(end, c.sql.size()) << c.sql.toStdString();
        EXPECT_EQ(written.join(u'|'), c.written);
    }
}

// A column's default changed on a table with rows: the rows keep their keys and order, the
// automatic key goes on after the highest ever handed out, the indexes still hold.
TEST_P(DbTest, ColumnDefaultKeepsRowsKeysAndIndexes)
{
    conn().execute(u"CREATE TABLE 明细 (序号 int IDENTITY(1,1), 单号 int, 名称 char(10))"_s);
    conn().execute(u"CREATE UNIQUE INDEX ix_明细_名称 ON 明细 (名称)"_s);
    conn().execute(u"INSERT INTO 明细 (单号,名称) VALUES (5,'a')"_s);
    conn().execute(u"INSERT INTO 明细 (名称) VALUES ('b')"_s);
    conn().execute(u"INSERT INTO 明细 (单号,名称) VALUES (7,'c')"_s);
    // Removes the row holding key 3, the highest so far; the next insert must get 4 and not reuse
    // 3.
    conn().execute(u"DELETE FROM 明细 WHERE 名称='c'"_s);

    conn().execute(u"ALTER TABLE 明细 ALTER COLUMN 单号 SET DEFAULT 0"_s);
    conn().execute(u"INSERT INTO 明细 (名称) VALUES ('d')"_s);

    db::Recordset rs(conn(), u"SELECT * FROM 明细"_s);
    QStringList rows;
    for (; !rs.isEOF(); rs.moveNext())
        rows << rs.text(0) + u'/' + rs.text(1) + u'/' + rs.text(2);
    // The new default applies only to later inserts: row 2 keeps its empty 单号, while row 4 is
    // filled with 0.
    EXPECT_EQ(rows, (QStringList{u"1/5/a"_s, u"2//b"_s, u"4/0/d"_s}));
    // The name 'a' is already taken, so this insert fails only if the unique index is still in
    // force after the change.
    EXPECT_FALSE(
        errorOf([&] { conn().execute(u"INSERT INTO 明细 (名称) VALUES ('a')"_s); }).isEmpty());
    const QVector<db::ColumnMeta> columns = conn().backend().tableColumns(u"明细"_s);
    ASSERT_EQ(columns.size(), 3);
    // The default is reported as the text of its expression; a column without one reports an empty
    // text.
    EXPECT_EQ(columns[1].defaultValue, u"0"_s);
    EXPECT_TRUE(columns[2].defaultValue.isEmpty());
}

TEST_P(DbTest, ColumnDefaultOfAnUnknownColumnIsRefused)
{
    conn().execute(u"CREATE TABLE 明细 (序号 int IDENTITY(1,1), 单号 int)"_s);
    EXPECT_FALSE(errorOf([&] {
                     conn().execute(u"ALTER TABLE 明细 ALTER COLUMN 没有 SET DEFAULT 0"_s);
                 }).isEmpty());
    // The refused statement must leave the table present with both of its columns.
    EXPECT_EQ(conn().backend().tableColumns(u"明细"_s).size(), 2);
}
