/*
 * Tests the category file, in which the indent of a line gives its level below the first line. The
 * rule tests work on lists of lines: one direction cuts the master down to the warehouses an
 * operator may see, the other merges the operator's edited lines back into the master. The file
 * tests put a master into the fixture's folder, build the operator's copy from it, and check the
 * path returned for loading as well as what is on disk.
 */
#include "masterdata/rules/CategoryFile.h"
#include "CatalogFixture.h"
#include "platform/text/GbkText.h"
#include "ui/ShowReport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// One space marks a main category and two its children. The blank line and 其它, which is no
// warehouse, are there to be left out of the operators' copies.
const QStringList kMaster = {u"全部"_s,    u" 一号仓"_s, u"  沙发"_s, u""_s,
                             u" 二号仓"_s, u"  椅子"_s,  u" 其它"_s,  u"  杂项"_s};

TEST(CategoryFileRules, OperatorCopyKeepsThePermittedWarehouses)
{
    const QStringList names = {u"一号仓"_s, u"二号仓"_s};
    struct Case
    {
        int rights;
        QStringList expected;
    };
    // A main category is kept with all its children or dropped with them. Even the administrator
    // does not get 其它, as only named warehouses are copied, and without a warehouse right just the
    // first line remains.
    const QList<Case> cases = {
        {RIGHT_WAREHOUSE, {u"全部"_s, u" 一号仓"_s, u"  沙发"_s}},
        {RIGHT_WAREHOUSE << 1, {u"全部"_s, u" 二号仓"_s, u"  椅子"_s}},
        {RIGHTS_ADMIN, {u"全部"_s, u" 一号仓"_s, u"  沙发"_s, u" 二号仓"_s, u"  椅子"_s}},
        {RIGHT_SALES, {u"全部"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OperatorCategoryLines(kMaster, names, WarehouseRightsOf(c.rights)), c.expected)
            << c.rights;
}

TEST(CategoryFileRules, FullWidthIndentStaysInsideTheSubtree)
{
    // The indent of 沙发 is a single full-width space. Counted as one character it would put 沙发
    // level with 一号仓 and end the subtree there, losing 皮 as well.
    const QStringList master = {u"全部"_s, u" 一号仓"_s, u"　沙发"_s, u"   皮"_s, u" 二号仓"_s};
    EXPECT_EQ(OperatorCategoryLines(master, {u"一号仓"_s, u"二号仓"_s},
                                    WarehouseRightsOf(RIGHT_WAREHOUSE)),
              (QStringList{u"全部"_s, u" 一号仓"_s, u"　沙发"_s, u"   皮"_s}));
}

TEST(CategoryFileRules, WarehouseNineIsNeverPermitted)
{
    const WarehouseRights admin = WarehouseRightsOf(RIGHTS_ADMIN);
    EXPECT_TRUE(IsWarehouseAllowed(admin, 7));
    // Warehouses are counted from 0, so index 8 is the ninth; even the administrator's rights stop
    // at index 7.
    EXPECT_FALSE(IsWarehouseAllowed(admin, 8));
    EXPECT_FALSE(IsWarehouseAllowed(WarehouseRightsOf(RIGHT_WAREHOUSE << 2), 0));
    EXPECT_TRUE(IsWarehouseAllowed(WarehouseRightsOf(RIGHT_WAREHOUSE << 2), 2));
}

TEST(CategoryFileRules, RewriteKeepsTheMastersOtherCategories)
{
    const QStringList shown = {u"全部"_s, u" 一号仓"_s, u"  软沙发"_s, u"  新项"_s};
    // Tells which main categories the operator's copy covers. Those are replaced whole by the
    // shown lines, so 沙发 gives way to 软沙发 and 新项, while 二号仓 and 其它, which the operator never saw,
    // stay.
    const auto copied = [](const QString& name) { return name == u"一号仓"_s; };
    EXPECT_EQ(MergeCategoryLines(kMaster, shown, copied),
              (QStringList{u"全部"_s, u" 一号仓"_s, u"  软沙发"_s, u"  新项"_s, u" 二号仓"_s,
                           u"  椅子"_s, u" 其它"_s, u"  杂项"_s}));
    // A master without the operator's subtrees gets them at the end.
    EXPECT_EQ(MergeCategoryLines({u"全部"_s, u" 其它"_s}, shown, copied),
              (QStringList{u"全部"_s, u" 其它"_s, u" 一号仓"_s, u"  软沙发"_s, u"  新项"_s}));
}

class CategoryFileTest : public CatalogFixture
{
protected:
    // A failed ASSERT_TRUE leaves only this helper; the calling test is marked as failed but runs
    // on.
    void writeMaster() { ASSERT_TRUE(text::writeLines(m_folder.file(u"产品类别.txt"_s), kMaster)); }
};

TEST_F(CategoryFileTest, WritesTheOperatorsCopyAndLoadsIt)
{
    writeMaster();
    const QString load =
        BuildOperatorCategoryFile(PostingContextFromApp(), WarehouseRightsOf(RIGHT_WAREHOUSE));
    EXPECT_EQ(load, m_folder.file(u"张三产品类别.txt"_s));
    QFile file(load);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared as bytes, because the encoding and the line ends count too: GBK, with CR LF after
    // every line including the last.
    EXPECT_EQ(file.readAll(), text::toGbk(u"全部\r\n 一号仓\r\n  沙发\r\n"_s));
}

// A copy already holding its lines is left as it is; any other copy is written anew.
TEST_F(CategoryFileTest, OperatorsCopyIsWrittenOnlyWhenItDiffers)
{
    writeMaster();
    const QString copy = m_folder.file(u"张三产品类别.txt"_s);
    const QByteArray expected = text::toGbk(u"全部\r\n 一号仓\r\n  沙发\r\n"_s);
    // A time far in the past serves as a marker: any write moves it to the present, so finding it
    // unchanged means that the copy was not touched.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    struct Case
    {
        QByteArray held;
        bool kept;
    };
    const QList<Case> cases = {
        {expected, true},
        {text::toGbk(u"全部\r\n 一号仓\r\n  椅子\r\n"_s), false}, // same size, other bytes
        {text::toGbk(u"全部\n 一号仓\n  沙发\n"_s), false},
        {QByteArray(), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(text::writeBytes(copy, c.held));
        QFile file(copy);
        // setFileTime() works only on an open file, and the file is closed again before the copy
        // is built.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        file.close();
        BuildOperatorCategoryFile(PostingContextFromApp(), WarehouseRightsOf(RIGHT_WAREHOUSE));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), expected) << c.held.size();
        EXPECT_EQ(QFileInfo(copy).lastModified() == old, c.kept) << c.held.size();
    }
}

TEST_F(CategoryFileTest, NetworkModeAlsoWritesTheWorkstationsCopy)
{
    writeMaster();
    const QString data = m_folder.path() + u"share/"_s;
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QFile::copy(m_folder.file(u"产品类别.txt"_s), data + u"产品类别.txt"_s));
    // A data folder other than the program's own makes this network mode. It is set before the
    // context is taken from theApp, and the copy must then exist in both folders.
    theApp.m_strDataFolder = data;
    BuildOperatorCategoryFile(PostingContextFromApp(), WarehouseRightsOf(RIGHT_WAREHOUSE));
    EXPECT_TRUE(QFile::exists(data + u"张三产品类别.txt"_s));
    EXPECT_EQ(text::readLines(m_folder.file(u"张三产品类别.txt"_s)),
              (QStringList{u"全部"_s, u" 一号仓"_s, u"  沙发"_s}));
}

TEST_F(CategoryFileTest, EditionFlagLoadsTheMasterFile)
{
    writeMaster();
    theApp.m_bSimpleEdition = 1;
    // The flag changes only which file is to be loaded; the operator's copy is still written.
    EXPECT_EQ(
        BuildOperatorCategoryFile(PostingContextFromApp(), WarehouseRightsOf(RIGHT_WAREHOUSE)),
        m_folder.file(u"产品类别.txt"_s));
    EXPECT_TRUE(QFile::exists(m_folder.file(u"张三产品类别.txt"_s)));
}

TEST_F(CategoryFileTest, MissingMasterWritesNoCopy)
{
    // The master's path is returned although no such file exists, so a caller cannot take the path
    // as proof that there is something to load.
    EXPECT_EQ(BuildOperatorCategoryFile(PostingContextFromApp(), WarehouseRightsOf(RIGHTS_ADMIN)),
              m_folder.file(u"产品类别.txt"_s));
    EXPECT_FALSE(QFile::exists(m_folder.file(u"张三产品类别.txt"_s)));
}

} // namespace
