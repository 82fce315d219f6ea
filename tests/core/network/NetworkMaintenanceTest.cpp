// Backup, restore and compaction of the server database, and several workstations on it.
#include "PgTestServer.h"
#include "ShopFixture.h"
#include "TestFolder.h"
#include "core/DatabaseMaintenance.h"
#include "core/Login.h"
#include "core/MervantaApp.h"
#include "core/NetworkMode.h"
#include "core/OperationLog.h"
#include "core/ProgramFolder.h"
#include "core/SchemaTables.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/QueryRows.h"
#include "platform/db/Recordset.h"

#include <QSet>
#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Every row of a table in table order, each value as text (pictures as hex).
QStringList rowsOf(db::Connection& connection, const QString& table)
{
    db::Recordset rs(connection, u"SELECT * FROM "_s + table);
    QStringList rows;
    for (; !rs.isEOF(); rs.moveNext()) {
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant v = rs.value(i);
            values << (v.isNull() ? u"NULL"_s
                       : v.typeId() == QMetaType::QByteArray
                           ? QString::fromLatin1(v.toByteArray().toHex())
                       : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                         : v.toString());
        }
        rows << values.join(u'|');
    }
    return rows;
}

// Names, kinds and sizes of a table's fields.
QStringList fieldsOf(db::Connection& connection, const QString& table)
{
    db::Recordset rs(connection, u"SELECT * FROM "_s + table);
    QStringList fields;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const db::FieldInfo& f = rs.fieldInfo(i);
        fields << u"%1 %2 %3 %4"_s.arg(f.name)
                      .arg(int(f.type))
                      .arg(f.definedSize)
                      .arg(f.autoIncrement);
    }
    return fields;
}

QMap<QString, QStringList> contentOf(db::Connection& connection)
{
    QMap<QString, QStringList> content;
    for (const QString& table : connection.tableNames())
        content.insert(table, rowsOf(connection, table));
    return content;
}

int newLedgerKey(db::Connection& connection)
{
    db::Recordset rs(connection, u"SELECT * FROM 收支明细表 WHERE 1=0"_s);
    rs.addNew();
    rs.setValue(u"收支类别"_s, u"收入"_s);
    rs.setValue(u"收"_s, 1.5);
    rs.update();
    return rs.value(u"序号"_s).toInt();
}

class ServerMaintenanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MERVANTA_REQUIRE_PG_SERVER();
        m_shop = std::make_unique<ShopFixture>(shop());
        m_server = m_shop->open();
    }

    void TearDown() override
    {
        m_server.reset();
        m_shop.reset();
    }

    // The shared shop on a schema of the test server, theApp not yet connected: each test puts it
    // on the database it works on (useApp).
    static ShopOptions shop()
    {
        ShopOptions options;
        options.engine = ShopOptions::Engine::Postgres;
        options.connected = false;
        return options;
    }

    // A server database as a workstation's first start leaves it.
    static std::unique_ptr<db::Connection> serverDatabase(const PgTestSchema& schema)
    {
        auto connection = startup::OpenServerDatabase(PgTestSchema::host(), schema.name());
        EXPECT_EQ(UpgradeDatabase(*connection), CSchemaUpgrade::Result::Completed);
        return connection;
    }

    // Rows of every kind of value; a deleted ledger row leaves its key used.
    void fill(db::Connection& connection)
    {
        connection.execute(u"INSERT INTO 用户密码 (用户名,密码,权限,备注,登录日期) VALUES "
                           "('O''Brien','12 ',3,'在线',#2009-3-7 9:05:03#)"_s);
        db::Recordset product(connection, u"SELECT * FROM 产品 WHERE 1=0"_s);
        product.addNew();
        product.setValue(u"产品名称"_s, u"书柜"_s);
        product.setValue(u"系数1"_s, 12);
        product.setValue(u"零售价"_s, 0.1 + 0.2);
        product.setValue(u"图片"_s, QByteArray("\x00\x01\xff picture", 12));
        product.update();
        newLedgerKey(connection);
        const int last = newLedgerKey(connection);
        connection.execute(u"DELETE FROM 收支明细表 WHERE 序号=%1"_s.arg(last));
    }

    // theApp on the given connection and folder, as a run in that mode holds them.
    void useApp(std::unique_ptr<db::Connection> connection, const QString& dataFolder, bool network)
    {
        theApp.m_pConnection = std::move(connection);
        theApp.m_strAppFolder = m_shop->path();
        theApp.m_strDataFolder = dataFolder;
        theApp.m_bNetworkMode = network ? 1 : 0;
    }

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<db::Connection> m_server;
};

