/*
 * Draws the keys and the bend pad from a KeysState, under two rows of per-key bars for pressure
 * and tilt, with captions down the left. showMapping builds each key's label and hover text.
 * showState compares the new state with the one shown, stores it, and invalidates only the key
 * rectangles and bar columns that differ, so paintEvent repaints just those areas. The accessible
 * description lists the touched keys and is rebuilt only after a change.
 */
#include "monitor/LiveKeyboard.h"

#include "monitor/MidiMessageText.h"
#include "widgets/EditorLook.h"
#include "widgets/KeyboardDrawing.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// In pixels: the captions on the left, then the bend pad, then the keys; above them a row of
// pressure bars and one of tilt bars, a column for each key.
constexpr int kCaptionWidth = 56;
constexpr int kPadWidth = 36;
constexpr int kPadGap = 8;
constexpr int kKeysLeft = kCaptionWidth + kPadWidth + kPadGap;
constexpr int kRowHeight = 28;
constexpr int kRowGap = 4;
constexpr int kPressureTop = 0;
constexpr int kTiltTop = kRowHeight + kRowGap;
// Below both bar rows and their gaps, two pixels further down: 2 × (28 + 4) + 2 = 66.
constexpr int kKeysTop = 2 * (kRowHeight + kRowGap) + 2;
constexpr int kBarWidth = 10;
constexpr int kHeldFrame = 2;
constexpr int kCaptionPixels = 11;

constexpr int kLargest = 127;
// Where a tilt rests: its bar rises above the middle of its row or falls below it.
constexpr int kTiltMiddle = 64;

const char *const kCaptions[] = {"Pressure", "Tilt", "Velocity"};
const char kPadLabel[] = "Pad";

// A lit key's fill, readable on its face.
QColor litColour(const QColor &face)
{
    // Only a light face, the bend pad's among them, lights with the marked colour; any other face
    // lights with the panel colour.
    return face == EditorLook::light ? EditorLook::marked : EditorLook::panel;
}

}

LiveKeyboard::LiveKeyboard(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Keys"));
    setToolTip(QStringLiteral("Hover over a key for what it plays."));
    // It draws every pixel, so nothing behind it is drawn again with it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(sizeHint());
    // Filled from a default mapping so that every index has a note name before a preset arrives,
    // since drawKey reads m_noteNames.at for each key.
    showMapping(KeyMapping());
}

QSize LiveKeyboard::sizeHint() const
{
    const QSize keys = KeyboardDrawing::size();
    return QSize(kKeysLeft + keys.width(), kKeysTop + keys.height());
}

QRect LiveKeyboard::keyRect(int index) const
{
    if (index == KeyMapping::bendPad)
        return QRect(kCaptionWidth, kKeysTop, kPadWidth, KeyboardDrawing::size().height() - 1);
    return KeyboardDrawing::keyRect(index).translated(kKeysLeft, kKeysTop);
}

int LiveKeyboard::columnCentre(int index) const
{
    return keyRect(index).center().x();
}

QRect LiveKeyboard::barsColumn(int index) const
{
    // Spans both rows from y 0 to 59, ten pixels wide and centred on the key, whatever the bars'
    // sizes, so a bar that shrinks has its old pixels repainted too.
    return QRect(columnCentre(index) - kBarWidth / 2, kPressureTop, kBarWidth, kTiltTop + kRowHeight - kPressureTop);
}

QRect LiveKeyboard::pressureBar(int index) const
{
    const int value = m_shown.touch(index).pressure;
    // Scaled onto the 28-pixel row and standing on its foot: pressure 127 fills the row, and 64
    // gives a bar 14 high with its top at y 14.
    const int height = qMax(0, value) * kRowHeight / kLargest;
    return QRect(columnCentre(index) - kBarWidth / 2, kPressureTop + kRowHeight - height, kBarWidth, height);
}

