#include "FileLocks.h"
#include "MaintenanceFixture.h"
#include "core/DatabaseMaintenance.h"
#include "core/Login.h"
#include "core/SchemaTables.h"
#include "finance/rules/CashLedgerRules.h"
#include "platform/clock/Clock.h"
#include "platform/db/Backend.h"
#include "platform/db/SqliteMaintenance.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/MaintenanceCommands.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using ui::FileDialog;
using ui::MessageBox;

namespace {

class BackupRestore : public MaintenanceFixture
{
protected:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        platform::Clock::setFixedNow(QDateTime(QDate(2009, 3, 7), QTime(10, 30)));
        m_frame.stopRefreshTimer = [this] { ++m_timerStops; };
        CDatabaseMaintenance::SetProcessExit([this](int code) { m_exitCodes << code; });
    }
    void TearDown() override
    {
        CDatabaseMaintenance::SetProcessExit({});
        MaintenanceFixture::TearDown();
    }

    void addCustomer(const QString& name)
    {
        execute(u"INSERT INTO 客户 (客户名) VALUES (%1)"_s.arg(db::quote(name)));
    }
    QStringList customers(db::Connection& c)
    {
        return rows(c, u"SELECT * FROM 客户"_s, {u"客户名"_s});
    }
    QStringList customers() { return customers(connection()); }

    CMaintenanceCommands commands() { return CMaintenanceCommands(m_frame); }

    CMaintenanceFrame m_frame;
    int m_timerStops = 0;
    QList<int> m_exitCodes;
};

} // namespace

TEST_F(BackupRestore, ProposedNames)
{
    EXPECT_EQ(CDatabaseMaintenance::ProposedBackupName(QDate(2009, 3, 7)),
              u"ERP备份(2009年03月07日).db"_s);
    EXPECT_EQ(CDatabaseMaintenance::ProposedRestoreName(2009), u"ERP备份(2009).db"_s);
}

TEST_F(BackupRestore, BackupWritesACopyThatOpensWithTheSameRows)
{
    addCustomer(u"张三"_s);
    addCustomer(u"O'Brien"_s);
    const QString target = m_shop.file(u"ERP备份(2009年03月07日).db"_s);
    MessageBox::queueAnswer(ui::IDYES);
    FileDialog::queueFileName(target);

    commands().OnDataBackup();

    ASSERT_EQ(FileDialog::shown().size(), 1);
    const FileDialog::Shown dialog = FileDialog::shown().first();
    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.initialPath, target);
    EXPECT_EQ(dialog.defaultSuffix, u"db"_s);
    const QStringList texts = MessageBox::shownTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], u"建议压缩后再备份数据！\r\n\r\n确实现在就要备份数据吗？"_s);
    EXPECT_EQ(texts[1], u"数据已经保存到文件"_s + target + u"中!"_s);
    EXPECT_EQ(m_timerStops, 1);

    auto copy = db::Connection::openSqlite(target);
    EXPECT_EQ(customers(*copy), (QStringList{u"张三"_s, u"O'Brien"_s}));
    // The program goes on with its own database.
    addCustomer(u"李四"_s);
    EXPECT_EQ(customers().size(), 3);
    EXPECT_EQ(customers(*copy).size(), 2);
    // Nothing but the copy was written beside it.
    copy.reset();
    EXPECT_EQ(QDir(m_shop.path()).entryList({u"*.tmp"_s, u"ERP备份*-*"_s}, QDir::Files),
              QStringList());
}

TEST_F(BackupRestore, BackupReplacesAnExistingFileOnlyWhenTheCopyIsComplete)
{
    addCustomer(u"张三"_s);
    const QString target = m_shop.file(u"旧备份.db"_s);
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older backup");
    }
    QString error;
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Backup(target, &error)) << error.toStdString();
    EXPECT_EQ(customers(*db::Connection::openSqlite(target)), QStringList{u"张三"_s});
}

