/*
 * Draws one value as a bar with its number to the right, and keeps the screen-reader description
 * in step with it. setValue clamps what it gets into the range. Only when the result differs from
 * what is held does it rewrite the description and schedule a repaint. paintEvent maps the origin
 * and the value to x positions in the bar and fills between them.
 */
#include "monitor/LevelMeter.h"

#include "widgets/EditorLook.h"

#include <QPainter>

namespace {

// In pixels.
constexpr int kHeight = 16;
constexpr int kNumberWidth = 44;
constexpr int kGap = 6;
constexpr int kShortestBar = 80;
constexpr int kTextPixels = 11;

}

LevelMeter::LevelMeter(const QString &name, int minimum, int maximum, int origin, QWidget *parent)
    : QWidget(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_origin(origin)
{
    setAccessibleName(name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // It draws every pixel, so nothing behind it is drawn again with it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    describe();
}

void LevelMeter::setValue(std::optional<int> value)
{
    // Clamped before the comparison, so with 0 to 127 and 127 held, a 200 is pinned to 127 and
    // changes nothing and draws nothing.
    if (value)
        value = qBound(m_minimum, *value, m_maximum);
    if (value == m_value)
        return;
    m_value = value;
    describe();
    update();
}

void LevelMeter::describe()
{
    setAccessibleDescription(m_value ? valueText() : QStringLiteral("nothing received"));
}

QString LevelMeter::valueText() const
{
    if (!m_value)
        return QString();
    // The plus needs a signed range: from -8192 to 8191 a value of 4096 reads "+4096", but from 0
    // to 127 a value of 64 reads "64".
    return m_minimum < 0 && *m_value > 0 ? QStringLiteral("+%1").arg(*m_value) : QString::number(*m_value);
}

QSize LevelMeter::sizeHint() const
{
    return QSize(2 * kShortestBar + kGap + kNumberWidth, kHeight);
}

QSize LevelMeter::minimumSizeHint() const
{
    return QSize(kShortestBar + kGap + kNumberWidth, kHeight);
}

int LevelMeter::position(int value, const QRect &bar) const
{
    // Widened to 64 bits before multiplying, since a 14-bit span times a wide bar can pass int's
    // range; from 0 to 127 on a 127-pixel bar starting at x 0, a value of 64 lands at x 64.
    return bar.left() + int(qint64(value - m_minimum) * bar.width() / (m_maximum - m_minimum));
}

void LevelMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), EditorLook::panel);
    // The bar takes the width left after the number column and the gap.
    const QRect bar(0, 0, width() - kNumberWidth - kGap, height());
    painter.fillRect(bar, EditorLook::light);
    if (m_value) {
        const int from = position(m_origin, bar);
        const int to = position(*m_value, bar);
        // The origin's own value still shows, as a line.
        painter.fillRect(QRect(QPoint(qMin(from, to), 0), QPoint(qMax(from, to), height() - 1)), EditorLook::marked);
    }
    painter.setFont(EditorLook::font(kTextPixels));
    painter.setPen(EditorLook::light);
    painter.drawText(QRect(bar.right() + kGap, 0, kNumberWidth, height()), Qt::AlignRight | Qt::AlignVCenter,
                     valueText());
}