QRect LiveKeyboard::tiltBar(int index) const
{
    const int value = m_shown.touch(index).tilt;
    const int middle = kTiltTop + kRowHeight / 2;
    // The bar runs from the row's middle, y 46, to this end: tilt 127 reaches y 33 (46 − 63 × 14 /
    // 64), tilt 0 reaches y 60, and tilt 64 leaves a bar one pixel high at the middle.
    const int end = middle - (value - kTiltMiddle) * (kRowHeight / 2) / kTiltMiddle;
    return QRect(QPoint(columnCentre(index) - kBarWidth / 2, qMin(middle, end)),
                 QPoint(columnCentre(index) + kBarWidth / 2 - 1, qMax(middle, end)));
}

int LiveKeyboard::indexAt(const QPoint &point) const
{
    // The pad is tested first; any other point goes to KeyboardDrawing, moved to the drawing's own
    // origin.
    if (keyRect(KeyMapping::bendPad).contains(point))
        return KeyMapping::bendPad;
    return KeyboardDrawing::keyAt(point - QPoint(kKeysLeft, kKeysTop));
}

void LiveKeyboard::showMapping(const KeyMapping &mapping)
{
    m_noteNames.clear();
    m_descriptions.clear();
    for (int index = 0; index < KeyMapping::playedCount; ++index) {
        m_noteNames << (index == KeyMapping::bendPad ? QString::fromLatin1(kPadLabel)
                                                     : MidiMessageText::noteName(mapping.played(index).note));
        m_descriptions << QStringLiteral("%1 plays %2.").arg(KeyMapping::name(index), mapping.describe(index));
    }
    // The whole widget repaints, since any label may have changed.
    update();
}

// Only the keys that changed are drawn again, and their bars.
void LiveKeyboard::showState(const KeysState &state)
{
    QRegion changed;
    for (int index = 0; index < KeyMapping::playedCount; ++index) {
        const KeysState::Touch &now = state.touch(index);
        const KeysState::Touch &before = m_shown.touch(index);
        // A key's rectangle depends only on held and velocity, which are all drawKey reads; it is
        // grown by one pixel to match the area drawKey tests.
        if (now.held != before.held || now.velocity != before.velocity)
            changed += keyRect(index).adjusted(0, 0, 1, 1);
        // Any difference, pressure and tilt included, repaints the key's bar column.
        if (!(now == before))
            changed += barsColumn(index);
    }
    // Stored even when nothing changed, so the next call compares against this state.
    m_shown = state;
    if (changed.isEmpty())
        return;
    describe();
    update(changed);
}

void LiveKeyboard::describe()
{
    QStringList touched;
    for (int index = 0; index < KeyMapping::playedCount; ++index) {
        const KeysState::Touch &touch = m_shown.touch(index);
        if (!touch.touched())
            continue;
        QStringList values;
        const QPair<const char *, int> named[] = {
            {"velocity", touch.velocity}, {"pressure", touch.pressure}, {"tilt", touch.tilt}};
        for (const auto &value : named) {
            // A value equal to KeysState::noValue is left out of the key's description.
            if (value.second != KeysState::noValue)
                values << QStringLiteral("%1 %2").arg(QLatin1String(value.first)).arg(value.second);
        }
        touched << QStringLiteral("%1 (%2) %3").arg(KeyMapping::name(index), m_noteNames.at(index), values.join(", "));
    }
    const QString description = touched.isEmpty() ? QStringLiteral("No key is touched.")
                                                   : QStringLiteral("Touched: %1.").arg(touched.join("; "));
    // Set only when it differs, so a frame that changes no touched key's values leaves the
    // description as it was.
    if (description != accessibleDescription())
        setAccessibleDescription(description);
}

bool LiveKeyboard::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const int index = indexAt(help->pos());
    // Outside every key the event goes to QWidget, which shows the widget's general tooltip.
    if (index < 0)
        return QWidget::event(event);
    // Passing the key's rectangle makes the tip hide once the cursor leaves that key.
    QToolTip::showText(help->globalPos(), description(index), this, keyRect(index));
    return true;
}

