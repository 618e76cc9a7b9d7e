#pragma once

#include <QObject>

class ControllerSync;
class NoticeDialog;
class QLabel;
class QWidget;
class SysexManager;

// The controller as the window shows it. At a glance: the indicator's image, and the title's
// modified marker while the controller lacks settings the window shows. On demand: the
// indicator's tool tip, one part a line, first of all a missing MIDI service; screen readers hear
// its name. And a notice when the settings could not be sent.
class ConnectionDisplay : public QObject
{
    Q_OBJECT

public:
    ConnectionDisplay(QLabel *indicator, QWidget *window, SysexManager *device, ControllerSync *sync,
                      NoticeDialog *notices);

public slots:
    void slotConnected(bool connected);

private:
    void showControllerState();
    void tellSendFailed();

    QLabel *indicator;
    QWidget *window;
    SysexManager *device;
    ControllerSync *sync;
    NoticeDialog *notices;
};
