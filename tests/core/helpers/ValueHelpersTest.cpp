/*
 * Tests the helpers of the global theApp that turn database fields into text and back, check typed
 * numbers and dates, cut text by byte position, store a file in a field and look up tables. The
 * database tests share a fixture that opens a new SQLite file as theApp's connection, adds a row
 * per case and reads the result back through a second recordset, so they see what was really
 * stored. Refusals are checked through the recorded message boxes, failures of the database
 * through the thrown DbError.
 */
#include "TestFolder.h"
#include "core/MervantaApp.h"
#include "core/ProductPicture.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageBox.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::MessageBox;

namespace {

// A database with one table holding a column of each kind the helpers tell apart.
class ValueHelpers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The helpers reach the database through theApp, so the connection has to be put there and
        // not in a member of the fixture.
        theApp.m_pConnection = db::Connection::createSqlite(m_folder.file(u"ERP.db"_s));
        theApp.m_pConnection->execute(
            u"CREATE TABLE 值 (序号 int IDENTITY(1,1), 数量 int, 小数量 smallint, 单价 double, "
            "日期 datetime, 名称 char(10), 合格 bit, 图片 image)"_s);
    }
    // Runs before m_folder is destroyed, so the database file is closed by the time its folder
    // goes, and no connection stays in the global for the next test.
    void TearDown() override { theApp.m_pConnection.reset(); }

    db::Connection& connection() { return *theApp.m_pConnection; }

    // Adds a row with the given column set (or a row of NULLs) and returns it open on that row.
    db::Recordset rowWith(const QString& column = QString(), const QVariant& value = QVariant())
    {
        // The new row is saved first, because its 序号 is needed to open a second recordset on
        // exactly that row. Without a column name nothing is set and the fields other than 序号 stay
        // NULL.
        db::Recordset add(connection(), u"SELECT * FROM 值"_s);
        add.addNew();
        if (!column.isEmpty())
            add.setValue(column, value);
        add.update();
        const int key = add.value(u"序号"_s).toInt();
        add.close();
        return db::Recordset(connection(), u"SELECT * FROM 值 WHERE 序号=%1"_s.arg(key));
    }

    QVariant stored(const QString& column)
    {
        // Looks at the last row of the table, so it answers for the row added most recently. Cases
        // in a loop leave their rows behind, and an earlier one can't be read this way.
        db::Recordset rs(connection(), u"SELECT * FROM 值"_s);
        rs.moveLast();
        return rs.value(column);
    }

    TestFolder m_folder;
};

} // namespace

// The title with 进销存 in it sets the flag to 1, the one without it leaves 0; theApp itself counts
// as the first kind.
TEST(MervantaApp, EditionFlagFollowsTheProductTitle)
{
    EXPECT_EQ(theApp.m_bSimpleEdition, 1);
    EXPECT_EQ(CMervantaApp(u"Quenlo进销存 4.29"_s).m_bSimpleEdition, 1);
    EXPECT_EQ(CMervantaApp(u"Quenlo 4.29"_s).m_bSimpleEdition, 0);
    EXPECT_EQ(g_strDefaultUnit, u"个"_s);
}

TEST_F(ValueHelpers, FieldTextOfEveryKind)
{
    struct Case
    {
        QString column;
        QVariant value;
        QString expected;
    };
    // Doubles are rounded to four decimals and lose trailing zeros, but only after the point:
    // 1.23456 gives 1.2346, while 250 keeps its zero. A tiny negative value must not become "-0".
    // Char fields lose the padding on the right and keep leading spaces. A time of midnight is
    // left out, a NULL bit reads as 否, and an image has no text.
    const Case cases[] = {
        {u"单价"_s, 2.5, u"2.5"_s},
        {u"单价"_s, 3.0, u"3"_s},
        {u"单价"_s, 10.0, u"10"_s},
        {u"单价"_s, 250.0, u"250"_s},
        {u"单价"_s, 1.23456, u"1.2346"_s},
        {u"单价"_s, 0.0, u"0"_s},
        {u"单价"_s, -0.00001, u"0"_s},
        {u"单价"_s, -12.5, u"-12.5"_s},
        {u"单价"_s, QVariant(), u""_s},
        {u"数量"_s, 12, u"12"_s},
        {u"数量"_s, -7, u"-7"_s},
        {u"数量"_s, QVariant(), u""_s},
        {u"小数量"_s, 300, u"300"_s},
        {u"合格"_s, true, u"是"_s},
        {u"合格"_s, false, u"否"_s},
        {u"合格"_s, QVariant(), u"否"_s},
        {u"名称"_s, u"abc  "_s, u"abc"_s},
        {u"名称"_s, u"  abc"_s, u"  abc"_s},
        {u"名称"_s, u"沙发"_s, u"沙发"_s},
        {u"名称"_s, QVariant(), u""_s},
        {u"日期"_s, QDateTime(QDate(2008, 1, 5), QTime(0, 0)), u"2008-1-5"_s},
        {u"日期"_s, QDateTime(QDate(2008, 1, 5), QTime(9, 5, 3)), u"2008-1-5 9:05:03"_s},
        {u"日期"_s, QDateTime(QDate(2024, 12, 25), QTime(23, 59)), u"2024-12-25 23:59:00"_s},
        {u"图片"_s, QByteArray("\x89PNG"), u""_s},
    };
    for (const Case& c : cases) {
        db::Recordset rs = rowWith(c.column, c.value);
        EXPECT_EQ(theApp.GetFieldText(rs, c.column), c.expected)
            << c.column.toStdString() << " " << c.value.toString().toStdString();
    }
}

