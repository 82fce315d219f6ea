/*
 * Checks how the program finds its folder, fills a new one and chooses the manual, and then the
 * pinyin table delivered with it. Resolve is tried with given arguments and variables alone.
 * Prepare runs on temporary folders and answers Seeded, Ready or Failed, and the files on disk are
 * checked along with the answer. The last test reads the table's raw bytes and verifies their
 * format, order and coverage.
 */
#include "TestFolder.h"
#include "core/ProgramFolder.h"
#include "core/SchemaTables.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ResolveCase
{
    QStringList arguments;
    QList<QPair<QString, QString>> environment;
    QString expected;
};

TEST(ProgramFolderTest, ResolvesTheFolderInOrder)
{
    // The cases step down the order of precedence: the --home argument in either spelling, then
    // the program's own variable, then XDG_DATA_HOME, then HOME. The answer ends in a slash, so
    // file names can be appended directly.
    const QList<ResolveCase> cases = {
        {{u"mervanta"_s, u"--home"_s, u"/srv/shop"_s}, {{u"MERVANTA_HOME"_s, u"/x"_s}}, u"/srv/shop/"_s},
        {{u"mervanta"_s, u"--home=/srv/shop/"_s}, {}, u"/srv/shop/"_s},
        {{u"mervanta"_s}, {{u"MERVANTA_HOME"_s, u"/opt/erp"_s}, {u"XDG_DATA_HOME"_s, u"/d"_s}},
         u"/opt/erp/"_s},
        {{u"mervanta"_s}, {{u"XDG_DATA_HOME"_s, u"/d"_s}, {u"HOME"_s, u"/home/a"_s}},
         u"/d/mervanta/"_s},
        {{u"mervanta"_s}, {{u"HOME"_s, u"/home/a"_s}}, u"/home/a/.local/share/mervanta/"_s},
    };
    for (const ResolveCase& c : cases) {
        // Starts empty, so variables set on the machine running the test have no influence.
        QProcessEnvironment environment;
        for (const auto& [name, value] : c.environment)
            environment.insert(name, value);
        EXPECT_EQ(CProgramFolder::Resolve(c.arguments, environment), c.expected)
            << c.expected.toStdString();
    }
}

TEST(ProgramFolderTest, SeedsAMissingFolder)
{
    TestFolder parent;
    const QString folder = parent.path() + u"新目录/"_s;
    QString error;
    ASSERT_EQ(CProgramFolder::Prepare(folder, &error), CProgramFolder::State::Seeded)
        << error.toStdString();
    EXPECT_TRUE(QFile::exists(folder + u"py_gb.txt"_s));
    EXPECT_TRUE(QFile::exists(folder + u"联系方式.txt"_s));
    EXPECT_TRUE(QFile::exists(folder + u"ERP使用说明.html"_s));
    // The program's own pictures, drawn for it, arrive readable.
    for (const QString& picture : {u"背景.jpg"_s, u"logo.bmp"_s, u"logoPrint.bmp"_s})
        EXPECT_FALSE(QImage(folder + picture).isNull()) << picture.toStdString();
    EXPECT_FALSE(QFile::exists(folder + u"ERP.db.new"_s));
    auto connection = db::Connection::openSqlite(folder + u"ERP.db"_s);
    EXPECT_EQ(connection->tableNames().size(), kSchemaTableCount);
    connection->close();

    // The database now exists, so a second call answers Ready instead of seeding.
    EXPECT_EQ(CProgramFolder::Prepare(folder, &error), CProgramFolder::State::Ready);
}

TEST(ProgramFolderTest, SeedsAnEmptyFolder)
{
    TestFolder folder;
    QString error;
    EXPECT_EQ(CProgramFolder::Prepare(folder.path(), &error, {}), CProgramFolder::State::Seeded);
    EXPECT_TRUE(QFile::exists(folder.file(u"ERP.db"_s)));
}

TEST(ProgramFolderTest, RefusesAFolderWithoutItsDatabase)
{
    TestFolder folder;
    // A single other file is enough to make the folder not empty, and then a missing ERP.db is an
    // error rather than a new start. The folder must be left with that file alone.
    QFile settings(folder.file(u"当前用户.txt"_s));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();

    QString error;
    EXPECT_EQ(CProgramFolder::Prepare(folder.path(), &error), CProgramFolder::State::Failed);
    EXPECT_TRUE(error.contains(u"ERP.db"_s)) << error.toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"当前用户.txt"_s});
}

