#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The editor's look for what it draws itself: its greys and its type, as its forms take them
// from their style sheets.
namespace EditorLook {

inline const QColor panel(169, 169, 169); // the window's background, and edges on light ground
inline const QColor light(235, 235, 235); // fields, buttons and text on the panel
inline const QColor marked(120, 120, 120); // what is selected, pressed or filled
inline const QColor dark(100, 100, 100); // text on light ground, the black keys

// The interface font, at a size in pixels.
inline QFont font(int pixels)
{
    QFont font(QStringLiteral("Futura PT"));
    font.setPixelSize(pixels);
    return font;
}

}