TEST_F(BackupRestore, FailedBackupShowsTheErrorNeverTheSuccessText)
{
    // A folder that does not exist, a folder in the file's place, the database itself.
    QDir(m_shop.path()).mkdir(u"目录.db"_s);
    const QStringList targets = {u"/nonexistent-folder/ERP备份.db"_s, m_shop.file(u"目录.db"_s),
                                 databaseFile()};
    for (const QString& target : targets) {
        MessageBox::clear();
        MessageBox::queueAnswer(ui::IDYES);
        FileDialog::queueFileName(target);
        commands().OnDataBackup();
        const QStringList texts = MessageBox::shownTexts();
        ASSERT_EQ(texts.size(), 2) << target.toStdString();
        EXPECT_TRUE(texts[1].startsWith(u"数据备份失败!\n"_s)) << texts[1].toStdString();
        EXPECT_FALSE(texts[1].contains(u"数据已经保存到文件"_s));
    }
    // The database is still there and in use.
    addCustomer(u"王五"_s);
    EXPECT_EQ(customers(), QStringList{u"王五"_s});
}

TEST_F(BackupRestore, NoOrCancelledFileDialogDoesNothing)
{
    MessageBox::queueAnswer(ui::IDNO);
    commands().OnDataBackup();
    EXPECT_TRUE(FileDialog::shown().isEmpty());

    MessageBox::queueAnswer(ui::IDYES);
    commands().OnDataRestore(); // no file name queued: cancelled
    EXPECT_EQ(FileDialog::shown().size(), 1);
    EXPECT_EQ(MessageBox::shownTexts().size(), 2);
    EXPECT_EQ(m_timerStops, 0);
}

TEST_F(BackupRestore, RestoreBringsBackTheRowsOfTheCopyAndTheProgramKeepsWorking)
{
    addCustomer(u"张三"_s);
    const QString copy = m_shop.file(u"ERP备份(2009).db"_s);
    QString error;
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Backup(copy, &error));
    addCustomer(u"李四"_s);
    execute(u"DELETE FROM 客户 WHERE 客户名='张三'"_s);

    MessageBox::queueAnswer(ui::IDYES);
    FileDialog::queueFileName(copy);
    commands().OnDataRestore();

    ASSERT_EQ(FileDialog::shown().size(), 1);
    EXPECT_FALSE(FileDialog::shown().first().save);
    EXPECT_EQ(FileDialog::shown().first().initialPath, copy);
    const QStringList texts = MessageBox::shownTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], u"确实要从备份中恢复数据吗？"_s);
    EXPECT_EQ(texts[1], u"数据已经恢复为"_s + copy + u"!"_s);
    EXPECT_EQ(m_timerStops, 1);

    EXPECT_EQ(customers(), QStringList{u"张三"_s});
    addCustomer(u"赵六"_s);
    EXPECT_EQ(customers(), (QStringList{u"张三"_s, u"赵六"_s}));
    // The restored content is in the database file itself, for the next start.
    theApp.m_pConnection.reset();
    EXPECT_EQ(customers(*db::Connection::openSqlite(databaseFile())),
              (QStringList{u"张三"_s, u"赵六"_s}));
}

