#include "core/PinyinCode.h"
#include "platform/text/GbkText.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A small table: 中 zhong, 国 guo, 家 jia, 具 ju, 沙 sha, 发 fa.
QByteArray pinyinOf(const QByteArray& pair)
{
    static const QHash<QByteArray, QByteArray> table = {
        {text::toGbk(u"中"_s), "zhong"}, {text::toGbk(u"国"_s), "guo"},
        {text::toGbk(u"家"_s), "jia"},   {text::toGbk(u"具"_s), "ju"},
        {text::toGbk(u"沙"_s), "sha"},   {text::toGbk(u"发"_s), "fa"},
    };
    return table.value(pair);
}

QString code(const QString& s)
{
    return PinyinInitialsOf(text::toGbk(s), pinyinOf);
}

} // namespace

TEST(PinyinInitials, Cases)
{
    struct Case
    {
        QString text;
        QString code;
    } cases[] = {
        {u"ABC12中"_s, u"abc12z"_s},
        {u"沙发-A型/3人"_s, u"sfa3"_s},          // punctuation dropped, letters lowered
        {u"中龘国"_s, u"zg"_s},                   // a character the table lacks adds nothing
        {u"中国家具沙发中国家具沙发"_s, u"zgjjsfzgjj"_s}, // stops at ten after a character
        {u"abcdefghijklmn"_s, u"abcdefghijklmn"_s},  // letters alone are never cut
        {u"中abcdefghijkl"_s, u"zabcdefghijkl"_s},
        {u""_s, u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(c.text), c.code) << c.text.toStdString();
}

TEST(PinyinInitials, LeadByteBeforeAsciiIsSkippedWithItsPartner)
{
    // 0xB0 followed by 'a': the pair is dropped without a lookup, 'b' goes on.
    QByteArray bytes("x\xB0" "ab", 4);
    EXPECT_EQ(PinyinInitialsOf(bytes, pinyinOf), u"xb"_s);
}

TEST(PinyinTableLine, Parse)
{
    const QByteArray zhong = text::toGbk(u"中"_s);
    PinyinLine e = ParsePinyinLine(zhong + " zhuan");
    EXPECT_EQ(e.hanzi, zhong);
    EXPECT_EQ(e.pinyin, QByteArray("zhuan"));
    e = ParsePinyinLine(zhong);
    EXPECT_EQ(e.hanzi, zhong);
    EXPECT_TRUE(e.pinyin.isEmpty());
    e = ParsePinyinLine(QByteArray());
    EXPECT_TRUE(e.hanzi.isEmpty());
    EXPECT_TRUE(e.pinyin.isEmpty());
}
