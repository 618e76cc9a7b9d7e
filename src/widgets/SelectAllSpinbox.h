#pragma once

#include <QSpinBox>

// The numeric field of the editor's forms. The click that focuses it selects the whole number,
// ready to be typed over; the next click places the cursor as usual. A field with a special value
// text ("Bend", "Chan Pres", "off") jumps to that value, -1, on the text's letter key. Undo and
// redo keys are left to the window, whose commands undo the preset: the field's own text undo is
// not what the musician means.
class SelectAllSpinbox : public QSpinBox
{
    Q_OBJECT

public:
    explicit SelectAllSpinbox(QWidget *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;

    bool selectOnClick;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
};
