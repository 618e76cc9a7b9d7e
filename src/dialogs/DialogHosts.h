#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QAbstractButton;
class QKeyEvent;
class QWidget;

// The window's dialogs are forms on hidden child widgets (hosts) shown over a dimming overlay,
// not windows of their own. This is the one way to open and close them: the overlay comes and
// goes with them, the dialog opened last is on top, and focus moves into it and back to where it
// was. While one is open it owns the input, as a modal dialog would: no key, wheel or click
// reaches the panel or another dialog behind it, Tab and Shift+Tab stay inside it, Escape presses
// its cancelling button and Return its default one. Screen readers know each host as a dialog.
class DialogHosts : public QObject
{
    Q_OBJECT

public:
    // What a dialog's keys do; any of them may be missing.
    struct Keys
    {
        QWidget *focus = nullptr;            // takes the focus when the dialog opens
        QAbstractButton *escape = nullptr;   // pressed by Escape; without it Escape does nothing
        QAbstractButton *accept = nullptr;   // pressed by Return unless a button has the focus
    };

    // window: the top-level widget whose input is guarded. The dimming overlay is made on the
    // panel, above its controls, over an area of the given size from its top left corner.
    DialogHosts(QWidget *window, QWidget *panel, const QSize &area);
    ~DialogHosts() override;

    void add(QWidget *host, const Keys &keys);
    void setKeys(QWidget *host, const Keys &keys);

    void open(QWidget *host);
    void close(QWidget *host);

    // The dialog on top, or null while none is open.
    QWidget *topmost() const;
    bool isOpen(QWidget *host) const;
    // The area the overlay dims, which the dialogs are centred on.
    QRect area() const;
    QWidget *overlay() const { return dimming; }
    // Gives a host of this size its place in the middle of the area. Halves truncate, so an odd
    // size leaves the extra pixel right of and below the centre.
    void centre(QWidget *host, const QSize &size) const;

signals:
    // Whenever the dialog on top changes; null when the last one has closed.
    void topmostChanged(QWidget *host);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Dialog
    {
        QWidget *host;
        Keys keys;
        QPointer<QWidget> focused; // its widget that had the focus last
    };

    Dialog *find(const QWidget *host);
    void shown(QWidget *host);
    void hidden(QWidget *host);
    QList<QWidget *> tabChain(const Dialog &dialog) const;
    void focusInto(const Dialog &dialog);
    void restoreFocus(const Dialog &dialog);
    bool handleKey(const Dialog &dialog, QKeyEvent *key);
    bool keepFocusInside(Dialog &dialog, QWidget *gaining, bool inside);
    void moveFocus(const Dialog &dialog, bool forward);

    QWidget *window;
    QWidget *dimming;
    QList<Dialog> dialogs;
    QList<QWidget *> openHosts; // in the order opened, topmost last
    QPointer<QWidget> focusBefore;
};