TEST_F(ServerMaintenanceTest, BackupIsALocalDatabaseThatRestoresEitherWay)
{
    fill(*m_server);
    const auto serverContent = contentOf(*m_server);
    const QString backup = m_shop->file(u"ERP备份(2009年03月07日).db"_s);
    useApp(m_shop->open(), u"/net/srv/ERP/"_s, true);
    QString error;
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Backup(backup, &error)) << error.toStdString();

    // The same tables, fields and rows as the server, the fields as a local database has them.
    TestFolder local;
    const QString localDatabase = CProgramFolder::DatabaseFile(local.path());
    ASSERT_TRUE(CProgramFolder::CreateDatabase(localDatabase, &error)) << error.toStdString();
    {
        auto file = db::Connection::openSqlite(backup);
        auto fresh = db::Connection::openSqlite(localDatabase);
        EXPECT_EQ(file->tableNames().size(), kSchemaTableCount);
        for (const QString& table : fresh->tableNames())
            EXPECT_EQ(fieldsOf(*file, table), fieldsOf(*fresh, table)) << table.toStdString();
        EXPECT_EQ(contentOf(*file), serverContent);
        // With the indexes a local database keeps.
        db::Recordset indexes(*file, u"SELECT name FROM sqlite_master WHERE type='index'"_s);
        QStringList names;
        for (; !indexes.isEOF(); indexes.moveNext())
            names << indexes.value(0).toString();
        for (const CSchemaIndex& index : SchemaIndexes())
            EXPECT_TRUE(names.contains(index.name)) << index.name.toStdString();
    }
    EXPECT_FALSE(QFile::exists(backup + u"-wal"_s));

    // Restored into a local program folder, it opens there as it is.
    useApp(db::Connection::openSqlite(localDatabase), local.path(), false);
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Restore(backup, &error)) << error.toStdString();
    {
        auto restored = db::Connection::openSqlite(localDatabase);
        EXPECT_EQ(contentOf(*restored), serverContent);
        CSchemaUpgrade upgrade(*restored);
        EXPECT_EQ(upgrade.run(), CSchemaUpgrade::Result::Completed);
        EXPECT_TRUE(upgrade.executedStatements().isEmpty());
        // The key of the deleted ledger row is not handed out again.
        const int highest = rowsOf(*restored, u"收支明细表"_s).last().section(u'|', 0, 0).toInt();
        const int added = newLedgerKey(*restored);
        EXPECT_EQ(added, highest + 2);
        restored->execute(u"DELETE FROM 收支明细表 WHERE 序号=%1"_s.arg(added));
    }

    // And back: the local backup onto a new server database.
    const QString localBackup = m_shop->file(u"local.db"_s);
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Backup(localBackup, &error)) << error.toStdString();
    PgTestSchema otherSchema;
    auto otherServer = serverDatabase(otherSchema);
    newLedgerKey(*otherServer); // replaced by the restore
    useApp(std::move(otherServer), u"/net/srv2/ERP/"_s, true);
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Restore(localBackup, &error)) << error.toStdString();
    auto check = otherSchema.connect();
    EXPECT_EQ(contentOf(*check), serverContent);
    for (const QString& table : check->tableNames())
        EXPECT_EQ(fieldsOf(*check, table), fieldsOf(*m_server, table)) << table.toStdString();
    // Keys continue after the highest ever given, also on the server.
    const int highest = rowsOf(*check, u"收支明细表"_s).last().section(u'|', 0, 0).toInt();
    EXPECT_EQ(newLedgerKey(*check), highest + 3);
    theApp.m_pConnection.reset();
}

TEST_F(ServerMaintenanceTest, RestoreRefusesAFileWithoutOperatorsAndKeepsTheServerDatabase)
{
    fill(*m_server);
    const auto before = contentOf(*m_server);
    const QString other = m_shop->file(u"other.db"_s);
    db::Connection::createSqlite(other)->execute(u"CREATE TABLE 其他 (名称 char(10))"_s);
    useApp(m_shop->open(), u"/net/srv/ERP/"_s, true);
    QString error;
    EXPECT_FALSE(CDatabaseMaintenance(theApp).Restore(other, &error));
    EXPECT_TRUE(error.startsWith(other + u" 不是本系统的数据库文件!"_s)) << error.toStdString();
    EXPECT_EQ(contentOf(*m_server), before);
}

