/*
 * Checks how the navigation tree is obtained: parsed from indented GBK lines, read from Config.txt
 * or taken from the built-in layouts. Administrators get the built-in tree even where a Config.txt
 * exists, and other operators get it when the file is absent. The layouts are flattened to string
 * lists, so one comparison covers names, order and image numbers.
 */
#include "TestFolder.h"
#include "platform/text/GbkText.h"
#include "ui/NavigationLayout.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray gbk(const QString& s)
{
    return text::toGbk(s);
}

// Flattens a layout: a folder name stands alone, an item gets two leading spaces and its image
// number in brackets. A blank that the parser left in an item's text therefore shows as a third
// space.
QStringList describe(const NavLayout& layout)
{
    QStringList out;
    for (const NavFolder& f : layout) {
        out << f.name;
        for (const NavItem& i : f.items)
            out << u"  %1 [%2]"_s.arg(i.text).arg(i.image);
    }
    return out;
}

struct ConfigCase
{
    const char* name;
    // Raw GBK bytes without line ends, since the parser judges indentation by bytes.
    QList<QByteArray> lines;
    QStringList expected;
};

} // namespace

TEST(NavigationConfig, ParsesIndentedTree)
{
    // The GBK full-width blank. The case with 、 relies on that mark sharing the lead byte 0xA1: it
    // is stripped like a blank, whereas an ASCII blank behind a full-width one survives in the
    // text.
    const QByteArray fullBlank("\xA1\xA1");
    const QList<ConfigCase> cases = {
        {"folder, full-width blank item, ASCII blank item",
         {gbk(u"进货"_s), fullBlank + gbk(u"进货"_s), " " + gbk(u"进货查询"_s)},
         {u"进货"_s, u"  进货 [0]"_s, u"  进货查询 [1]"_s}},
        {"two levels of indentation are items of the last folder",
         {gbk(u"销售"_s), "  " + gbk(u"销售"_s), "    " + gbk(u"销售查询"_s),
          fullBlank + fullBlank + gbk(u"销售月查询"_s)},
         {u"销售"_s, u"  销售 [0]"_s, u"  销售查询 [1]"_s, u"  销售月查询 [2]"_s}},
        {"an item before the first folder is ignored",
         {" " + gbk(u"进货"_s), gbk(u"库存"_s), " " + gbk(u"入库"_s)},
         {u"库存"_s, u"  入库 [0]"_s}},
        {"trailing blanks stay, empty lines are skipped",
         {gbk(u"销售"_s), "", "   ", " " + gbk(u"销售 "_s)},
         {u"销售"_s, u"  销售  [0]"_s}},
        {"the 0xA1 row goes, an ASCII blank after a full-width blank stays",
         {gbk(u"库存"_s), gbk(u"、入库"_s).prepend(" "), fullBlank + " " + gbk(u"出库"_s)},
         {u"库存"_s, u"  入库 [0]"_s, u"   出库 [1]"_s}},
        {"image indices restart in each folder",
         {gbk(u"甲"_s), " a", " b", gbk(u"乙"_s), " c"},
         {u"甲"_s, u"  a [0]"_s, u"  b [1]"_s, u"乙"_s, u"  c [0]"_s}},
    };
    // Ignored lines use up no image number: after two blank lines the first item still gets 0.
    for (const ConfigCase& c : cases)
        EXPECT_EQ(describe(ParseNavigationConfig(c.lines)), c.expected) << c.name;
}

TEST(NavigationConfig, ReadsCrLfFileAndChoosesByOperator)
{
    TestFolder folder;
    QFile file(folder.file(u"Config.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // CR LF line ends, so a carriage return left on a name would break the comparison below.
    file.write(gbk(u"进货"_s) + "\r\n\xA1\xA1" + gbk(u"进货"_s) + "\r\n " + gbk(u"进货查询"_s) +
               "\r\n");
    file.close();

    const NavLayout operatorLayout = ChooseNavigationLayout(folder.path(), false);
    EXPECT_EQ(describe(operatorLayout),
              (QStringList{u"进货"_s, u"  进货 [0]"_s, u"  进货查询 [1]"_s}));

    // The same folder, with its Config.txt still present, now yields the six built-in folders.
    const NavLayout adminLayout = ChooseNavigationLayout(folder.path(), true);
    ASSERT_EQ(adminLayout.size(), 6u);
    EXPECT_EQ(adminLayout[0].name, u"进货"_s);
    EXPECT_EQ(adminLayout[5].name, u"系统维护"_s);

    TestFolder empty;
    // Without a Config.txt an ordinary operator falls back to the built-in tree.
    EXPECT_EQ(ChooseNavigationLayout(empty.path(), false).size(), 6u);
}

TEST(NavigationConfig, BuiltInLayouts)
{
    const NavLayout six = BuiltInNavigationLayout(ProductTitle());
    EXPECT_EQ(describe(six),
              (QStringList{u"进货"_s,       u"  进货 [0]"_s,       u"  进货结单/退货 [1]"_s,
                           u"  进货查询 [2]"_s, u"销售"_s,             u"  销售 [0]"_s,
                           u"  销售结单/退货 [1]"_s, u"  销售查询 [2]"_s, u"  销售月查询 [3]"_s,
                           u"库存"_s,       u"  库存 [0]"_s,       u"  入库 [1]"_s,
                           u"  入库单查询 [2]"_s, u"  出库 [3]"_s,     u"  出库单查询 [4]"_s,
                           u"  出入库查询 [5]"_s, u"结算"_s,           u"  应收帐款 [0]"_s,
                           u"  应付帐款 [1]"_s, u"  今日明细 [2]"_s,   u"  消费明细 [3]"_s,
                           u"基础资料"_s,   u"  物品名称 [0]"_s,   u"  供应商 [1]"_s,
                           u"  客户 [2]"_s,     u"  员工 [3]"_s,       u"  仓库 [4]"_s,
                           u"系统维护"_s,   u"  公司信息 [0]"_s,   u"  数据备份 [1]"_s,
                           u"  数据恢复 [2]"_s, u"  初始化数据 [3]"_s}));

    // "ERP" counts only after the first character.
    EXPECT_EQ(BuiltInNavigationLayout(u"ERP进销存"_s).size(), 6u);
    // ERP stands at index 1 here and selects the eight-folder layout; at index 0, as in the title
    // above, it does not.
    const NavLayout eight = BuiltInNavigationLayout(u"QERP 4.29"_s);
    ASSERT_EQ(eight.size(), 8u);
    EXPECT_EQ(eight[0].name, u"生产"_s);
    EXPECT_EQ(eight[0].items.size(), 8u);
    // The image number is not the position in this folder: 外购 is the fifth item, yet the numbers
    // start again at 0 with it.
    EXPECT_EQ(describe({eight[1]}),
              (QStringList{u"采购"_s, u"  采购 [0]"_s, u"  采购单查询 [1]"_s,
                           u"  生成采购计划 [2]"_s, u"  修改采购计划 [3]"_s, u"  外购 [0]"_s,
                           u"  外购结单/退货 [1]"_s, u"  外购查询 [2]"_s}));
    EXPECT_EQ(eight[6].items.back().text, u"工序-工资"_s);
    EXPECT_EQ(eight[7].items.back().text, u"成本核算"_s);
}
