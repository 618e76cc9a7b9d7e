#include "allsettings/KeyboardPicture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// In pixels.
constexpr int kWhiteWidth = 28;
constexpr int kWhiteHeight = 92;
constexpr int kBlackWidth = 18;
constexpr int kBlackHeight = 56;
constexpr int kMarkSize = 6;

const QColor kWhiteKey(235, 235, 235);
const QColor kBlackKey(100, 100, 100);
const QColor kSelected(120, 120, 120);
const QColor kEdge(169, 169, 169);
const QColor kLightText(235, 235, 235);
const QColor kDarkText(100, 100, 100);
const QColor kChangedMark(255, 255, 255);

bool isBlack(int key)
{
    const int semitone = key % 12;
    return semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
}

int whiteKeysBefore(int key)
{
    int whites = 0;
    for (int k = 0; k < key; ++k)
        whites += isBlack(k) ? 0 : 1;
    return whites;
}

}

KeyboardPicture::KeyboardPicture(QWidget *parent)
    : QWidget(parent)
    , changedKeys(keyCount, false)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Keys"));
    setToolTip(QStringLiteral("Click a key to show its settings. A dot marks a key whose settings differ from the factory preset."));
    setFixedSize(sizeHint());
    describe();
}

QSize KeyboardPicture::sizeHint() const
{
    return QSize(whiteKeysBefore(keyCount) * kWhiteWidth + 1, kWhiteHeight + 1);
}

QRect KeyboardPicture::keyRect(int key) const
{
    const int x = whiteKeysBefore(key) * kWhiteWidth;
    if (isBlack(key))
        return QRect(x - kBlackWidth / 2, 0, kBlackWidth, kBlackHeight);
    return QRect(x, 0, kWhiteWidth, kWhiteHeight);
}

void KeyboardPicture::showKeys(const QStringList &noteNames, const QVector<bool> &changed)
{
    if (noteNames == names && changed == changedKeys)
        return;
    names = noteNames;
    changedKeys = changed;
    describe();
    update();
}

void KeyboardPicture::selectKey(int key)
{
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
    setAccessibleDescription(QStringLiteral("Key %1 selected, playing %2. Left and Right select another key.")
                                 .arg(selected + 1)
                                 .arg(names.value(selected)));
}

void KeyboardPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont font = painter.font();
    font.setFamily(QStringLiteral("Futura PT"));
    font.setPixelSize(9);
    painter.setFont(font);
    // White keys first: the black ones lie on them.
    for (bool black : {false, true}) {
        for (int key = 0; key < keyCount; ++key) {
            if (isBlack(key) != black)
                continue;
            const QRect rect = keyRect(key);
            const bool isSelected = key == selected;
            painter.setPen(kEdge);
            painter.setBrush(isSelected ? kSelected : black ? kBlackKey : kWhiteKey);
            painter.drawRect(rect);
            painter.setPen(isSelected || black ? kLightText : kDarkText);
            painter.drawText(rect.adjusted(0, 0, 0, -4), Qt::AlignHCenter | Qt::AlignBottom, names.value(key));
            if (changedKeys.value(key)) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(isSelected || black ? kChangedMark : kSelected);
                painter.drawEllipse(QRect(rect.center().x() - kMarkSize / 2, 6, kMarkSize, kMarkSize));
            }
        }
    }
    if (hasFocus()) {
        painter.setPen(kDarkText);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void KeyboardPicture::mousePressEvent(QMouseEvent *event)
{
    // The black keys lie on top, so they are asked first.
    for (bool black : {true, false}) {
        for (int key = 0; key < keyCount; ++key) {
            if (isBlack(key) == black && keyRect(key).contains(event->pos())) {
                selectKey(key);
                return;
            }
        }
    }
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
