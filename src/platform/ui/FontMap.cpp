/*
 * Builds fonts from Windows face names: makeFont sends the name through substituteFamily, which
 * searches a fixed table, then limits size and weight to what QFont takes.
 */
#include "FontMap.h"

using namespace Qt::StringLiterals;

namespace fontmap {

namespace {

struct Substitute
{
    const char16_t* windowsFace;
    const char16_t* family;
};

// Serif faces go to the serif CJK family, the rest to the sans family.
constexpr Substitute kTable[] = {
    {u"宋体", u"Noto Serif CJK SC"},
    {u"新宋体", u"Noto Serif CJK SC"},
    {u"仿宋", u"Noto Serif CJK SC"},
    {u"仿宋_GB2312", u"Noto Serif CJK SC"},
    {u"楷体", u"Noto Serif CJK SC"},
    {u"楷体_GB2312", u"Noto Serif CJK SC"},
    {u"隶书", u"Noto Serif CJK SC"},
    {u"黑体", u"Noto Sans CJK SC"},
    {u"幼圆", u"Noto Sans CJK SC"},
    {u"微软雅黑", u"Noto Sans CJK SC"},
    {u"MS Sans Serif", u"Noto Sans CJK SC"},
    {u"System", u"Noto Sans CJK SC"},
    {u"Arial", u"Noto Sans CJK SC"},
    {u"Times New Roman", u"Noto Serif CJK SC"},
};

} // namespace

QString substituteFamily(const QString& windowsFace)
{
    for (const Substitute& s : kTable) {
        // The match is exact and case-sensitive: "Arial" is replaced, "arial" comes back
        // unchanged.
        if (windowsFace == QStringView(s.windowsFace))
            return QString::fromUtf16(s.family);
    }
    return windowsFace;
}

QFont makeFont(const QString& windowsFace, int pixelHeight, int weight)
{
    QFont font(substituteFamily(windowsFace));
    // QFont rejects pixel sizes of 0 or less, so a height of 0 or -12 becomes 1.
    font.setPixelSize(qMax(1, pixelHeight));
    // Qt's weights run from 1 to 1000: 0 becomes 1, 1200 becomes 1000.
    font.setWeight(QFont::Weight(qBound(1, weight, 1000)));
    return font;
}

} // namespace fontmap
