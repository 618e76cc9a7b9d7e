#pragma once

#include <QWidget>

#include <optional>

// One value as a bar in the editor's look, the number beside it: the bar grows from its origin,
// the range's minimum for a pressure, its middle for a tilt or a bend. Screen readers get the
// meter's name, and its value as its description.
class LevelMeter : public QWidget
{
    Q_OBJECT

public:
    // A signed range shows its positive values with a plus, as bends are read.
    LevelMeter(const QString &name, int minimum, int maximum, int origin, QWidget *parent);

    // None: nothing has come; the meter is empty.
    void setValue(std::optional<int> value);
    std::optional<int> value() const { return m_value; }
    QString valueText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int position(int value, const QRect &bar) const;
    void describe();

    int m_minimum;
    int m_maximum;
    int m_origin;
    std::optional<int> m_value;
};