struct ManualCase
{
    bool shopDocument; // ERP使用说明.doc in the program folder
    bool installed;    // ERP使用说明.html in the defaults folder
    bool seededCopy;   // ERP使用说明.html in the program folder
    QString expected;  // "doc", "installed", "copy" or "" for none
};

TEST(ProgramFolderTest, ManualIsTheShopsOwnThenTheDeliveredOne)
{
    const QList<ManualCase> cases = {
        {true, true, true, u"doc"_s},    {false, true, true, u"installed"_s},
        {false, false, true, u"copy"_s}, {true, false, false, u"doc"_s},
        {false, false, false, u""_s},
    };
    for (const ManualCase& c : cases) {
        TestFolder folder;
        TestFolder defaults;
        const auto touch = [](const QString& path, bool present) {
            QFile file(path);
            if (present) {
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
        };
        touch(folder.file(u"ERP使用说明.doc"_s), c.shopDocument);
        touch(defaults.file(u"ERP使用说明.html"_s), c.installed);
        touch(folder.file(u"ERP使用说明.html"_s), c.seededCopy);
        // Turns the short name of a case into its path. A name not in the map gives an empty
        // QString, the answer expected when there is no manual.
        const QMap<QString, QString> files = {
            {u"doc"_s, folder.file(u"ERP使用说明.doc"_s)},
            {u"installed"_s, defaults.file(u"ERP使用说明.html"_s)},
            {u"copy"_s, folder.file(u"ERP使用说明.html"_s)},
        };
        // A defaults folder without the manual is passed over.
        TestFolder emptyDefaults;
        EXPECT_EQ(
            CProgramFolder::ManualFile(folder.path(), {emptyDefaults.path(), defaults.path()}),
            files.value(c.expected))
            << c.expected.toStdString();
    }
}

// The pinyin table as the build generates it.
TEST(PinyinTableTest, CoversEveryGb2312Character)
{
    const QStringList folders = CProgramFolder::DefaultsFolders();
    ASSERT_FALSE(folders.isEmpty());
    QFile file(folders.first() + u"py_gb.txt"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    ASSERT_TRUE(data.endsWith("\r\n"));

    QHash<QByteArray, QByteArray> table;
    QByteArray previous;
    // Splitting at the line feed leaves the carriage return on each line and an empty piece at the
    // end, which the loop skips.
    for (const QByteArray& line : data.split('\n')) {
        if (line.isEmpty())
            continue;
        ASSERT_TRUE(line.endsWith('\r'));
        const QByteArray hanzi = line.left(2);
        ASSERT_EQ(line.at(2), ' ');
        // A line is two GBK bytes, a space, the letters and the carriage return. For zhong the
        // size is 9, so 9 - 4 = 5 letters are taken from position 3.
        const QByteArray pinyin = line.mid(3, line.size() - 4);
        for (char c : pinyin)
            ASSERT_TRUE(c >= 'a' && c <= 'z') << line.constData();
        // Strictly rising order also rules out duplicates, so the insert below never replaces an
        // entry.
        ASSERT_LT(previous, hanzi); // ordered by GBK code
        previous = hanzi;
        table.insert(hanzi, pinyin);
    }
    EXPECT_EQ(table.value("\xD6\xD0"), "zhong"); // 中
    EXPECT_EQ(table.value("\xD2\xF8"), "yin");   // 银
    EXPECT_EQ(table.value("\xC2\xCC"), "lv");    // 绿

    int missing = 0;
    // The hanzi area of GB2312 has 72 lead bytes with 94 trail bytes each, 6768 pairs; without the
    // five unassigned ones from D7FA to D7FE, 6763 characters must be found.
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail >= 0xFA)
                continue;
            // There is no terminating zero here, so the length 2 has to be passed along with it.
            const char pair[2] = {char(lead), char(trail)};
            if (!table.contains(QByteArray(pair, 2)))
                ++missing;
        }
    }
    EXPECT_EQ(missing, 0);
}

} // namespace