TEST_F(BackupRestore, RestoreRefusesWhatIsNotThisProgramsDatabase)
{
    addCustomer(u"张三"_s);
    const QString textFile = m_shop.file(u"说明.txt"_s);
    {
        QFile f(textFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database\r\n");
    }
    const QString otherDb = m_shop.file(u"其他.db"_s);
    db::Connection::createSqlite(otherDb)->execute(u"CREATE TABLE 其他 (名称 char(10))"_s);
    // An SQLite file with the operators' table and nothing else of this program.
    const QString usersOnly = m_shop.file(u"用户.db"_s);
    db::Connection::createSqlite(usersOnly)->execute(
        u"CREATE TABLE 用户密码 (用户名 char(10), 密码 char(10))"_s);

    const QString missing = m_shop.file(u"不存在.db"_s);
    // The reason in words; the engine's own text, where it has one, on a line of its own.
    const QList<QPair<QString, QString>> cases = {
        {textFile, u"\n文件不是数据库，或已损坏。\n数据库引擎的说明：file is not a database"_s},
        {otherDb, u"\n"_s + otherDb + u": 没有表 用户密码"_s},
        {usersOnly, u"\n缺少数据表: "_s},
        {missing,
         u"\n"_s + missing + u": 无法打开文件。\n数据库引擎的说明：unable to open database file"_s},
    };
    for (const auto& [source, reason] : cases) {
        MessageBox::clear();
        MessageBox::queueAnswer(ui::IDYES);
        FileDialog::queueFileName(source);
        commands().OnDataRestore();
        const QStringList texts = MessageBox::shownTexts();
        ASSERT_EQ(texts.size(), 2);
        EXPECT_TRUE(texts[1].startsWith(u"数据恢复失败，原有数据未作改动!\n"_s + source +
                                        u" 不是本系统的数据库文件!"_s + reason))
            << texts[1].toStdString();
        EXPECT_EQ(customers(), QStringList{u"张三"_s});
    }
    EXPECT_EQ(fileBytes(textFile), QByteArray("not a database\r\n"));
}

TEST_F(BackupRestore, CompactionReplacesTheFileAndEndsTheProgram)
{
    execute(u"CREATE TABLE 填充 (文本 char(250))"_s);
    {
        db::Transaction t(connection());
        for (int i = 0; i < 2000; ++i)
            execute(u"INSERT INTO 填充 (文本) VALUES ('%1')"_s.arg(QString(200, u'x')));
        t.commit();
    }
    execute(u"DELETE FROM 填充"_s);
    addCustomer(u"张三"_s);
    connection().execute(u"DELETE FROM 填充"_s);
    theApp.m_pConnection.reset(); // fold the journal in, to measure the file
    const qint64 before = QFileInfo(databaseFile()).size();
    theApp.m_pConnection = db::Connection::openSqlite(databaseFile());

    commands().OnDataCompact();

    EXPECT_EQ(m_exitCodes, QList<int>{0});
    EXPECT_TRUE(MessageBox::shown().isEmpty()); // no question, no message on success
    EXPECT_FALSE(theApp.m_pConnection->isOpen());
    EXPECT_FALSE(QFile::exists(m_shop.file(u"ERP_1.db"_s)));
    EXPECT_LT(QFileInfo(databaseFile()).size(), before);

    // The next start.
    auto next = db::Connection::openSqlite(databaseFile());
    EXPECT_EQ(customers(*next), QStringList{u"张三"_s});
    EXPECT_TRUE(next->tableExists(u"用户密码"_s));
}

// What a killed compaction or backup leaves (a half-written copy under the name the next run
// writes to) is replaced by that run, never piled up nor in its way.
TEST_F(BackupRestore, CopiesLeftByAKilledRunAreReplaced)
{
    addCustomer(u"张三"_s);
    const QString leftOver = m_shop.file(u"ERP_1.db"_s);
    const QString target = m_shop.file(u"备份.db"_s);
    for (const QString& path : {leftOver, leftOver + u"-journal"_s, target + u".part"_s}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left from before");
    }
    QString error;
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Backup(target, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(target + u".part"_s));
    EXPECT_EQ(customers(*db::Connection::openSqlite(target)), QStringList{u"张三"_s});

    commands().OnDataCompact();

    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(m_exitCodes, QList<int>{0});
    EXPECT_FALSE(QFile::exists(leftOver));
    EXPECT_FALSE(QFile::exists(leftOver + u"-journal"_s));
    EXPECT_EQ(customers(*db::Connection::openSqlite(databaseFile())), QStringList{u"张三"_s});
    EXPECT_EQ(QDir(m_shop.path()).entryList({u"*.part"_s, u"*.tmp"_s}, QDir::Files), QStringList());
}

// A file that is an SQLite database with 用户密码 but not the rest of this program's tables is
// refused before anything changes; an older backup that lacks only what the upgrade adds is
// brought up to date and restored.
TEST_F(BackupRestore, RestoreTakesOnlyAWholeDatabaseOfThisProgram)
{
    addCustomer(u"张三"_s);
    const QString onlyUsers = m_shop.file(u"只有用户.db"_s);
    {
        auto c = db::Connection::createSqlite(onlyUsers);
        c->execute(u"CREATE TABLE 用户密码 (用户名 char(10), 密码 char(10))"_s);
        c->execute(u"INSERT INTO 用户密码 (用户名, 密码) VALUES ('甲', '1')"_s);
    }
    QString error;
    EXPECT_FALSE(CDatabaseMaintenance(theApp).Restore(onlyUsers, &error));
    EXPECT_TRUE(error.contains(u"不是本系统的数据库文件"_s)) << error.toStdString();
    EXPECT_EQ(customers(), QStringList{u"张三"_s});
    EXPECT_TRUE(connection().tableExists(u"产品"_s));

    const QString older = m_shop.file(u"旧备份.db"_s);
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Backup(older, &error)) << error.toStdString();
    {
        auto c = db::Connection::openSqlite(older);
        c->execute(u"DROP TABLE 产品拆分表"_s);
        c->execute(u"DROP TABLE 工作记录"_s);
    }
    addCustomer(u"李四"_s);
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Restore(older, &error)) << error.toStdString();
    EXPECT_EQ(customers(), QStringList{u"张三"_s});
    EXPECT_TRUE(connection().tableExists(u"产品拆分表"_s));
    EXPECT_TRUE(connection().tableExists(u"工作记录"_s));
    EXPECT_FALSE(QFile::exists(m_shop.file(u"ERP恢复.db"_s)));
    EXPECT_FALSE(db::Connection::openSqlite(older)->tableExists(u"工作记录"_s)); // source untouched
}

