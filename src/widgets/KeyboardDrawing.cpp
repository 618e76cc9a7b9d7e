/*
 * Computes where each of the 25 keys lies and draws them in the editor's greys. A key's x comes
 * from counting the white keys before it, and black keys straddle that boundary. The painting
 * order, fixed at compile time, puts the whites first, and hit testing walks it backwards so the
 * key on top wins.
 */
#include "widgets/KeyboardDrawing.h"

#include "widgets/EditorLook.h"

#include <QPainter>
#include <QString>

#include <array>

namespace {

// In pixels.
constexpr int kWhiteWidth = 28;
constexpr int kWhiteHeight = 92;
constexpr int kBlackWidth = 18;
constexpr int kBlackHeight = 56;
constexpr int kLabelPixels = 9;
constexpr int kLabelFromFoot = 4;

constexpr bool blackKey(int key)
{
    // Key 0 is C, so 1, 3, 6, 8 and 10 are the black semitones; key 13 gives 1 and is black.
    const int semitone = key % 12;
    return semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
}

constexpr int whiteKeysBefore(int key)
{
    int whites = 0;
    for (int k = 0; k < key; ++k)
        whites += blackKey(k) ? 0 : 1;
    return whites;
}

constexpr std::array<int, KeyboardDrawing::keyCount> whitesThenBlacks()
{
    std::array<int, KeyboardDrawing::keyCount> order {};
    int next = 0;
    for (bool black : {false, true}) {
        for (int key = 0; key < KeyboardDrawing::keyCount; ++key) {
            if (blackKey(key) == black)
                order[next++] = key;
        }
    }
    return order;
}

constexpr std::array<int, KeyboardDrawing::keyCount> kPaintingOrder = whitesThenBlacks();

}

bool KeyboardDrawing::isBlack(int key)
{
    return blackKey(key);
}

QRect KeyboardDrawing::keyRect(int key)
{
    // A white key starts after the whites before it, and a black key is centred on that boundary:
    // key 1 gives x 28 and a rect from 19, 18 wide.
    const int x = whiteKeysBefore(key) * kWhiteWidth;
    if (isBlack(key))
        return QRect(x - kBlackWidth / 2, 0, kBlackWidth, kBlackHeight);
    return QRect(x, 0, kWhiteWidth, kWhiteHeight);
}

QSize KeyboardDrawing::size()
{
    // The 25 keys hold 15 white ones, 420 pixels; the extra pixel in each direction fits the
    // outline of the last key's edges.
    return QSize(whiteKeysBefore(keyCount) * kWhiteWidth + 1, kWhiteHeight + 1);
}

int KeyboardDrawing::keyAt(const QPoint &point)
{
    // Walking the painting order backwards finds a black key before the white key beneath it.
    for (int i = keyCount - 1; i >= 0; --i) {
        if (keyRect(kPaintingOrder[i]).contains(point))
            return kPaintingOrder[i];
    }
    return -1;
}

const int *KeyboardDrawing::paintingOrder()
{
    return kPaintingOrder.data();
}

QColor KeyboardDrawing::faceColour(int key)
{
    return isBlack(key) ? EditorLook::dark : EditorLook::light;
}

QColor KeyboardDrawing::textColour(const QColor &face)
{
    return face.lightness() > EditorLook::panel.lightness() ? EditorLook::dark : EditorLook::light;
}

void KeyboardDrawing::useLabelFont(QPainter &painter)
{
    painter.setFont(EditorLook::font(kLabelPixels));
}

void KeyboardDrawing::drawKey(QPainter &painter, const QRect &rect, const QColor &face)
{
    painter.setPen(EditorLook::panel);
    painter.setBrush(face);
    painter.drawRect(rect);
}

void KeyboardDrawing::drawLabel(QPainter &painter, const QRect &rect, const QString &label, const QColor &colour)
{
    painter.setPen(colour);
    painter.drawText(rect.adjusted(0, 0, 0, -kLabelFromFoot), Qt::AlignHCenter | Qt::AlignBottom, label);
}
