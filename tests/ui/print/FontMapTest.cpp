#include "QStringPrint.h"
#include "platform/print/FontMap.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Every face the layouts name stands for a Noto CJK face that is installed here, so the Chinese
// texts never fall back to a face without the glyphs.
TEST(FontMap, WindowsFacesMapToInstalledNotoFaces)
{
    const struct
    {
        QString windows;
        QString face;
    } cases[] = {
        {u"宋体"_s, u"Noto Serif CJK SC"_s}, {u"新宋体"_s, u"Noto Serif CJK SC"_s},
        {u"黑体"_s, u"Noto Sans CJK SC"_s},  {u"仿宋"_s, u"Noto Serif CJK SC"_s},
        {u"仿宋_GB2312"_s, u"Noto Serif CJK SC"_s}, {u"楷体"_s, u"Noto Serif CJK SC"_s},
        {u"隶书"_s, u"Noto Serif CJK SC"_s}, {u"SimSun"_s, u"Noto Serif CJK SC"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(print::mapFontFace(c.windows), c.face) << c.windows.toStdString();
        const QFont font = print::makeFont(c.windows, 30, 700);
        EXPECT_EQ(font.pixelSize(), 30);
        EXPECT_EQ(font.weight(), QFont::Bold);
        EXPECT_TRUE(QFontInfo(font).family().startsWith(u"Noto "_s))
            << c.windows.toStdString() << " -> " << QFontInfo(font).family().toStdString();
    }
    // A face outside the table is asked for by its own name.
    EXPECT_EQ(print::mapFontFace(u"Arial"_s), u"Arial"_s);
}
