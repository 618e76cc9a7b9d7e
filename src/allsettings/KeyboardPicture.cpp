/*
 * Draws the keys through KeyboardDrawing and tracks which key is selected. The selected key is
 * painted in the marked colour, and keys marked as changed get a dot. A click or Left, Right, Home
 * and End change the selection through selectKey, which emits keySelected only when the key
 * actually changes. showKeys and selectKey both refresh the accessible description.
 */
#include "allsettings/KeyboardPicture.h"

#include "widgets/EditorLook.h"
#include "widgets/KeyboardDrawing.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// In pixels: the dot that marks a key whose settings differ from the factory preset.
constexpr int kMarkSize = 6;
// Measured from the widget's top edge, not from the key's rectangle, so every dot sits on one
// line.
constexpr int kMarkTop = 6;

const QColor kChangedMark(255, 255, 255);

}

KeyboardPicture::KeyboardPicture(QWidget *parent)
    : QWidget(parent)
    , changedKeys(keyCount, false)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Keys"));
    setToolTip(QStringLiteral("Click a key to show its settings. A dot marks a key whose settings differ from the factory preset."));
    // The size is fixed at the drawing's size, since the key rectangles and keyAt use
    // KeyboardDrawing's fixed geometry.
    setFixedSize(sizeHint());
    describe();
}

QSize KeyboardPicture::sizeHint() const
{
    return KeyboardDrawing::size();
}

QRect KeyboardPicture::keyRect(int key) const
{
    return KeyboardDrawing::keyRect(key);
}

void KeyboardPicture::showKeys(const QStringList &noteNames, const QVector<bool> &changed)
{
    // Skips the repaint when nothing changed.
    if (noteNames == names && changed == changedKeys)
        return;
    names = noteNames;
    changedKeys = changed;
    describe();
    update();
}

void KeyboardPicture::selectKey(int key)
{
    // Clamped to 0 to 24, so Left on key 0 maps back to key 0, equals the selection and emits
    // nothing.
    key = qBound(0, key, keyCount - 1);
    if (key == selected)
        return;
    selected = key;
    describe();
    update();
    emit keySelected(key);
}

void KeyboardPicture::describe()
{
    // Until showKeys supplies names, names.value gives an empty note name.
    setAccessibleDescription(QStringLiteral("Key %1 selected, playing %2. Left and Right select another key.")
                                 .arg(selected + 1)
                                 .arg(names.value(selected)));
}

void KeyboardPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    KeyboardDrawing::useLabelFont(painter);
    for (int i = 0; i < keyCount; ++i) {
        // Keys are painted in KeyboardDrawing's order, so where keys overlap the later one is
        // drawn on top.
        const int key = KeyboardDrawing::paintingOrder()[i];
        const QRect rect = keyRect(key);
        const QColor face = key == selected ? EditorLook::marked : KeyboardDrawing::faceColour(key);
        KeyboardDrawing::drawKey(painter, rect, face);
        KeyboardDrawing::drawLabel(painter, rect, names.value(key), KeyboardDrawing::textColour(face));
        if (changedKeys.value(key)) {
            painter.setPen(Qt::NoPen);
            // On a light key face the dot uses the marked colour, and on other faces white.
            painter.setBrush(face == EditorLook::light ? EditorLook::marked : kChangedMark);
            painter.drawEllipse(QRect(rect.center().x() - kMarkSize / 2, kMarkTop, kMarkSize, kMarkSize));
        }
    }
    // The focus frame is drawn last so the keys do not cover it.
    if (hasFocus()) {
        painter.setPen(EditorLook::dark);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void KeyboardPicture::mousePressEvent(QMouseEvent *event)
{
    // keyAt returns a negative number for a point on no key, and that press goes to the base
    // class.
    const int key = KeyboardDrawing::keyAt(event->pos());
    if (key >= 0)
        selectKey(key);
    else
        QWidget::mousePressEvent(event);
}

void KeyboardPicture::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        selectKey(selected - 1);
        break;
    case Qt::Key_Right:
        selectKey(selected + 1);
        break;
    case Qt::Key_Home:
        selectKey(0);
        break;
    case Qt::Key_End:
        selectKey(keyCount - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}
