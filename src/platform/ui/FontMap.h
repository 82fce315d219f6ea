#pragma once

#include <QFont>
#include <QString>

// The Windows face names the forms and windows were designed with (宋体, 仿宋, 隶书, 黑体, 楷体, ...)
// are not installed here; each maps to an installed Noto CJK face through this one table.
namespace fontmap {

// The installed family for a face name; a name the table does not know is returned unchanged.
QString substituteFamily(const QString& windowsFace);

// A font for a face name at a cell height in pixels and a weight on the 100..900 scale.
QFont makeFont(const QString& windowsFace, int pixelHeight, int weight = 400);

} // namespace fontmap
