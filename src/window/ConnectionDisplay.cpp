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

// Dark on the panel's grey, in the indicator's letters, right of its longest caption.
const char kSyncMarkStyle[] =
    "QLabel { border: none; background: transparent; color: rgb(40, 40, 40); font: bold 9px 'Futura PT'; }"
    "QToolTip { border: none; background-color: rgb(169, 169, 169); image: none; font: 11px 'Futura PT'; color: rgb(235, 235, 235); padding: 4px; }";
constexpr int kSyncMarkLeft = 152; // from the indicator's left
constexpr int kSyncMarkWidth = 45;

}

ConnectionDisplay::ConnectionDisplay(QLabel *indicator, QWidget *window, SysexManager *device, ControllerSync *sync,
                                     NoticeDialog *notices)
    : QObject(window)
    , indicator(indicator)
    , device(device)
    , sync(sync)
    , notices(notices)
    , connected(device->isConnected())
{
    syncMark = new QLabel(QStringLiteral("UNSENT"), indicator->parentWidget());
    syncMark->setObjectName(syncMarkName);
    syncMark->setStyleSheet(kSyncMarkStyle);
    syncMark->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    syncMark->setGeometry(indicator->x() + kSyncMarkLeft, indicator->y(), kSyncMarkWidth, indicator->height());
    syncMark->setAccessibleName(QStringLiteral("Settings not yet on the N-Plank"));
    syncMark->hide();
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
    syncMark->setVisible(sync->isPending());
    QStringList parts = sync->statusLines();
    if (!device->isServiceAvailable())
        parts.prepend(MidiManager::noServiceMessage);
    indicator->setToolTip(parts.join('\n'));
    syncMark->setToolTip(indicator->toolTip());
    syncMark->setAccessibleDescription(indicator->toolTip());
}

void ConnectionDisplay::tellSendFailed()
{
    NoticeDialog::Notice notice;
    notice.headline = ControllerSync::failureHeadline;
    notice.message = ControllerSync::failureMessage;
    notices->show(notice);
}
