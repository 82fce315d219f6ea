#include "TestFolder.h"
#include "core/ProgramFolder.h"
#include "core/SchemaTables.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Killed
{
};

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A first start killed at any step of the seeding leaves a folder that the next start completes:
// every default file whole, a database with every table, no mark left behind.
TEST(SeedingTest, AFirstStartKilledPartWayIsCompletedByTheNext)
{
    const QStringList defaults = CProgramFolder::DefaultsFolders();
    ASSERT_FALSE(defaults.isEmpty());
    const QString firstCopy = u"copied 联系方式.txt"_s;
    for (const QString& step : {u"marked"_s, firstCopy, u"tables"_s, u"database"_s}) {
        SCOPED_TRACE(step.toStdString());
        TestFolder parent;
        const QString folder = parent.path() + u"新目录/"_s;
        QString error;
        CProgramFolder::SetSeedingHook([&](const QString& at) {
            if (at == step)
                throw Killed();
        });
        EXPECT_THROW(CProgramFolder::Prepare(folder, &error, defaults), Killed);
        CProgramFolder::SetSeedingHook({});
        if (step == firstCopy) {
            // The file the run was writing when it died.
            QFile torn(folder + u"联系方式.txt"_s);
            ASSERT_TRUE(torn.open(QIODevice::WriteOnly | QIODevice::Truncate));
            torn.write("x");
        }
        EXPECT_TRUE(QFile::exists(CProgramFolder::SeedingMarker(folder)));

        ASSERT_EQ(CProgramFolder::Prepare(folder, &error, defaults), CProgramFolder::State::Seeded)
            << error.toStdString();
        EXPECT_FALSE(QFile::exists(CProgramFolder::SeedingMarker(folder)));
        EXPECT_FALSE(QFile::exists(folder + u"ERP.db.new"_s));
        EXPECT_EQ(contents(folder + u"联系方式.txt"_s),
                  contents(defaults.first() + u"联系方式.txt"_s));
        auto connection = db::Connection::openSqlite(CProgramFolder::DatabaseFile(folder));
        EXPECT_EQ(connection->tableNames().size(), kSchemaTableCount);
        connection->close();
        EXPECT_EQ(CProgramFolder::Prepare(folder, &error, defaults), CProgramFolder::State::Ready);
    }
}

// A seeding that fails with an error (not killed) reports it, takes back its files and keeps its
// mark: the next start seeds the folder.
TEST(SeedingTest, AFailedSeedingIsDoneAgainByTheNextStart)
{
    const QStringList defaults = CProgramFolder::DefaultsFolders();
    TestFolder parent;
    const QString folder = parent.path() + u"新目录/"_s;
    CProgramFolder::SetSeedingHook([](const QString& at) {
        if (at == u"tables"_s)
            throw db::DbError(u"disk full"_s);
    });
    QString error;
    EXPECT_EQ(CProgramFolder::Prepare(folder, &error, defaults), CProgramFolder::State::Failed);
    CProgramFolder::SetSeedingHook({});
    EXPECT_TRUE(error.contains(u"disk full"_s)) << error.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u".seeding"_s});

    ASSERT_EQ(CProgramFolder::Prepare(folder, &error, defaults), CProgramFolder::State::Seeded)
        << error.toStdString();
    EXPECT_TRUE(QFile::exists(CProgramFolder::DatabaseFile(folder)));
}

} // namespace