TEST_F(ValueHelpers, NumbersIgnoreTheLocale)
{
    // German writes the decimal point as a comma, so a conversion that followed the default locale
    // would give 1234,5. The default is process-wide and is set to the C locale before the check,
    // so that later tests don't run with the German one.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    db::Recordset rs = rowWith(u"单价"_s, 1234.5);
    const QString shown = theApp.GetFieldText(rs, u"单价"_s);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(shown, u"1234.5"_s);
}

TEST_F(ValueHelpers, UnknownFieldIsADataError)
{
    db::Recordset rs = rowWith();
    // An exception, not an empty text, since an empty text is what a NULL field gives.
    EXPECT_THROW(theApp.GetFieldText(rs, u"无此列"_s), db::DbError);
}

TEST_F(ValueHelpers, PutFieldTextChecksAndStores)
{
    struct Case
    {
        QString column;
        QVariant initial; // the field's value before
        QVariant given;
        bool result;
        QVariant after; // the stored value after Update
        QStringList messages;
    };
    // A null QVariant differs from the empty text: the empty text clears a filled number to 0,
    // null is refused there and accepted only where the field is NULL already.
    const QVariant null;
    const QDateTime day(QDate(2008, 1, 5), QTime(0, 0));
    const Case cases[] = {
        // Empty text: NULL stays NULL; a number becomes 0; a date keeps its value.
        {u"数量"_s, null, u""_s, true, null, {}},
        {u"数量"_s, 5, u""_s, true, 0, {}},
        {u"单价"_s, 2.5, u""_s, true, 0.0, {}},
        {u"小数量"_s, 3, u""_s, true, 0, {}},
        {u"日期"_s, day, u""_s, true, day, {}},
        {u"名称"_s, null, u""_s, true, null, {}},
        // A NULL given value is refused without a message, also into a filled field.
        {u"数量"_s, 5, null, false, 5, {}},
        {u"数量"_s, null, null, true, null, {}},
        // Accepted values.
        {u"数量"_s, null, u"12"_s, true, 12, {}},
        {u"数量"_s, null, u" 12 "_s, true, 12, {}},
        {u"单价"_s, null, u"-2.25"_s, true, -2.25, {}},
        {u"单价"_s, null, 7.5, true, 7.5, {}},
        {u"日期"_s, null, u"2008-1-5"_s, true, day, {}},
        {u"日期"_s, null, u"2008/1/5 9:05"_s, true, QDateTime(QDate(2008, 1, 5), QTime(9, 5)), {}},
        {u"名称"_s, null, u"沙发"_s, true, u"沙发"_s, {}},
        // Refusals: the column, ":", the text, the reason; nothing stored.
        {u"数量"_s, 5, u"12a"_s, false, 5, {u"数量:12a数据中有非法字符!"_s}},
        {u"单价"_s, null, u"1,5"_s, false, null, {u"单价:1,5数据中有非法字符!"_s}},
        {u"单价"_s, null, u"+3"_s, false, null, {u"单价:+3数据中有非法字符!"_s}},
        {u"小数量"_s,
         null,
         u"70000"_s,
         false,
         null,
         {u"小数量:70000数据超过整型最大值，请将字段改为长整型!"_s}},
        {u"小数量"_s,
         null,
         u"99999999999999999999"_s,
         false,
         null,
         {u"小数量:99999999999999999999数据超过整型最大值，请将字段改为长整型!"_s}},
        {u"小数量"_s, null, u"7x"_s, false, null, {u"小数量:7x数据中有非法字符!"_s}},
        {u"数量"_s,
         null,
         u"-"_s,
         false,
         null,
         {u"数字中只有一个'-'号"_s, u"数量:-数据中有非法字符!"_s}},
        // No digit at all: refused here, not left to fail in the database.
        {u"数量"_s, null, u" -"_s, false, null, {u"数量: -数据中有非法字符!"_s}},
        {u"单价"_s, null, u"."_s, false, null, {u"单价:.数据中有非法字符!"_s}},
        {u"日期"_s,
         day,
         u"2008-1-5x"_s,
         false,
         day,
         {u"日期:2008-1-5x日期中有非法字符,正确的格式是2000-01-01 00:00:00!"_s}},
        {u"日期"_s,
         null,
         u"08-1-5"_s,
         false,
         null,
         {u"日期:08-1-5日期中有非法字符,正确的格式是2000-01-01 00:00:00!"_s}},
    };
    // The update follows a refusal as well, which proves that the refused value was not left in
    // the row waiting to be saved.
    for (const Case& c : cases) {
        // Shown boxes pile up across cases, so each case starts from an empty list.
        MessageBox::clear();
        const std::string label =
            c.column.toStdString() + " <- " + c.given.toString().toStdString();
        // A NULL start value means setting no column at all.
        db::Recordset rs = rowWith(c.initial.isNull() ? QString() : c.column, c.initial);
        EXPECT_EQ(theApp.PutFieldText(rs, c.column, c.given), c.result) << label;
        rs.update();
        EXPECT_EQ(stored(c.column), c.after) << label;
        EXPECT_EQ(MessageBox::shownTexts(), c.messages) << label;
        for (const MessageBox::Shown& box : MessageBox::shown()) {
            EXPECT_EQ(box.caption, u"Mervanta"_s);
            EXPECT_EQ(box.buttons, MessageBox::Buttons::Ok);
        }
    }
}

