#pragma once

#include <QObject>

class ControllerSync;
class NoticeDialog;
class QLabel;
class QWidget;
class SysexManager;

// The controller as the window shows it. At a glance: the indicator's image (NO MIDI SERVICE in
// place of NOT CONNECTED while there is no MIDI service to find a controller through), and
// UNSENT beside it while the controller lacks settings the window shows (the title's modified
// marker would read as a preset not saved). On demand: the indicator's tool tip, one part a
// line, first of all a missing MIDI service; screen readers hear its name and the mark's. And a
// notice when the settings could not be sent.
class ConnectionDisplay : public QObject
{
    Q_OBJECT

public:
    ConnectionDisplay(QLabel *indicator, QWidget *window, SysexManager *device, ControllerSync *sync,
                      NoticeDialog *notices);

    // Object name of the mark beside the indicator.
    static constexpr char syncMarkName[] = "syncMark";

private:
    void showConnection();
    void showControllerState();
    void tellSendFailed();

    QLabel *indicator;
    QLabel *syncMark;
    SysexManager *device;
    ControllerSync *sync;
    NoticeDialog *notices;
    bool connected;
};