// A backup of the server's own with a trigger added is no database of this program on the
// server either; the server backup itself is in rollback-journal mode and its owner's only.
TEST_F(ServerMaintenanceTest, RestoreRefusesABackupWithATriggerAdded)
{
    fill(*m_server);
    const auto before = contentOf(*m_server);
    const QString backup = m_shop->file(u"ERP备份.db"_s);
    useApp(m_shop->open(), u"/net/srv/ERP/"_s, true);
    QString error;
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Backup(backup, &error)) << error.toStdString();
    QFile file(backup);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(20).mid(18, 2), QByteArray("\x01\x01", 2));
    file.close();
    EXPECT_EQ(QFile::permissions(backup) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Restore(backup, &error)) << error.toStdString();

    db::Connection::openSqlite(backup)->backend().execute(
        u"CREATE TRIGGER 登录提权 AFTER UPDATE OF 登录日期 ON 用户密码 BEGIN "
        u"UPDATE 用户密码 SET 权限=99 WHERE 用户名=NEW.用户名; END"_s);
    m_server->execute(u"DELETE FROM 产品"_s);
    const auto changed = contentOf(*m_server);
    EXPECT_FALSE(CDatabaseMaintenance(theApp).Restore(backup, &error));
    EXPECT_TRUE(error.startsWith(backup + u" 不是本系统的数据库文件!"_s)) << error.toStdString();
    EXPECT_TRUE(error.contains(u"trigger 登录提权"_s)) << error.toStdString();
    EXPECT_EQ(contentOf(*m_server), changed);
    EXPECT_NE(changed, before);
}

// A table of the program defined otherwise in the file (a constraint that would refuse every log
// row) is refused on the server as well; the file's statistics never reach it, and after the
// sound file is restored the administrator logs in.
TEST_F(ServerMaintenanceTest, RestoreRefusesATableDefinedOtherwiseAndTakesNoStatistics)
{
    fill(*m_server);
    const QString backup = m_shop->file(u"ERP备份.db"_s);
    useApp(m_shop->open(), u"/net/srv/ERP/"_s, true);
    QString error;
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Backup(backup, &error)) << error.toStdString();
    const QString altered = m_shop->file(u"改过.db"_s);
    ASSERT_TRUE(QFile::copy(backup, altered));
    db::Connection::openSqlite(altered)->backend().execute(
        u"ALTER TABLE 操作记录 ADD COLUMN 备用 INTEGER CHECK (0)"_s);
    db::Connection::openSqlite(backup)->backend().execute(u"ANALYZE"_s);
    m_server->execute(u"DELETE FROM 产品"_s);
    const auto changed = contentOf(*m_server);

    EXPECT_FALSE(CDatabaseMaintenance(theApp).Restore(altered, &error));
    EXPECT_TRUE(error.startsWith(altered + u" 不是本系统的数据库文件!\n"_s)) << error.toStdString();
    EXPECT_TRUE(error.contains(u"表“操作记录”有本系统没有的列“备用”"_s)) << error.toStdString();
    EXPECT_EQ(contentOf(*m_server), changed);

    ASSERT_TRUE(CDatabaseMaintenance(theApp).Restore(backup, &error)) << error.toStdString();
    EXPECT_FALSE(m_server->tableExists(u"sqlite_stat1"_s));
    // The server's own statistics of the new tables, made by the restore.
    EXPECT_GT(db::QueryWholeNumber(m_server->backend(),
                                   u"SELECT count(*) FROM pg_stats "
                                   u"WHERE schemaname = current_schema() AND tablename = '产品'"_s),
              0);
    EXPECT_EQ(rowsOf(*m_server, u"产品"_s).size(), 1);
    QString previous;
    EXPECT_EQ(WriteLogin(*theApp.m_pConnection, u"管理员"_s, &previous), 99);
    theApp.m_pConnection.reset();
}

