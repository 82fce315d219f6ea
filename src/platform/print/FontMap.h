#pragma once

#include <QFont>
#include <QString>

namespace print {

// The Windows font faces the shop's layouts name, and the installed faces that stand for them:
// 宋体 → Noto Serif CJK SC, 黑体 → Noto Sans CJK SC, 仿宋/楷体/隶书 → the nearest Noto CJK face.
// A face not in the table is returned unchanged.
QString mapFontFace(const QString& windowsFace);

// A font as the layouts ask for one: a face, a height in drawing units (the full cell height of
// the Windows font, which for the CJK faces is their em size) and a weight (400 normal, 700 bold).
QFont makeFont(const QString& windowsFace, int height, int weight = 400);

} // namespace print
