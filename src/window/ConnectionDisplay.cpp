/*
 * Keeps the window's view of the controller current from the link's and the sync's signals. A
 * connection change sets the indicator's image and accessible name; status and service changes
 * rebuild the tool tip and the title's modified marker; a failed send raises a notice. The
 * constructor sets the name and the tip from the present state; the image is set only in
 * slotConnected.
 */
#include "window/ConnectionDisplay.h"

#include "device/ControllerSync.h"
#include "device/SysexManager.h"
#include "dialogs/NoticeDialog.h"
#include "widgets/AccessibleNames.h"

#include <QLabel>

namespace {

// %1 is the indicator image's state ("on" or "off"), %2 its colour variant.
const char kIndicatorStyle[] =
    "QLabel { border: none; image: url(:/ui/ui_images/connected_indicator_%1_%2.png); }"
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
{
    connect(device, &SysexManager::signalConnected, this, &ConnectionDisplay::slotConnected);
    connect(sync, &ControllerSync::statusChanged, this, &ConnectionDisplay::showControllerState);
    connect(sync, &ControllerSync::sendFailed, this, &ConnectionDisplay::tellSendFailed);
    connect(device, &SysexManager::signalServiceChanged, this, &ConnectionDisplay::showControllerState);
    AccessibleNames::showConnection(indicator, device->isConnected());
    showControllerState();
}

void ConnectionDisplay::slotConnected(bool connected)
{
    // A connected link gives connected_indicator_on_grey.png, a lost one
    // connected_indicator_off_grey.png.
    indicator->setStyleSheet(QString(kIndicatorStyle).arg(connected ? "on" : "off", "grey"));
    AccessibleNames::showConnection(indicator, connected);
}

// A line is never wrapped: the tip is plain text.
void ConnectionDisplay::showControllerState()
{
    // The marker is on exactly while isPending() is true, and is updated on every status or
    // service change.
    window->setWindowModified(sync->isPending());
    QStringList parts = sync->statusLines();
    // The missing service goes ahead of the sync's lines, so it is the tip's top line; with no
    // lines and a service, the tip is empty and Qt shows none.
    if (!device->isServiceAvailable())
        parts.prepend(MidiManager::noServiceMessage);
    indicator->setToolTip(parts.join('\n'));
}

void ConnectionDisplay::tellSendFailed()
{
    // Only headline and message are set; the notice's other fields keep their defaults.
    NoticeDialog::Notice notice;
    notice.headline = ControllerSync::failureHeadline;
    notice.message = ControllerSync::failureMessage;
    notices->show(notice);
}
