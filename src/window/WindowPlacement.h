#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the editor's window opens.
namespace WindowPlacement {

// The window's designed place, near the top left of the desktop.
constexpr QPoint designedPosition {400, 35};

// The designed place when a window of that size fits there on the screen's free area; otherwise
// the nearest place where it lies wholly on that area, or its top left corner when the window is
// larger than the area.
QPoint startPosition(const QSize &window, const QRect &freeArea);

}
