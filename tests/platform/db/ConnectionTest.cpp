/*
 * Pins down how a database connection behaves: opening and creating local files, listing tables,
 * counting and running statements, quoting names and dates, and grouping writes in transactions.
 * The OpenDatabase cases work on SQLite files in a folder of their own, while the DbTest and
 * TransactionTest cases run once for each engine from allEngines(). Failures are raised as
 * exceptions, which errorOf() turns into a text, empty when nothing went wrong. Transaction guards
 * nest and must end innermost first; one destroyed without commit() undoes its writes.
 */
#include "DbFixture.h"
#include "platform/db/Literals.h"

#include <QFile>

#include <sqlite3.h>

// SQLite by itself creates a file that is not there when opened in its default mode, so the check
// that no file appeared matters as much as the message.
TEST(OpenDatabase, MissingFileIsAnErrorAndIsNotCreated)
{
    TestFolder folder;
    const QString file = folder.file(u"ERP.db"_s);
    const QString message = errorOf([&] { db::Connection::openSqlite(file); });
    EXPECT_TRUE(message.contains(u"找不到数据库文件"_s)) << message.toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

// SQLite reads a file's header only on first access, so openSqlite() has to touch the content
// before it returns for this error to come at opening time.
TEST(OpenDatabase, FileThatIsNoDatabaseIsAnError)
{
    TestFolder folder;
    const QString file = folder.file(u"ERP.db"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_FALSE(errorOf([&] { db::Connection::openSqlite(file); }).isEmpty());
}

TEST(OpenDatabase, CreateRefusesAnExistingFileAndOpenFindsTheCreatedOne)
{
    TestFolder folder;
    const QString file = folder.file(u"ERP.db"_s);
    {
        auto c = db::Connection::createSqlite(file);
        c->execute(u"CREATE TABLE 仓库 (编码 int IDENTITY(1,1), 仓库名称 char(50))"_s);
    }
    EXPECT_FALSE(errorOf([&] { db::Connection::createSqlite(file); }).isEmpty());
    auto c = db::Connection::openSqlite(file);
    EXPECT_TRUE(c->isOpen());
    EXPECT_EQ(c->engine(), db::Connection::Engine::Sqlite);
    EXPECT_TRUE(c->tableExists(u"仓库"_s));
    c->close();
    EXPECT_FALSE(c->isOpen());
    EXPECT_FALSE(errorOf([&] { c->execute(u"DELETE FROM 仓库"_s); }).isEmpty());
}

// A file whose caseless index the engine's own NOCASE ordered (A-Z folded alone), as an earlier
// version of the program or another tool wrote it: opened, its index finds every letter's case.
TEST(OpenDatabase, AnIndexOrderedByTheEnginesOwnCaseIsOrderedAgain)
{
    TestFolder folder;
    const QString file = folder.file(u"ERP.db"_s);
    // Written through the bare library, whose built-in NOCASE puts the index in an order that the
    // program's own comparison does not share; a search of the index could then miss rows that
    // exist.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE 产品 (产品名称 TEXT COLLATE NOCASE);"
                           "CREATE INDEX 产品名称 ON 产品 (产品名称);"
                           "INSERT INTO 产品 VALUES ('Äb'), ('äa'), ('ｂ'), ('Ａc'), ('z');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    // The second round opens the file as the first one left it, so the new order has to last. The
    // names differ from the stored ones in case alone, full-width letters included, and a single
    // row must match.
    for (int open = 0; open < 2; ++open) {
        auto c = db::Connection::openSqlite(file);
        for (const QString& name : {u"äb"_s, u"ÄA"_s, u"Ｂ"_s, u"ａC"_s, u"Z"_s}) {
            SCOPED_TRACE(name.toStdString());
            db::Recordset rs(*c,
                             u"SELECT 产品名称 FROM 产品 WHERE 产品名称 = "_s + db::quote(name));
            ASSERT_FALSE(rs.isEOF());
            rs.moveNext();
            EXPECT_TRUE(rs.isEOF());
        }
    }
}

// ConversionTest.cpp has a DbTest case without an INSTANTIATE of its own; it relies on this one
// being linked into the same program.
INSTANTIATE_TEST_SUITE_P(Engines, DbTest, allEngines(), EngineParamName());

TEST_P(DbTest, TableNamesListUserTablesOnlyAndCompareExactly)
{
    conn().execute(u"CREATE TABLE 操作记录 (序号 int IDENTITY(1,1), 日期 datetime)"_s);
    conn().execute(u"CREATE TABLE Users (name char(10))"_s);
    conn().execute(u"INSERT INTO 操作记录 (日期) VALUES (#2024-3-1#)"_s); // fills sqlite_sequence
    EXPECT_EQ(conn().tableNames(), (QStringList{u"操作记录"_s, u"Users"_s}));
    EXPECT_TRUE(conn().tableExists(u"Users"_s));
    EXPECT_FALSE(conn().tableExists(u"users"_s));
    EXPECT_FALSE(conn().tableExists(u"操作"_s));
    EXPECT_FALSE(conn().tableExists(u"sqlite_sequence"_s));
}

TEST_P(DbTest, StatementCountCountsStatementsSent)
{
    const qint64 before = conn().statementCount();
    conn().execute(u"CREATE TABLE 仓库 (编码 int IDENTITY(1,1), 仓库名称 char(50))"_s);
    conn().execute(u"INSERT INTO 仓库 (仓库名称) VALUES ('总库')"_s);
    EXPECT_EQ(conn().statementCount(), before + 2);
    db::Recordset rs(conn(), u"SELECT * FROM 仓库"_s);
    EXPECT_EQ(conn().statementCount(), before + 3);
    conn().tableExists(u"仓库"_s); // catalogue look-ups are not the program's statements
    EXPECT_EQ(conn().statementCount(), before + 3);
}

TEST_P(DbTest, ExecuteReturnsChangedRows)
{
    conn().execute(u"CREATE TABLE t (a int)"_s);
    conn().execute(u"insert into t (a) values (1)"_s);
    conn().execute(u"insert into t (a) values (2)"_s);
    // 1 and 2 become 11 and 12, two rows changed; the delete then takes the 11 and leaves one.
    EXPECT_EQ(conn().execute(u"update t set a = a + 10"_s), 2);
    EXPECT_EQ(conn().execute(u"delete from t where a = 11"_s), 1);
    EXPECT_EQ(count(u"t"_s), 1);
}

TEST_P(DbTest, ErrorsCarryTheEngineMessageAndStatement)
{
    const QString message = errorOf([&] { conn().execute(u"DELETE FROM 没有的表"_s); });
    EXPECT_TRUE(message.contains(u"没有的表"_s)) << message.toStdString();
}

TEST_P(DbTest, QuoteDoublesApostrophesSoSuchNamesAreFoundAndSaved)
{
    conn().execute(u"CREATE TABLE 客户 (编号 int IDENTITY(1,1), 客户名 char(30))"_s);
    const QString name = u"O'Brien's 家具"_s;
    EXPECT_EQ(db::quote(u"a'b"_s), u"'a''b'"_s);
    {
        // setValue() takes the name as it is, while statement text needs quote(). The search
        // finding both rows shows that the two ways store the same text.
        db::Recordset rs(conn(), u"SELECT * FROM 客户"_s);
        rs.addNew();
        rs.setValue(u"客户名"_s, name);
        rs.update();
    }
    conn().execute(u"INSERT INTO 客户 (客户名) VALUES ("_s + db::quote(name) + u")"_s);
    db::Recordset rs(conn(), u"SELECT * FROM 客户 WHERE 客户名="_s + db::quote(name));
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(u"客户名"_s).toString(), name);
}

TEST(DateLiteralHelper, WritesCanonicalLiteralsAndRefusesJunk)
{
    EXPECT_EQ(db::dateLiteral(u"2008-1-5"_s), u"#2008-01-05 00:00:00#"_s);
    EXPECT_EQ(db::dateLiteral(u"2008-01-05 9:05:03"_s), u"#2008-01-05 09:05:03#"_s);
    EXPECT_FALSE(errorOf([] { db::dateLiteral(u"2008-13-45"_s); }).isEmpty());
}

// --- transactions

class TransactionTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!ready())
            return;
        conn().execute(u"CREATE TABLE 进货明细 (序号 int IDENTITY(1,1), 数量 double)"_s);
    }
    void addLine(const QVariant& quantity)
    {
        // The condition is never true, so no rows are loaded and the recordset serves only to add
        // one. A quantity the column refuses throws out of here with nothing added.
        db::Recordset rs(conn(), u"SELECT * FROM 进货明细 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"数量"_s, quantity);
        rs.update();
    }
};

