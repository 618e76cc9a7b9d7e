#pragma once

#include <QSpinBox>

// The numeric field of the editor's forms. The click that focuses it selects the whole number,
// ready to be typed over; the next click places the cursor as usual. A field with a special value
// text ("Bend", "Chan Pres", "off") jumps to that value, -1, on the text's letter key.
class SelectAllSpinbox : public QSpinBox
{
    Q_OBJECT

public:
    explicit SelectAllSpinbox(QWidget *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;

    bool selectOnClick;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
};
