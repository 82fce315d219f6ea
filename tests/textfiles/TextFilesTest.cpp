/*
 * Checks that the program's text file readers do not depend on how a file was encoded, and that
 * they read back what the program's own writers wrote. Both tests walk a table of readers: the
 * file goes into a fresh folder, the reader turns it into one string, and that string is compared
 * with the expected one. The pinyin reader goes through theApp, so it clears the shared table
 * after use.
 */
#include "TestFolder.h"
#include "core/MervantaApp.h"
#include "core/NavigationConfig.h"
#include "core/TreeFileNodes.h"
#include "inventory/rules/SlipLines.h"
#include "platform/text/GbkText.h"
#include "production/bom/BomFiles.h"
#include "queries/rules/QueryTool.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

enum class Encoding { Gbk, Utf8, Utf8WithMark };

// Ends the last line with CR LF too, so the single line "0" becomes "0\r\n" before it is encoded.
QByteArray encoded(const QStringList& lines, Encoding encoding)
{
    const QString text = lines.join(u"\r\n"_s) + u"\r\n"_s;
    switch (encoding) {
    case Encoding::Gbk:
        return text::toGbk(text);
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf8WithMark:
        return "\xEF\xBB\xBF" + text.toUtf8();
    }
    return {};
}

// Makes the file's folder first, as opening a file for writing does not create one. The ASSERTs
// leave just this function, so after a failure the caller goes on to its reader.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString describe(const NavLayout& layout)
{
    QStringList out;
    for (const NavFolder& folder : layout) {
        out << folder.name;
        for (const NavItem& item : folder.items)
            out << u"  %1 [%2]"_s.arg(item.text).arg(item.image);
    }
    return out.join(u'|');
}

// The number after "<" is the parent's index in the list, -1 at the root: "沙发<1" hangs under the
// second node.
QString describe(const QVector<CTreeFileNode>& nodes)
{
    QStringList out;
    for (const CTreeFileNode& node : nodes)
        out << u"%1<%2"_s.arg(node.text).arg(node.parent);
    return out.join(u'|');
}

// One reader: the file it reads in the folder, its lines, and what it makes of them.
struct Reader
{
    const char* name;
    QString file;
    QStringList lines;
    std::function<QString(const QString& folder)> read;
    QString expected;
};

// The program's readers, each as what it makes of its file in the folder.
QString navigationOf(const QString& folder)
{
    NavLayout layout;
    // A failed read gives "unread", so it cannot pass for a file with an empty layout.
    return ReadNavigationConfig(folder + u"Config.txt"_s, &layout) ? describe(layout) : u"unread"_s;
}

QString categoriesOf(const QString& folder)
{
    return describe(ReadTreeFileNodes(folder + u"产品类别.txt"_s));
}

QString settingsOf(const QString& folder)
{
    // Nothing is trimmed here, so a blank the reader keeps at a line's end shows before the "|".
    return text::readLines(folder + u"当前仓库.txt"_s).join(u'|');
}

QString queryOf(const QString& folder)
{
    return QueryFileStatement(folder + u"我的查询.txt"_s).value_or(u"unread"_s);
}

// The search code of a name with py_gb.txt of the folder.
std::function<QString(const QString&)> initialsOf(const QString& name)
{
    // Captures the name by value, since the returned function outlives this call. With 沙 sha and 发
    // fa loaded, 沙发a1 gives "sfa1": the first letter of each sound, the other characters as they
    // are.
    return [name](const QString& folder) {
        theApp.LoadPinyinTable(folder + u"py_gb.txt"_s);
        const QString initials = theApp.GetPinyinInitials(name);
        // theApp lives through the whole run; without this a later load could pass on entries left
        // by this one.
        theApp.m_pinyinTable.clear();
        return initials;
    };
}

} // namespace