TEST_P(TransactionTest, GuardLeftUncommittedLeavesNoRow)
{
    {
        db::Transaction guard(conn());
        addLine(1);
        addLine(2);
    }
    EXPECT_EQ(count(u"进货明细"_s), 0);
    {
        db::Transaction guard(conn());
        addLine(3);
        guard.commit();
    }
    EXPECT_EQ(count(u"进货明细"_s), 1);
}

TEST_P(TransactionTest, ErrorInTheMiddleOfASaveLeavesNothingWritten)
{
    QString message;
    try {
        // The guard lives inside the try block, so the error from the second line destroys it, and
        // undoes the first line, before the handler runs. The third line is not reached.
        db::Transaction guard(conn());
        addLine(1);
        addLine(u"12a"_s); // refused by the column's type
        addLine(3);
        guard.commit();
    } catch (const db::DbError& e) {
        message = e.description();
    }
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(count(u"进货明细"_s), 0);
}

TEST_P(TransactionTest, InnerGuardsAreSavepoints)
{
    db::Transaction outer(conn());
    addLine(1);
    {
        // Undoing 2 leaves the 1 that was written under the outer guard before it, and the 3
        // committed below lasts only if the outer guard commits too.
        db::Transaction inner(conn());
        addLine(2);
    } // rolled back alone
    {
        db::Transaction inner(conn());
        addLine(3);
        inner.commit();
    }
    outer.commit();
    db::Recordset rs(conn(), u"SELECT * FROM 进货明细"_s);
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(u"数量"_s).toDouble(), 1.0);
    rs.moveNext();
    EXPECT_EQ(rs.value(u"数量"_s).toDouble(), 3.0);
}

TEST_P(TransactionTest, OuterCommitBeforeInnerIsRefused)
{
    db::Transaction outer(conn());
    db::Transaction inner(conn());
    EXPECT_FALSE(errorOf([&] { outer.commit(); }).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, TransactionTest, allEngines(), EngineParamName());