void LiveKeyboard::paintEvent(QPaintEvent *event)
{
    const QRect dirty = event->rect();
    QPainter painter(this);
    // Only the dirty area is cleared and redrawn; the widget is opaque, so every pixel in it must
    // be painted here.
    painter.fillRect(dirty, EditorLook::panel);
    painter.setFont(EditorLook::font(kCaptionPixels));
    painter.setPen(EditorLook::light);
    const int captionTops[] = {kPressureTop, kTiltTop, kKeysTop};
    const int captionHeights[] = {kRowHeight, kRowHeight, KeyboardDrawing::size().height()};
    for (int row = 0; row < 3; ++row) {
        const QRect caption(0, captionTops[row], kCaptionWidth, captionHeights[row]);
        if (caption.intersects(dirty))
            painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kCaptions[row]));
    }

    const int rowsLeft = kCaptionWidth;
    const int rowsWidth = width() - kCaptionWidth;
    for (int top : {kPressureTop, kTiltTop})
        painter.fillRect(QRect(rowsLeft, top, rowsWidth, kRowHeight) & dirty, EditorLook::light);
    // A one-pixel panel line marks the tilt row's middle, y 46, where a resting tilt sits.
    painter.fillRect(QRect(rowsLeft, kTiltTop + kRowHeight / 2, rowsWidth, 1) & dirty, EditorLook::panel);

    KeyboardDrawing::useLabelFont(painter);
    drawKey(painter, KeyMapping::bendPad, dirty);
    // Keys follow KeyboardDrawing's painting order; the bars go last so they sit over the rows'
    // backgrounds.
    for (int i = 0; i < KeyMapping::keyCount; ++i)
        drawKey(painter, KeyboardDrawing::paintingOrder()[i], dirty);
    for (int index = 0; index < KeyMapping::playedCount; ++index) {
        if (barsColumn(index).intersects(dirty))
            drawBars(painter, index);
    }
}

void LiveKeyboard::drawKey(QPainter &painter, int index, const QRect &dirty) const
{
    const QRect rect = keyRect(index);
    // Tested with the rectangle one pixel larger, the same area showState invalidates.
    if (!rect.adjusted(0, 0, 1, 1).intersects(dirty))
        return;
    const KeysState::Touch &touch = m_shown.touch(index);
    const QColor face = index == KeyMapping::bendPad ? EditorLook::light : KeyboardDrawing::faceColour(index);
    KeyboardDrawing::drawKey(painter, rect, face);
    QColor labelGround = face;
    if (touch.held) {
        // Framed, and filled from its foot as high as its velocity.
        const QColor lit = litColour(face);
        const QRect inside = rect.adjusted(1, 1, 0, 0);
        // At least one pixel, so a held key with velocity 0 still shows a line of fill; velocity
        // 127 fills the whole inside.
        const int height = qMax(1, touch.velocity * inside.height() / kLargest);
        painter.fillRect(QRect(inside.left(), inside.bottom() - height + 1, inside.width(), height), lit);
        painter.setPen(QPen(lit, kHeldFrame));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inside.adjusted(0, 0, -1, -1));
        // The label's colour is picked against the lit fill only when the fill rises higher than a
        // line of text; a lower fill leaves it picked against the face.
        if (height > QFontMetrics(painter.font()).height())
            labelGround = lit;
    }
    KeyboardDrawing::drawLabel(painter, rect, m_noteNames.at(index), KeyboardDrawing::textColour(labelGround));
}

void LiveKeyboard::drawBars(QPainter &painter, int index) const
{
    const KeysState::Touch &touch = m_shown.touch(index);
    if (!touch.touched())
        return;
    // Each bar is drawn only for a value that has come.
    if (touch.pressure != KeysState::noValue)
        painter.fillRect(pressureBar(index), EditorLook::marked);
    if (touch.tilt != KeysState::noValue)
        painter.fillRect(tiltBar(index), EditorLook::marked);
}
