#pragma once

#include <QString>

// The application's icon for the desktop's menus, drawn at the hicolor theme's usual sizes and
// as a scalable SVG.
namespace AppIcon {

// Writes <folder>/hicolor/<size>x<size>/apps/<name>.png for each size and
// <folder>/hicolor/scalable/apps/<name>.svg; says on standard error what it could not write.
bool writeThemeIcons(const QString &folder, const QString &name);

}