TEST_F(BackupRestore, NonAdministratorIsRefusedByEveryCommand)
{
    g_nUserRights = RIGHT_PURCHASE | RIGHT_SALES | RIGHT_FINANCE | RIGHT_WAREHOUSES;
    addCustomer(u"张三"_s);
    using Handler = void (CMaintenanceCommands::*)();
    for (Handler handler :
         {&CMaintenanceCommands::OnDataBackup, &CMaintenanceCommands::OnDataRestore,
          &CMaintenanceCommands::OnDataCompact, &CMaintenanceCommands::OnDataClear}) {
        MessageBox::clear();
        CMaintenanceCommands c(m_frame);
        (c.*handler)();
        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_EQ(MessageBox::shown().first().text, u"无此操作权限!"_s);
        EXPECT_EQ(MessageBox::shown().first().caption, u"提示"_s);
        EXPECT_EQ(MessageBox::shown().first().icon, MessageBox::Icon::Information);
    }
    EXPECT_TRUE(FileDialog::shown().isEmpty());
    EXPECT_TRUE(m_exitCodes.isEmpty());
    EXPECT_EQ(m_timerStops, 0);
    EXPECT_EQ(customers(), QStringList{u"张三"_s});
}

namespace {

struct HostileObject
{
    const char* what;
    QStringList statements;
    QString named; // the name the refusal gives
};

} // namespace

