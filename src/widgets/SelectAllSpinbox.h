#pragma once

#include <QSpinBox>

#include <optional>

// The numeric field of the editor's forms. The click that focuses it selects the whole number,
// ready to be typed over; the next click places the cursor as usual. A field with a special value
// text ("Bend", "Chan Pres", "off") jumps to that value, -1, on the text's letter key. Undo and
// redo keys are left to the window, whose commands undo the preset: the field's own text undo is
// not what the musician means.
// Typed digits are taken on Return, on Tab or when the focus leaves the field, so that typing a
// number slowly changes the value once; the arrow keys and the wheel change it at once. Any whole
// number may be typed: one outside the range is taken as the nearest end, and the field says so.
class SelectAllSpinbox : public QSpinBox
{
    Q_OBJECT

public:
    explicit SelectAllSpinbox(QWidget *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;

    bool selectOnClick;

signals:
    // A number typed outside the range has been taken as the nearest end of it.
    void typedOutsideRange(qint64 typed);

protected:
    bool event(QEvent *event) override;
    QValidator::State validate(QString &input, int &position) const override;
    int valueFromText(const QString &text) const override;
    // The range a typed number is brought into: the field's own, unless a subclass narrows it.
    virtual int lowestTyped() const { return minimum(); }
    virtual int highestTyped() const { return maximum(); }

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // Set by the text last taken, reported when the editing ends.
    mutable std::optional<qint64> typedOutside;
};
