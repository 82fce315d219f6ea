/*
 * Opens real connections to the test server under changed environment variables and checks which
 * password source lets them in. Both tests go through one helper that turns a connection attempt
 * into a string, empty on success, so a single comparison covers success and failure alike.
 */
#include "ScopedEnv.h"
#include "DbFixture.h"

#include <QFile>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The test server's role erp_shop is a shop's role whose password is its own, not the program's.
class ServerPasswordTest : public DbTest
{
protected:
    QString connectAs(const QString& settingsPassword)
    {
        try {
            db::Connection::openPostgres(PgTestSchema::host(), QString(), settingsPassword);
            return {};
        } catch (const db::DbError& e) {
            return e.description();
        }
    }
};

TEST_P(ServerPasswordTest, TheShopsOwnPasswordComesFromWhereTheShopPutIt)
{
    ScopedEnv user("PGUSER", QByteArray("erp_shop"));
    ScopedEnv password("PGPASSWORD", std::nullopt);
    // Points at a name this test never creates, so a password file belonging to whoever runs the
    // tests cannot let the role in.
    ScopedEnv noFile("PGPASSFILE", m_folder.file(u"none"_s).toUtf8());

    // The program's default does not open it; the message says whose password and where to set it.
    const QString refused = connectAs(QString());
    EXPECT_TRUE(refused.contains(u"erp_shop"_s)) << refused.toStdString();
    EXPECT_TRUE(refused.contains(u"PGPASSWORD"_s)) << refused.toStdString();
    EXPECT_TRUE(refused.contains(u"服务器IP.txt"_s)) << refused.toStdString();

    // The line of the network settings.
    EXPECT_EQ(connectAs(u"shop-own-pw"_s), QString());
    {
        ScopedEnv fromEnvironment("PGPASSWORD", QByteArray("shop-own-pw"));
        EXPECT_EQ(connectAs(QString()), QString());
    }
    {
        const QString file = m_folder.file(u"pgpass"_s);
        QFile pass(file);
        ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
        // Fields are host, port, database, role and password; an asterisk matches anything, so
        // only the role decides here.
        pass.write("*:*:*:erp_shop:shop-own-pw\n");
        pass.close();
        // On Unix, libpq ignores a password file that group or others can access, so the
        // connection below would fail without this.
        pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        ScopedEnv fromFile("PGPASSFILE", file.toUtf8());
        EXPECT_EQ(connectAs(QString()), QString());
    }
}

TEST_P(ServerPasswordTest, APasswordFileWithoutALineLeavesTheDefault)
{
    const QString file = m_folder.file(u"pgpass"_s);
    QFile pass(file);
    ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
    // Names another host and role, so the file is readable but offers nothing for this connection.
    pass.write("otherhost:*:*:someone:x\n");
    pass.close();
    pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    ScopedEnv password("PGPASSWORD", std::nullopt);
    ScopedEnv fromFile("PGPASSFILE", file.toUtf8());
    EXPECT_EQ(connectAs(QString()), QString());
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerPasswordTest, ::testing::Values(Engine::Postgres),
                         EngineParamName());

} // namespace
