#include "FontMap.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace print {

QString mapFontFace(const QString& windowsFace)
{
    static const QHash<QString, QString> faces = {
        {u"宋体"_s, u"Noto Serif CJK SC"_s},
        {u"新宋体"_s, u"Noto Serif CJK SC"_s},
        {u"SimSun"_s, u"Noto Serif CJK SC"_s},
        {u"NSimSun"_s, u"Noto Serif CJK SC"_s},
        {u"黑体"_s, u"Noto Sans CJK SC"_s},
        {u"SimHei"_s, u"Noto Sans CJK SC"_s},
        {u"微软雅黑"_s, u"Noto Sans CJK SC"_s},
        {u"Microsoft YaHei"_s, u"Noto Sans CJK SC"_s},
        // No Song-style italic or brush faces are installed: the serif face is nearest to 仿宋
        // and 楷体, and to 隶书 as a title face.
        {u"仿宋"_s, u"Noto Serif CJK SC"_s},
        {u"仿宋_GB2312"_s, u"Noto Serif CJK SC"_s},
        {u"FangSong"_s, u"Noto Serif CJK SC"_s},
        {u"楷体"_s, u"Noto Serif CJK SC"_s},
        {u"楷体_GB2312"_s, u"Noto Serif CJK SC"_s},
        {u"KaiTi"_s, u"Noto Serif CJK SC"_s},
        {u"隶书"_s, u"Noto Serif CJK SC"_s},
        {u"LiSu"_s, u"Noto Serif CJK SC"_s},
    };
    return faces.value(windowsFace, windowsFace);
}

QFont makeFont(const QString& windowsFace, int height, int weight)
{
    QFont font(mapFontFace(windowsFace));
    font.setPixelSize(std::max(1, height));
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    // Unhinted outlines measure the same at every size, so widths scale with the page.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

} // namespace print