// Whatever editor wrote a file, every reader of the program gets from it what it gets from the
// GBK file the program writes itself.
TEST(TextFiles, EveryReaderReadsGbkUtf8AndUtf8WithItsMarkAlike)
{
    const QString bill = bom::KeyText(u"沙发"_s, u"7"_s);
    // Some indents use full-width blanks. In the tree 布艺沙发 with two of them lands under node 2
    // (沙发), deeper than the two ASCII blanks of 沙发 itself, and 【原料】库 with one ASCII blank returns
    // to node 0.
    const Reader readers[] = {
        {"Config.txt",
         u"Config.txt"_s,
         {u"进货"_s, u"　进货"_s, u" 进货查询"_s, u"库存"_s, u"　　出入库查询"_s},
         navigationOf,
         u"进货|  进货 [0]|  进货查询 [1]|库存|  出入库查询 [0]"_s},
        {"a category tree",
         u"产品类别.txt"_s,
         {u"全部"_s, u" 成品库"_s, u"  沙发"_s, u"　　布艺沙发"_s, u" 【原料】库"_s},
         categoriesOf,
         u"全部<-1|成品库<0|沙发<1|布艺沙发<2|【原料】库<0"_s},
        {"a settings file",
         u"当前仓库.txt"_s,
         {u"001"_s, u"成品库 "_s, u"1"_s},
         settingsOf,
         u"001|成品库 |1"_s},
        {"a single-value file",
         u"Info.txt"_s,
         {u"木之家家具厂"_s},
         [](const QString& folder) { return text::readFirstLine(folder + u"Info.txt"_s); },
         u"木之家家具厂"_s},
        {"a saved query",
         u"我的查询.txt"_s,
         {u"SELECT * FROM 产品 WHERE 产品名称='沙发'"_s},
         queryOf,
         u"SELECT * FROM 产品 WHERE 产品名称='沙发'"_s},
        {"a bill of materials",
         bom::FilePath(QString(), bill, u".txt"_s),
         {u"沙发"_s, u" 木框 2"_s, u" 海绵 1"_s},
         [bill](const QString& folder) {
             QString text;
             return bom::ReadBill(folder, bill, &text) ? text : u"unread"_s;
         },
         u"沙发\r\n 木框 2\r\n 海绵 1\r\n"_s},
        {"a stock slip option",
         u"入库配置.txt"_s,
         {u"0"_s},
         [](const QString& folder) {
             // Starts as false, so "present" has to come from the reader; the content "0" must
             // then read as clear, not as missing.
             bool present = false;
             const bool ticked = ReadStockChangeOption(folder, 1, &present);
             return QString(present ? u"present, "_s : u"missing, "_s) +
                    (ticked ? u"ticked"_s : u"clear"_s);
         },
         u"present, clear"_s},
        {"the pinyin table",
         u"py_gb.txt"_s,
         {u"沙 sha"_s, u"发 fa"_s},
         initialsOf(u"沙发a1"_s),
         u"sfa1"_s},
    };
    for (const Reader& reader : readers) {
        for (const Encoding encoding : {Encoding::Gbk, Encoding::Utf8, Encoding::Utf8WithMark}) {
            // The trace shows the encoding as its number: 0 GBK, 1 UTF-8, 2 UTF-8 with the mark.
            SCOPED_TRACE(std::string(reader.name) + " in encoding " +
                         std::to_string(int(encoding)));
            // A new folder per round keeps a reader from finding the file an earlier encoding
            // left.
            TestFolder folder;
            put(folder.path() + reader.file, encoded(reader.lines, encoding));
            EXPECT_EQ(reader.read(folder.path()), reader.expected);
        }
    }
}

// What the program writes, every reader reads back as written: here GB2312 characters whose GBK
// bytes are also valid UTF-8 (台 is CC A8, 实木 CA B5 C4 BE, 路 C2 B7 reads "·" as UTF-8).
TEST(TextFiles, EveryReaderReadsBackWhatTheProgramWrote)
{
    const QString bill = bom::KeyText(u"台灯"_s, u"7"_s);
    const Reader readers[] = {
        {"Config.txt",
         u"Config.txt"_s,
         {u"台只"_s, u" 双片"_s, u"实木"_s},
         navigationOf,
         u"台只|  双片 [0]|实木"_s},
        {"a category tree",
         u"产品类别.txt"_s,
         {u"全部"_s, u" 隆楼"_s, u"  路台"_s, u" 桶支"_s},
         categoriesOf,
         u"全部<-1|隆楼<0|路台<1|桶支<0"_s},
        {"a settings file",
         u"当前仓库.txt"_s,
         {u"001"_s, u"实木 "_s, u"1"_s},
         settingsOf,
         u"001|实木 |1"_s},
        {"a saved query",
         u"我的查询.txt"_s,
         {u"SELECT * FROM 产品 WHERE 单位='台'"_s},
         queryOf,
         u"SELECT * FROM 产品 WHERE 单位='台'"_s},
        {"the pinyin table",
         u"py_gb.txt"_s,
         {u"台 tai"_s, u"只 zhi"_s},
         initialsOf(u"台只"_s),
         u"tz"_s},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        TestFolder folder;
        ASSERT_TRUE(text::writeLines(folder.path() + reader.file, reader.lines));
        EXPECT_EQ(reader.read(folder.path()), reader.expected);
    }

    // A bill of materials and a single-value file, by their own writers.
    TestFolder folder;
    const QString text = u"台灯\r\n 灯罩 1\r\n 只 2\r\n"_s;
    // WriteBill answers with an empty text on success; the bill read back must match to the last
    // line break.
    ASSERT_TRUE(bom::WriteBill(folder.path(), bill, text, nullptr).isEmpty());
    QString read;
    ASSERT_TRUE(bom::ReadBill(folder.path(), bill, &read));
    EXPECT_EQ(read, text);
    ASSERT_TRUE(text::writeValue(folder.path() + u"默认单位.txt"_s, u"台"_s));
    EXPECT_EQ(text::readFirstLine(folder.path() + u"默认单位.txt"_s), u"台"_s);
}
