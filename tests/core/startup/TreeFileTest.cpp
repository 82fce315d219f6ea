/*
 * Checks how ReadTreeFile turns an indented GBK text file into a QTreeWidget tree and how
 * TreeItemPath names an item in it. The helpers write bytes to a file, read them back as a tree
 * and flatten that to one line of text, so a whole tree compares as a string. Refused files and
 * misplaced lines arrive through a reporter hook that is shared by the process, so the tests that
 * set it also take it away.
 */
#include "ui/TreeFile.h"
#include "platform/text/GbkText.h"

#include "TestFolder.h"

#include <QFile>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The tree as one line: root{child{...},child}.
QString shape(QTreeWidgetItem* item)
{
    QString s = item->text(0);
    if (item->childCount()) {
        QStringList children;
        for (int i = 0; i < item->childCount(); ++i)
            children << shape(item->child(i));
        // Braces appear only around children, so a leaf is its bare name.
        s += u'{' + children.join(u',') + u'}';
    }
    return s;
}

// Returns text instead of the item, because the items are deleted with the local tree.
QString readTree(const QByteArray& fileBytes)
{
    TestFolder folder;
    text::writeBytes(folder.file(u"类别.txt"_s), fileBytes);
    QTreeWidget tree;
    QTreeWidgetItem* root = nullptr;
    ReadTreeFile(&tree, &root, folder.file(u"类别.txt"_s));
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    return shape(root);
}

QByteArray gbk(const QString& s)
{
    return text::toGbk(s);
}

} // namespace

TEST(TreeFile, Shapes)
{
    const QString fw = u"\u3000"_s; // full-width blank
    // The cases fit one rule: a line's depth is its indent, but at most one more than the depth of
    // the line before. With two full-width blanks each, a is held to depth 1 and b may then reach
    // 2, so b lands under a. In GBK the brackets 【 and 《 begin with the same byte as the
    // full-width blank, so the indent must be counted by whole characters.
    struct Case
    {
        QString file;
        QString tree;
    } cases[] = {
        {u"全部\r\n 客厅\r\n  沙发\r\n  茶几\r\n 卧室\r\n"_s, u"全部{客厅{沙发,茶几},卧室}"_s},
        {u"   \r\n a\r\n"_s, u"全部{a}"_s},
        {u""_s, u"全部"_s},
        {u"全部\r\nx\r\n   \r\n b\r\n"_s, u"全部{b}"_s}, // unindented and blank lines
        {u"全部\r\nx \r\n"_s, u"全部{x}"_s},             // a trailing blank indents
        {u"全部\r\n"_s + fw + fw + u"a\r\n"_s + fw + fw + u"b\r\n"_s, u"全部{a{b}}"_s},
        {u"全部\r\n a\r\n   b\r\n c\r\n"_s, u"全部{a{b},c}"_s},        // one level down at a time
        {u"全部\r\n 客厅\r\r\n  沙发\r\r\n"_s, u"全部{客厅{沙发}}"_s}, // CR CR LF
        {u"全部\r\n 【特价】\r\n 《样品》\r\n"_s, u"全部{【特价】,《样品》}"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readTree(gbk(c.file)), c.tree) << c.file.toStdString();
}

TEST(TreeFile, MissingFileGivesRootOnly)
{
    QTreeWidget tree;
    // An item left from an earlier reading must be replaced, not joined by a second root.
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{u"旧"_s}));
    QTreeWidgetItem* root = nullptr;
    ReadTreeFile(&tree, &root, u"/nonexistent/类别.txt"_s);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(root, tree.topLevelItem(0));
    EXPECT_EQ(shape(root), u"全部"_s);
}

TEST(TreeFile, ItemPath)
{
    TestFolder folder;
    text::writeBytes(folder.file(u"t.txt"_s),
                     gbk(u"全部\r\n 客厅\r\n  沙发\r\n  茶几\r\n 卧室\r\n"_s));
    QTreeWidget tree;
    QTreeWidgetItem* root = nullptr;
    ReadTreeFile(&tree, &root, folder.file(u"t.txt"_s));
    QTreeWidgetItem* tea = root->child(0)->child(1);
    // The names below the root are joined without a separator, and the root itself gives an empty
    // path.
    EXPECT_EQ(TreeItemPath(tea, root), u"客厅茶几"_s);
    EXPECT_EQ(TreeItemPath(root->child(1), root), u"卧室"_s);
    EXPECT_EQ(TreeItemPath(root, root), QString());
}

// A tree file over the text files' limit is refused like a missing one: the root alone.
TEST(TreeFile, FileOverTheLimitGivesTheRootAloneAndIsReported)
{
    TestFolder folder;
    const QString path = folder.file(u"产品类别.txt"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text::toGbk(u"产品\r\n 客厅\r\n"_s));
        // The valid lines stay at the front of the file, so reading even its beginning would show
        // 客厅 in the tree.
        ASSERT_TRUE(file.resize(300LL * 1024 * 1024));
    }
    QStringList reported;
    text::setRefusalReporter([&](const QString& message) { reported << message; });
    QTreeWidget tree;
    QTreeWidgetItem* root = nullptr;
    ReadTreeFile(&tree, &root, path);
    // The hook refers to the local list, so it is removed before the ASSERTs, which can leave the
    // test early.
    text::setRefusalReporter({});
    ASSERT_TRUE(root);
    EXPECT_EQ(shape(root), u"全部"_s);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(path)) << reported[0].toStdString();
}

// A second line at the left margin is no second root: it is left out, as before, and reported
// with its line number, once per reading.
TEST(TreeFile, ASecondRootLineIsReported)
{
    QStringList reported;
    text::setRefusalReporter([&](const QString& message) { reported << message; });
    // 卧室 is dropped, and 床, indented by one, becomes a child of the root beside 客厅. Line numbers
    // count from 1 with the root line included.
    EXPECT_EQ(readTree(gbk(u"全部\r\n 客厅\r\n  沙发\r\n卧室\r\n 床\r\n"_s)),
              u"全部{客厅{沙发},床}"_s);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(u"第4行“卧室”没有缩进"_s)) << reported[0].toStdString();
    // A well-formed file read next must report nothing, so no complaint carries over.
    reported.clear();
    EXPECT_EQ(readTree(gbk(u"全部\r\n 客厅\r\n"_s)), u"全部{客厅}"_s);
    EXPECT_TRUE(reported.isEmpty());
    text::setRefusalReporter({});
}
