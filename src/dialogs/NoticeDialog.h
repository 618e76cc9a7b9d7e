#pragma once

#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DialogHosts;
class QAbstractButton;
class QWidget;
class Ui_noticeDialogForm;

// Tells the musician something they must know or decide, in the editor's own dialog look: a
// headline, a message and one to three buttons, on a host over the overlay. A notice that comes
// while another is shown waits until that one is answered.
class NoticeDialog : public QObject
{
    Q_OBJECT

public:
    struct Notice
    {
        QString headline;
        QString message; // plain text; its words wrap and it can be selected and copied
        QStringList buttons = {QStringLiteral("OK")}; // left to right
        int acceptButton = -1; // pressed by Return; -1: the last
        int escapeButton = -1; // pressed by Escape; -1: the first
        std::function<void(int button)> chosen; // with the index of the button pressed
    };

    // The host is a child of the panel; the notice is centred on the area the overlay dims.
    NoticeDialog(DialogHosts *dialogs, QWidget *panel);
    ~NoticeDialog() override;

    void show(const Notice &notice);

    QWidget *host() const { return noticeHost; }
    // The notice showing, if any.
    const Notice *current() const { return showing ? &queue.head() : nullptr; }

private:
    void showNext();
    void layOut(const Notice &notice);
    void press(int button);
    QList<QAbstractButton *> buttons() const;

    DialogHosts *dialogs;
    QWidget *noticeHost;
    std::unique_ptr<Ui_noticeDialogForm> ui;
    QQueue<Notice> queue; // the one showing first
    bool showing = false;
};
