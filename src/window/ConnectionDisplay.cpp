#include "window/ConnectionDisplay.h"

#include "device/ControllerSync.h"
#include "device/SysexManager.h"
#include "dialogs/NoticeDialog.h"
#include "widgets/AccessibleNames.h"

#include <QLabel>

namespace {

// %1 is the indicator's image for its state, %2 its colour variant.
const char kIndicatorStyle[] =
    "QLabel { border: none; image: url(:/ui/ui_images/%1_%2.png); }"
    "QToolTip { border: none; background-color: rgb(169, 169, 169); image: none; font: 11px 'Futura PT'; color: rgb(235, 235, 235); padding: 4px; }";

}

ConnectionDisplay::ConnectionDisplay(QLabel *indicator, QWidget *window, SysexManager *device, ControllerSync *sync,
                                     NoticeDialog *notices)
    : QObject(window)
    , indicator(indicator)
    , window(window)
    , device(device)
    , sync(sync)
    , notices(notices)
    , connected(device->isConnected())
{
    connect(device, &SysexManager::signalConnected, this, [this](bool nowConnected) {
        connected = nowConnected;
        showConnection();
    });
    connect(sync, &ControllerSync::statusChanged, this, &ConnectionDisplay::showControllerState);
    connect(sync, &ControllerSync::sendFailed, this, &ConnectionDisplay::tellSendFailed);
    connect(device, &SysexManager::signalServiceChanged, this, &ConnectionDisplay::showConnection);
    connect(device, &SysexManager::signalServiceChanged, this, &ConnectionDisplay::showControllerState);
    showConnection();
    showControllerState();
}

// Without a MIDI service no controller can be found: said in the indicator's place, in its look,
// rather than as a cable not plugged in.
void ConnectionDisplay::showConnection()
{
    using AccessibleNames::Connection;
    const Connection connection = !device->isServiceAvailable() ? Connection::NoService
                                  : connected                   ? Connection::Connected
                                                                : Connection::NotConnected;
    const char *image = connection == Connection::NoService   ? "no_service_indicator"
                        : connection == Connection::Connected ? "connected_indicator_on"
                                                              : "connected_indicator_off";
    indicator->setStyleSheet(QString(kIndicatorStyle).arg(image, "grey"));
    AccessibleNames::showConnection(indicator, connection);
}

// A line is never wrapped: the tip is plain text.
void ConnectionDisplay::showControllerState()
{
    window->setWindowModified(sync->isPending());
    QStringList parts = sync->statusLines();
    if (!device->isServiceAvailable())
        parts.prepend(MidiManager::noServiceMessage);
    indicator->setToolTip(parts.join('\n'));
}

void ConnectionDisplay::tellSendFailed()
{
    NoticeDialog::Notice notice;
    notice.headline = ControllerSync::failureHeadline;
    notice.message = ControllerSync::failureMessage;
    notices->show(notice);
}
