/*
 * Builds Hardware > Controller from the link's list of attached controllers and keeps the choice
 * in settings under one key. The menu is rebuilt when it opens, when the connection changes and
 * after each choice, so its check follows controllerInUse(). Choosing stores the client, tells the
 * link, then refills the menu. The notice about a departed controller reaches choose() only
 * through its second button.
 */
#include "window/ControllerChoice.h"

#include "device/SysexManager.h"
#include "dialogs/NoticeDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSettings>

namespace {

// The client of the N-Plank chosen last, beside the other controller keys.
const char kChosenClientKey[] = "controller/chosenClient";

const char kNoneAttached[] = "No N-Plank connected";

}

ControllerChoice::ControllerChoice(QMenu *menu, SysexManager *device, QSettings *settings, NoticeDialog *notices,
                                   QObject *parent)
    : QObject(parent)
    , menu(menu)
    , entries(new QActionGroup(menu))
    , device(device)
    , settings(settings)
    , notices(notices)
{
    // Registers the port types with Qt's meta-type system, which queued connections and QVariant
    // need to carry them.
    qRegisterMetaType<MidiManager::ListedPort>();
    qRegisterMetaType<QList<MidiManager::ListedPort>>();
    // With no stored choice -1 is passed; a stored client is passed as is, whether or not it is
    // attached now.
    device->setChosenController(settings->value(kChosenClientKey, -1).toInt());
    // Listed afresh each time it opens: N-Planks come and go without the link's connection changing.
    connect(menu, &QMenu::aboutToShow, this, &ControllerChoice::fillMenu);
    connect(device, &SysexManager::signalConnected, this, &ControllerChoice::fillMenu);
    connect(device, &SysexManager::signalControllerGone, this, &ControllerChoice::askAboutOther);
    fillMenu();
}

QString ControllerChoice::entryText(const MidiManager::ListedPort &port)
{
    return QString("%1 (client %2, %3)").arg(port.portName).arg(port.client).arg(port.clientName);
}

void ControllerChoice::fillMenu()
{
    // clear() deletes the entries the menu made, which also takes them out of the group, so each
    // refill starts empty.
    menu->clear();
    const QList<MidiManager::ListedPort> listed = device->controllers();
    if (listed.isEmpty()) {
        // A single disabled entry stands for the empty list, so the submenu is not blank.
        menu->addAction(kNoneAttached)->setEnabled(false);
        return;
    }
    for (const MidiManager::ListedPort &port : listed) {
        QAction *entry = menu->addAction(entryText(port));
        entry->setCheckable(true);
        // The group is exclusive by default, so a click on one entry unchecks the others.
        entry->setChecked(port.client == device->controllerInUse());
        entry->setActionGroup(entries);
        // The client is copied into the lambda because the list is gone once fillMenu returns.
        const int client = port.client;
        connect(entry, &QAction::triggered, this, [this, client] { choose(client); });
    }
}

void ControllerChoice::choose(int client)
{
    // Stored first, then the link is told, then the menu refilled so the check moves to the new
    // entry.
    settings->setValue(kChosenClientKey, client);
    device->chooseController(client);
    fillMenu();
}

// Nothing goes to the other N-Plank until the musician says so: it may be set up for another
// purpose.
void ControllerChoice::askAboutOther(const MidiManager::ListedPort &gone, const QList<MidiManager::ListedPort> &others)
{
    // With no other controller attached there is nothing to offer, so no notice appears.
    if (others.isEmpty())
        return;
    // Only the first remaining controller is offered, however many there are.
    const MidiManager::ListedPort &other = others.first();
    NoticeDialog::Notice notice;
    notice.headline = "Your N-Plank has gone";
    notice.message = QString("The N-Plank the editor was talking to, %1, was unplugged or restarted. Another is still "
                             "attached: %2.\n\nThe editor waits for the first one and sends nothing to the other "
                             "unless you choose it, here or in Hardware > Controller.")
                         .arg(entryText(gone), entryText(other));
    notice.buttons = QStringList {"Keep Waiting", "Use the Other"};
    // The accept and escape indices both point at Keep Waiting, so only a click on the second
    // button switches.
    notice.acceptButton = 0;
    notice.escapeButton = 0;
    // Copied out because other refers into the signal's list, which may be gone by the time a
    // button is chosen.
    const int client = other.client;
    notice.chosen = [this, client](int button) {
        if (button == 1)
            choose(client);
    };
    notices->show(notice);
}