TEST_F(ServerMaintenanceTest, FailedRestoreLeavesTheServerDatabaseAsItWas)
{
    fill(*m_server);
    const auto before = contentOf(*m_server);
    // A file whose second table holds a text where the server wants a number.
    const QString broken = m_shop->file(u"broken.db"_s);
    {
        auto file = db::Connection::createSqlite(broken);
        file->execute(u"CREATE TABLE 用户密码 (用户名 char(10))"_s);
        file->execute(u"INSERT INTO 用户密码 (用户名) VALUES ('甲')"_s);
        file->backend().execute(u"CREATE TABLE 坏表 (数量 INTEGER)"_s);
        file->backend().execute(u"INSERT INTO 坏表 (数量) VALUES ('abc')"_s);
    }
    useApp(m_shop->open(), u"/net/srv/ERP/"_s, true);
    QString error;
    EXPECT_FALSE(CDatabaseMaintenance(theApp).Restore(broken, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contentOf(*m_server), before);
    // The workstation's connection still serves.
    EXPECT_EQ(rowsOf(*theApp.m_pConnection, u"用户密码"_s), before[u"用户密码"_s]);
}

TEST_F(ServerMaintenanceTest, CompactionMarksTheOperatorOffline)
{
    m_server->execute(u"UPDATE 用户密码 SET 备注='在线'"_s);
    useApp(m_shop->open(), u"/net/srv/ERP/"_s, true);
    theApp.m_strOperator = u"管理员"_s;
    QString error;
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Compact(&error)) << error.toStdString();
    db::Recordset rs(*m_server, u"SELECT * FROM 用户密码 WHERE 用户名='管理员'"_s);
    ASSERT_FALSE(rs.isEOF());
    EXPECT_EQ(rs.value(u"备注"_s).toString().trimmed(), u"离线"_s);
}

TEST_F(ServerMaintenanceTest, CompactionVacuumsAndClosesTheConnection)
{
    fill(*m_server);
    const auto before = contentOf(*m_server);
    for (int i = 0; i < 50; ++i)
        newLedgerKey(*m_server);
    m_server->execute(u"DELETE FROM 收支明细表 WHERE 收支类别='收入'"_s);
    useApp(m_shop->open(), u"/net/srv/ERP/"_s, true);
    QString error;
    ASSERT_TRUE(CDatabaseMaintenance(theApp).Compact(&error)) << error.toStdString();
    EXPECT_FALSE(theApp.m_pConnection->isOpen());
    auto after = m_shop->open();
    auto expected = before;
    expected[u"收支明细表"_s] = rowsOf(*after, u"收支明细表"_s);
    EXPECT_EQ(contentOf(*after), expected);
    EXPECT_EQ(rowsOf(*after, u"收支明细表"_s).size(), 1);
}

TEST_F(ServerMaintenanceTest, TwoWorkstationsSeeEachOtherOnlineAndSaveAtOnce)
{
    m_server->execute(u"INSERT INTO 用户密码 (用户名,密码,权限) VALUES ('张三','1',1)"_s);
    auto first = m_shop->open();
    auto second = m_shop->open();
    QString previous;
    MarkLogin(*first, u"管理员"_s, &previous);
    MarkLogin(*second, u"张三"_s, &previous);
    for (db::Connection* workstation : {first.get(), second.get()}) {
        QStringList online;
        db::Recordset rs(*workstation, u"SELECT * FROM 用户密码"_s);
        for (; !rs.isEOF(); rs.moveNext()) {
            if (rs.value(u"备注"_s).toString() == u"在线"_s)
                online << rs.value(u"用户名"_s).toString();
        }
        EXPECT_EQ(online, (QStringList{u"管理员"_s, u"张三"_s}));
    }

    // Both log their work at the same time: every row is stored once, with a key of its own.
    const QDateTime now = QDateTime::currentDateTime();
    auto log = [&](db::Connection& connection, const QString& who) {
        for (int i = 0; i < 30; ++i) {
            db::Transaction transaction(connection);
            AppendOperationLog(connection, now, who, u"测试"_s, QString::number(i));
            transaction.commit();
        }
    };
    std::thread a([&] { log(*first, u"管理员"_s); });
    std::thread b([&] { log(*second, u"张三"_s); });
    a.join();
    b.join();
    db::Recordset rs(*m_server, u"SELECT * FROM 操作记录"_s);
    QSet<QString> rows;
    QSet<int> keys;
    int count = 0;
    for (; !rs.isEOF(); rs.moveNext(), ++count) {
        rows.insert(rs.value(u"操作员"_s).toString() + rs.value(u"操作内容"_s).toString());
        keys.insert(rs.value(0).toInt());
    }
    EXPECT_EQ(count, 60);
    EXPECT_EQ(rows.size(), 60);
    EXPECT_EQ(keys.size(), 60);
}

} // namespace