// A restore takes the program's own schema only: a trigger brought in with a backup would run
// with every later statement (this one gives an operator every right at his next login).
TEST_F(BackupRestore, RestoreRefusesAFileWithObjectsTheProgramDoesNotMake)
{
    const QList<HostileObject> cases = {
        {"trigger",
         {u"CREATE TRIGGER 登录提权 AFTER UPDATE OF 登录日期 ON 用户密码 BEGIN "
          u"UPDATE 用户密码 SET 权限=99 WHERE 用户名=NEW.用户名; END"_s},
         u"trigger 登录提权"_s},
        {"view",
         {u"CREATE VIEW 密码一览 AS SELECT 用户名, 密码 FROM 用户密码"_s},
         u"view 密码一览"_s},
        {"table", {u"CREATE TABLE 其他表 (名称 TEXT)"_s}, u"table 其他表"_s},
        {"index",
         {u"CREATE INDEX ix_用户密码_密码 ON 用户密码 (密码)"_s},
         u"index ix_用户密码_密码"_s},
        {"trigger named like a table of the program",
         {u"CREATE TRIGGER 用户密码 AFTER INSERT ON 操作记录 BEGIN "
          u"UPDATE 用户密码 SET 权限=99; END"_s},
         u"trigger 用户密码"_s},
        {"index of the program's name on another column",
         {u"DROP INDEX ix_产品_产品类别"_s, u"CREATE INDEX ix_产品_产品类别 ON 产品 (产品名称)"_s},
         u"index ix_产品_产品类别"_s},
    };
    addCustomer(u"张三"_s);
    const QString clean = m_shop.file(u"clean.db"_s);
    QString error;
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Backup(clean, &error)) << error.toStdString();
    addCustomer(u"李四"_s);
    const QByteArray database = fileBytes(databaseFile());
    const QByteArray journal = fileBytes(databaseFile() + u"-wal"_s);

    for (const HostileObject& c : cases) {
        SCOPED_TRACE(c.what);
        const QString hostile = m_shop.file(QString::fromUtf8(c.what) + u".db"_s);
        ASSERT_TRUE(QFile::copy(clean, hostile));
        {
            auto file = db::Connection::openSqlite(hostile);
            for (const QString& statement : c.statements)
                file->backend().execute(statement);
        }
        EXPECT_FALSE(CDatabaseMaintenance(theApp).Restore(hostile, &error));
        EXPECT_TRUE(error.startsWith(hostile + u" 不是本系统的数据库文件!\n"_s))
            << error.toStdString();
        EXPECT_TRUE(error.contains(c.named)) << error.toStdString();
        EXPECT_EQ(fileBytes(databaseFile()), database);
        EXPECT_EQ(fileBytes(databaseFile() + u"-wal"_s), journal);
    }
    EXPECT_EQ(customers(), (QStringList{u"张三"_s, u"李四"_s}));
    // The clean copy itself restores.
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Restore(clean, &error)) << error.toStdString();
    EXPECT_EQ(customers(), QStringList{u"张三"_s});
}

namespace {

// A file whose tables were changed after the backup: refused with the table and the column or
// constraint named (named), or restored and sound (named empty).
struct AlteredFile
{
    const char* what;
    std::function<void(db::Connection& file, const QString& path)> alter;
    QString named;
};

// Makes `table` of the file anew from its stored statement with `from` replaced by `to`, with
// its rows and the program's indexes: a table defined otherwise than the program defines it.
void redefine(db::Connection& file, const QString& path, const QString& table, const QString& from,
              const QString& to)
{
    QString sql;
    for (const db::sqlitefile::SchemaObject& object : db::sqlitefile::schemaObjects(path)) {
        if (object.type == u"table"_s && object.name == table)
            sql = object.sql;
    }
    ASSERT_TRUE(sql.contains(from)) << sql.toStdString();
    QStringList columns;
    for (const db::ColumnMeta& column : file.backend().tableColumns(table))
        columns << column.name;
    db::Backend& b = file.backend();
    b.execute(u"ALTER TABLE \"%1\" RENAME TO \"%1_old\""_s.arg(table));
    b.execute(sql.replace(from, to));
    b.execute(u"INSERT INTO \"%1\" SELECT * FROM \"%1_old\""_s.arg(table));
    b.execute(u"DROP TABLE \"%1_old\""_s.arg(table));
    for (const QString& statement : IndexStatements(table, columns))
        b.execute(statement);
    b.schemaChanged();
}

void PrintTo(const AlteredFile& file, std::ostream* os)
{
    *os << file.what;
}

class RestoreAlteredFile : public BackupRestore, public ::testing::WithParamInterface<AlteredFile>
{
};

} // namespace