TEST_F(ValueHelpers, SmallIntegerCheckLetsUpTo65535ThroughToTheDatabase)
{
    // 40000 passes the helper's own bound; the column then refuses it with a data error and
    // nothing is stored.
    db::Recordset rs = rowWith();
    // The exception comes from PutFieldText itself, before any update. A smallint ends at 32767,
    // so 40000 lies between the column's limit and the helper's; 70000 in the cases above is
    // stopped by the helper with a message.
    EXPECT_THROW(theApp.PutFieldText(rs, u"小数量"_s, u"40000"_s), db::DbError);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    // Drops the pending edit before the row is read again.
    rs.cancelUpdate();
    EXPECT_EQ(stored(u"小数量"_s), QVariant());
}

// The date check looks at the form of the text only, so month 13 gets through and fails in the
// column, with an exception and no message box.
TEST_F(ValueHelpers, ValuesTheCheckPassesButTheColumnCannotHoldRaise)
{
    db::Recordset rs = rowWith();
    EXPECT_THROW(theApp.PutFieldText(rs, u"日期"_s, u"2008-13-45"_s), db::DbError);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST(MervantaAppText, IsNumericText)
{
    struct Case
    {
        QString text;
        bool numeric;
    };
    // Judges the characters, not whether there is a number: empty text, "." and " -" pass, and
    // PutFieldText has to refuse the last two itself. Spaces around the number are allowed, a tab
    // is not; a minus may stand only in front, and one point is the limit. Full-width digits don't
    // count as digits.
    const Case cases[] = {
        {u""_s, true},       {u"0"_s, true},    {u"123"_s, true},  {u"-12.5"_s, true},
        {u" 12 "_s, true},   {u" -"_s, true},   {u"."_s, true},    {u"-."_s, true},
        {u"12a"_s, false},   {u"+3"_s, false},  {u"1,5"_s, false}, {u"1 2"_s, false},
        {u"1.2.3"_s, false}, {u"1-2"_s, false}, {u"--1"_s, false}, {u"１２"_s, false},
        {u"\t1"_s, false},   {u"五"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(theApp.IsNumericText(c.text), c.numeric) << c.text.toStdString();
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    // Kept out of the table because a lone minus is the one text here that also shows a message.
    // With a space before it, as above, it passes silently.
    EXPECT_FALSE(theApp.IsNumericText(u"-"_s));
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"数字中只有一个'-'号"_s});
    EXPECT_EQ(MessageBox::shown().constFirst().caption, u"Mervanta"_s);
}

TEST(MervantaAppText, IsDateText)
{
    struct Case
    {
        QString text;
        bool date;
    };
    // Requires a four-digit year and - or / as separators, which may be mixed. Ranges are not
    // checked, and what follows the day is checked loosely: a letter straight after a one-digit
    // day fails, while a third digit or text after a space passes.
    const Case cases[] = {
        {u"2008-1-5"_s, true},     {u"2008/12/25"_s, true}, {u"2008-12-5 10:00"_s, true},
        {u"2008-13-45"_s, true},   {u"2008-1/5"_s, true},   {u"2008-01-05"_s, true},
        {u"2008-1-5 abc"_s, true}, {u"2008-1-5x"_s, false}, {u"08-1-5"_s, false},
        {u"2008.1.5"_s, false},    {u"2008-1-"_s, false},   {u"2008-123-5"_s, false},
        {u"2008-1-555"_s, true},   {u""_s, false},          {u"2008年1月5日"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(theApp.IsDateText(c.text), c.date) << c.text.toStdString();
}

TEST(MervantaAppText, MidDbcs)
{
    struct Case
    {
        QString text;
        int from;
        int to;
        QString expected;
    };
    // Positions count bytes, one for an ASCII letter and two for a Chinese character. A character
    // is returned whole if its first byte lies from `from` up to, but not including, `to`. In ab中文
    // the character 中 starts at byte 2 and 文 at 4, so 0 to 3 gives ab中. Adjoining ranges thus
    // neither lose nor repeat a character: a丂亐 cut at 2 gives a丂 and 亐.
    const Case cases[] = {
        {u"ab中文"_s, 0, 3, u"ab中"_s},
        {u"ab中文"_s, 0, 2, u"ab"_s},
        {u"中文"_s, 1, 4, u"文"_s}, // from inside the first character starts at byte 2
        {u"ab中文"_s, 0, 50, u"ab中文"_s},
        {u"ab中文"_s, 6, 50, u""_s},
        {u"ab中文"_s, 3, 3, u""_s},
        // Lead bytes 0x81-0xA0 (丂 81 40, 亐 81 80) start characters too: never split.
        {u"a丂亐"_s, 0, 2, u"a丂"_s},
        {u"a丂亐"_s, 2, 5, u"亐"_s},
        {u"丂丂丂"_s, 0, 3, u"丂丂"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(theApp.MidDbcs(c.text, c.from, c.to), c.expected)
            << c.text.toStdString() << " " << c.from << " " << c.to;
}

TEST_F(ValueHelpers, SaveFileToField)
{
    const QString empty = m_folder.file(u"empty.jpg"_s);
    const QString picture = m_folder.file(u"沙发.jpg"_s);
    QFile(empty).open(QIODevice::WriteOnly);
    // The length is passed because the zero byte inside would otherwise end the data. Nine counts
    // the eight bytes written here and the literal's closing zero. The line break and 0x1A would
    // expose a file read in text mode.
    const QByteArray bytes("\xFF\xD8\xFF\x00\x01\r\n\x1A", 9);
    {
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    db::Recordset rs = rowWith(u"数量"_s, 1);
    EXPECT_FALSE(theApp.SaveFileToField(rs, m_folder.file(u"missing.jpg"_s)));
    // An empty file counts as success but leaves the field NULL and the recordset out of edit
    // mode; a missing file is a failure.
    EXPECT_TRUE(theApp.SaveFileToField(rs, empty));
    EXPECT_FALSE(rs.isEditing());
    EXPECT_EQ(stored(u"图片"_s), QVariant());

    // No update() is called here: the helper saves the row itself, which the separate recordset in
    // stored() confirms.
    EXPECT_TRUE(theApp.SaveFileToField(rs, picture));
    EXPECT_EQ(stored(u"图片"_s).toByteArray(), bytes);
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    // A file larger than a picture may be stores nothing.
    const QString large = m_folder.file(u"大.jpg"_s);
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that must be refused. The earlier picture has
        // to survive the refusal.
        ASSERT_TRUE(f.resize(kPictureMaxBytes + 1));
    }
    EXPECT_FALSE(theApp.SaveFileToField(rs, large));
    EXPECT_EQ(stored(u"图片"_s).toByteArray(), bytes);
}

// SQLite ignores the case of ASCII letters in table names, so abc would reach Abc in a query; the
// helper must still tell them apart, and a trailing space counts too.
TEST_F(ValueHelpers, TableExistsComparesExactly)
{
    connection().execute(u"CREATE TABLE Abc (序号 int)"_s);
    EXPECT_TRUE(theApp.TableExists(u"值"_s));
    EXPECT_TRUE(theApp.TableExists(u"Abc"_s));
    EXPECT_FALSE(theApp.TableExists(u"abc"_s));
    EXPECT_FALSE(theApp.TableExists(u"值 "_s));
    EXPECT_FALSE(theApp.TableExists(u"产品"_s));

    connection().close(); // errors end the test quietly
    EXPECT_FALSE(theApp.TableExists(u"值"_s));
    theApp.m_pConnection.reset();
    // With no connection object at all the answer is again false, so callers may ask before a
    // database is open.
    EXPECT_FALSE(theApp.TableExists(u"值"_s));
}
