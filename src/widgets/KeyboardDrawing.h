#pragma once

#include <QColor>
#include <QRect>
#include <QSize>

class QPainter;
class QPoint;
class QString;

// The controller's 25 keys drawn as a keyboard of two octaves and one key, from C as they lie:
// where each key lies, in pixels from the keyboard's top left corner, and a key's face in the
// editor's greys. All Settings' keyboard and the MIDI monitor's keys both draw it.
namespace KeyboardDrawing {

constexpr int keyCount = 25;

bool isBlack(int key);
QRect keyRect(int key);
QSize size();
// The key under a point, or -1. The black keys lie on top, so they are asked first.
int keyAt(const QPoint &point);
// The keys in the order they are drawn: the white ones first, since the black ones lie on them.
const int *paintingOrder();

// The face a key has when nothing marks it, and the text that reads on a face of a colour.
QColor faceColour(int key);
QColor textColour(const QColor &face);

// The small type of the keys' labels.
void useLabelFont(QPainter &painter);
// A key's face, edged.
void drawKey(QPainter &painter, const QRect &rect, const QColor &face);
// Its label, at its foot.
void drawLabel(QPainter &painter, const QRect &rect, const QString &label, const QColor &colour);

}
