#pragma once

#include "monitor/KeyMapping.h"
#include "monitor/KeysState.h"

#include <QStringList>
#include <QWidget>

// The keys and the bend pad as they are played: a key lights while it is held, filled as high as
// its velocity; above it, while it is touched, a bar for its pressure and one for its tilt
// (rising from the middle or falling below it). Each key is labelled with the note it plays;
// hovering over it tells its channel and controller numbers too. It shows what it is given,
// once per frame, and describes the keys touched for screen readers.
class LiveKeyboard : public QWidget
{
    Q_OBJECT

public:
    explicit LiveKeyboard(QWidget *parent);

    void showMapping(const KeyMapping &mapping);
    void showState(const KeysState &state);
    const KeysState &shown() const { return m_shown; }

    // Where a key (KeyMapping's index, the bend pad last) is drawn, and its bars.
    QRect keyRect(int index) const;
    QRect pressureBar(int index) const;
    QRect tiltBar(int index) const;
    // The key or the bend pad at a point, or -1.
    int indexAt(const QPoint &point) const;
    // Its label, and what hovering over it tells.
    QString noteName(int index) const { return m_noteNames.value(index); }
    QString description(int index) const { return m_descriptions.value(index); }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void describe();
    void drawKey(QPainter &painter, int index, const QRect &dirty) const;
    void drawBars(QPainter &painter, int index) const;
    int columnCentre(int index) const;
    // Where its bars are drawn, both rows.
    QRect barsColumn(int index) const;

    KeysState m_shown;
    QStringList m_noteNames;
    QStringList m_descriptions;
};
