#pragma once

#include "widgets/KeyboardDrawing.h"

#include <QStringList>
#include <QVector>
#include <QWidget>

// The controller's 25 keys as KeyboardDrawing lays them out, each with the note it plays. One key
// is selected: a click, or the arrow keys, select another.
class KeyboardPicture : public QWidget
{
    Q_OBJECT

public:
    static constexpr int keyCount = KeyboardDrawing::keyCount;

    explicit KeyboardPicture(QWidget *parent);

    // A name per key, and which keys differ from the factory preset.
    void showKeys(const QStringList &noteNames, const QVector<bool> &changed);
    int selectedKey() const { return selected; }
    void selectKey(int key);
    // Where a key is drawn, for the clicks that select it.
    QRect keyRect(int key) const;
    QString noteName(int key) const { return names.value(key); }

    QSize sizeHint() const override;

signals:
    void keySelected(int key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void describe();

    QStringList names;
    QVector<bool> changedKeys;
    int selected = 0;
};
