#pragma once

#include <QObject>

class QWidget;

// The panel and the keyboard focus: Tab reads the panel top to bottom, and a click on the panel's
// frames, its title, its logo or a field's caption ends the editing of a field.
class PanelFocus : public QObject
{
    Q_OBJECT

public:
    // Qt takes a widget for already in place when it follows the one before it round the end of
    // the window's focus chain, as the sliders would after the fields: so this is made once the
    // dialogs' buttons have closed that chain.
    explicit PanelFocus(QWidget *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window;
};