// A table of the program defined otherwise in the file (a constraint of a table the program
// writes refuses its rows: with CHECK (0) in 操作记录 nobody could log in) is refused before
// anything changes; what the upgrade completes, and statistics (which go), restore. After a
// restore the administrator and an operator log in and save.
TEST_P(RestoreAlteredFile, IsRefusedWithWhatDiffersOrRestoresSound)
{
    const AlteredFile& c = GetParam();
    execute(u"INSERT INTO 用户密码 (用户名, 密码, 权限) VALUES ('甲', '1', 16388)"_s);
    addCustomer(u"张三"_s);
    const QString file = m_shop.file(u"改过.db"_s);
    QString error;
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Backup(file, &error)) << error.toStdString();
    {
        auto altered = db::Connection::openSqlite(file);
        c.alter(*altered, file);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    addCustomer(u"李四"_s);
    const QByteArray database = fileBytes(databaseFile());
    const QByteArray journal = fileBytes(databaseFile() + u"-wal"_s);

    if (!c.named.isEmpty()) {
        EXPECT_FALSE(CDatabaseMaintenance(theApp).Restore(file, &error));
        EXPECT_TRUE(error.startsWith(file + u" 不是本系统的数据库文件!\n"_s))
            << error.toStdString();
        EXPECT_TRUE(error.contains(c.named)) << error.toStdString();
        EXPECT_EQ(fileBytes(databaseFile()), database);
        EXPECT_EQ(fileBytes(databaseFile() + u"-wal"_s), journal);
        EXPECT_EQ(customers(), (QStringList{u"张三"_s, u"李四"_s}));
        return;
    }

    ASSERT_TRUE(CDatabaseMaintenance(theApp).Restore(file, &error)) << error.toStdString();
    EXPECT_EQ(customers(), QStringList{u"张三"_s});
    for (const db::sqlitefile::SchemaObject& object : db::sqlitefile::schemaObjects(databaseFile()))
        EXPECT_FALSE(object.name.startsWith(u"sqlite_stat"_s)) << object.name.toStdString();
    const QList<QPair<QString, int>> operators = {{u"管理员"_s, 99}, {u"甲"_s, 16388}};
    for (const auto& [name, rights] : operators) {
        SCOPED_TRACE(name.toStdString());
        QString previous;
        EXPECT_EQ(WriteLogin(connection(), name, &previous), rights);
        CPostingContext context;
        context.connection = &connection();
        context.operatorName = name;
        context.rights = rights;
        context.now = QDateTime(QDate(2009, 3, 7), QTime(10, 30));
        CIncomeExpenseEntry entry;
        entry.nKind = 0;
        entry.strDate = u"2009-3-7"_s;
        entry.strCategory = u"日常"_s;
        entry.strName = name;
        entry.strIncome = u"100"_s;
        entry.strIncomeMethod = u"现金"_s;
        const CReport report = CCashLedgerPostings(context).AddEntry(entry);
        EXPECT_FALSE(report.Refused()) << report.RefusalText().toStdString();
    }
    EXPECT_EQ(rows(u"SELECT * FROM 操作记录 WHERE 操作模块='登录'"_s, {u"操作员"_s}),
              (QStringList{u"管理员"_s, u"甲"_s}));
    EXPECT_EQ(rows(u"SELECT * FROM 收支明细表 WHERE 收支类别='日常'"_s, {u"收支名称"_s}),
              (QStringList{u"管理员"_s, u"甲"_s}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RestoreAlteredFile,
    ::testing::Values(
        AlteredFile{"ExtraConstrainedColumn",
                    [](db::Connection& file, const QString&) {
                        file.backend().execute(u"DELETE FROM 操作记录"_s);
                        file.backend().execute(
                            u"ALTER TABLE 操作记录 ADD COLUMN 备用 INTEGER CHECK (0)"_s);
                    },
                    u"表“操作记录”有本系统没有的列“备用”: 备用 INTEGER CHECK (0)"_s},
        AlteredFile{"ChangedType",
                    [](db::Connection& file, const QString& path) {
                        redefine(file, path, u"用户密码"_s, u"\"密码\" CHAR(10) COLLATE NOCASE"_s,
                                 u"\"密码\" INTEGER"_s);
                    },
                    u"表“用户密码”的列“密码”与本系统的定义不同: 密码 INTEGER"_s},
        AlteredFile{"DroppedKeyConstraint",
                    [](db::Connection& file, const QString& path) {
                        redefine(file, path, u"操作记录"_s,
                                 u"\"序号\" INTEGER PRIMARY KEY AUTOINCREMENT"_s,
                                 u"\"序号\" INTEGER"_s);
                    },
                    u"表“操作记录”的列“序号”与本系统的定义不同: 序号 INTEGER ("_s},
        AlteredFile{
            "AddedNotNull",
            [](db::Connection& file, const QString& path) {
                redefine(file, path, u"用户密码"_s, u"\"用户名\" CHAR(10) COLLATE NOCASE"_s,
                         u"\"用户名\" CHAR(10) COLLATE NOCASE NOT NULL"_s);
            },
            u"表“用户密码”的列“用户名”与本系统的定义不同: 用户名 CHAR(10) COLLATE NOCASE NOT NULL"_s},
        AlteredFile{"ChangedDefault",
                    [](db::Connection& file, const QString& path) {
                        redefine(file, path, u"用户密码"_s, u"\"权限\" INTEGER"_s,
                                 u"\"权限\" INTEGER DEFAULT 99"_s);
                    },
                    u"表“用户密码”的列“权限”"_s},
        AlteredFile{"TableConstraint",
                    [](db::Connection& file, const QString& path) {
                        redefine(file, path, u"用户密码"_s, u"\"登录日期\" DATETIME"_s,
                                 u"\"登录日期\" DATETIME, CHECK (length(密码) < 8)"_s);
                    },
                    u"表“用户密码”有本系统没有的约束: CHECK (length(密码) < 8)"_s},
        AlteredFile{
            "Statistics",
            [](db::Connection& file, const QString&) {
                file.backend().execute(u"ANALYZE"_s);
                file.backend().execute(u"DELETE FROM sqlite_stat1"_s);
                file.backend().execute(
                    u"INSERT INTO sqlite_stat1 VALUES ('操作记录', 'ix_操作记录_日期', '1 1')"_s);
            },
            QString()},
        AlteredFile{"OlderVersion",
                    [](db::Connection& file, const QString& path) {
                        // Tables and columns that came later, and a default the upgrade gives.
                        db::Backend& b = file.backend();
                        b.execute(u"DROP TABLE 产品拆分表"_s);
                        b.execute(u"DROP TABLE 工作记录"_s);
                        b.execute(u"ALTER TABLE 产品 DROP COLUMN 出库金额"_s);
                        b.execute(u"ALTER TABLE 产品 DROP COLUMN 上期盘存"_s);
                        b.schemaChanged();
                        redefine(file, path, u"出入库明细"_s,
                                 u"\"出入库单编码\" INTEGER DEFAULT 0"_s,
                                 u"\"出入库单编码\" INTEGER"_s);
                    },
                    QString()}),
    [](const ::testing::TestParamInfo<AlteredFile>& file) { return std::string(file.param.what); });

// The restore works on a copy of its own under a hidden name: an operator's file of any name in
// the program folder stays, and nothing of the copy is left.
TEST_F(BackupRestore, RestoreLeavesTheOperatorsFilesAndNoCopyBehind)
{
    addCustomer(u"张三"_s);
    const QString own = m_shop.file(u"ERP恢复.db"_s);
    QString error;
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Backup(own, &error)) << error.toStdString();
    const QByteArray ownBytes = fileBytes(own);
    const QStringList before =
        QDir(m_shop.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    addCustomer(u"李四"_s);

    ASSERT_TRUE(CDatabaseMaintenance(theApp).Restore(own, &error)) << error.toStdString();
    EXPECT_EQ(customers(), QStringList{u"张三"_s});
    EXPECT_EQ(fileBytes(own), ownBytes);
    // Read through SQLite without a -wal or -shm of its own: a backup in a folder its reader
    // cannot write restores as well.
    EXPECT_EQ(QDir(m_shop.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
}

// Backups are readable by their owner only and in rollback-journal mode, with nothing beside
// them; so are a new database and the compacted one.
TEST_F(BackupRestore, DatabaseFilesAreTheOwnersOnly)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto permissions = [](const QString& path) {
        return QFile::permissions(path) &
               ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    EXPECT_EQ(permissions(databaseFile()), ownerOnly);

    const QString backup = m_shop.file(u"备份.db"_s);
    QString error;
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Backup(backup, &error)) << error.toStdString();
    EXPECT_EQ(permissions(backup), ownerOnly);
    // File format bytes 18 and 19: 1 for a rollback journal, 2 for a write-ahead log.
    EXPECT_EQ(fileBytes(backup).mid(18, 2), QByteArray("\x01\x01", 2));
    EXPECT_FALSE(QFile::exists(backup + u"-wal"_s));
    EXPECT_FALSE(QFile::exists(backup + u"-shm"_s));

    commands().OnDataCompact();
    ASSERT_EQ(m_exitCodes, QList<int>{0});
    EXPECT_EQ(permissions(databaseFile()), ownerOnly);
}

// The database's own companion files are neither a backup's target nor a restore's source:
// writing them breaks the running database, and reading them in this process drops its locks.
TEST_F(BackupRestore, CompanionFilesOfTheDatabaseAreRefused)
{
    addCustomer(u"张三"_s);
    const QByteArray journal = fileBytes(databaseFile() + u"-wal"_s);
    QString error;
    for (const QString& suffix : {u"-wal"_s, u"-shm"_s}) {
        const QString path = databaseFile() + suffix;
        EXPECT_FALSE(CDatabaseMaintenance(theApp).Backup(path, &error)) << suffix.toStdString();
        EXPECT_TRUE(error.contains(u"不能备份到数据库文件本身"_s)) << error.toStdString();
        EXPECT_FALSE(CDatabaseMaintenance(theApp).Restore(path, &error)) << suffix.toStdString();
        EXPECT_TRUE(error.contains(u"这就是当前的数据库文件"_s)) << error.toStdString();
    }
    EXPECT_EQ(fileBytes(databaseFile() + u"-wal"_s), journal);
    EXPECT_EQ(filelocks::heldByThisProcess(databaseFile() + u"-shm"_s) > 0, true);
    EXPECT_EQ(customers(), QStringList{u"张三"_s});
}

// The compaction ends the program without its shutdown: the operator leaves the online list
// all the same, and only he does.
TEST_F(BackupRestore, CompactionMarksTheOperatorOffline)
{
    execute(u"INSERT INTO 用户密码 (用户名, 密码, 权限, 备注) VALUES ('张三', '1', 1, '在线')"_s);
    execute(u"UPDATE 用户密码 SET 备注='在线' WHERE 用户名='管理员'"_s);
    theApp.m_strOperator = u"管理员"_s;

    commands().OnDataCompact();

    ASSERT_EQ(m_exitCodes, QList<int>{0});
    auto next = db::Connection::openSqlite(databaseFile());
    EXPECT_EQ(rows(*next, u"SELECT * FROM 用户密码"_s, {u"用户名"_s, u"备注"_s}),
              (QStringList{u"管理员|离线"_s, u"张三|在线"_s}));
}
