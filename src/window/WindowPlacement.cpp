#include "window/WindowPlacement.h"

#include <algorithm>

namespace {

// The start of the span [start, start + length) nearest to wanted inside [first, first + room),
// or first when the span is longer than the room.
int placeWithin(int wanted, int length, int first, int room)
{
    return std::max(first, std::min(wanted, first + room - length));
}

}

QPoint WindowPlacement::startPosition(const QSize &window, const QRect &freeArea)
{
    return {placeWithin(designedPosition.x(), window.width(), freeArea.left(), freeArea.width()),
            placeWithin(designedPosition.y(), window.height(), freeArea.top(), freeArea.height())};
}
