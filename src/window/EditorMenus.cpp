#include "window/EditorMenus.h"

#include "dialogs/DialogHosts.h"
#include "dialogs/FirmwareDialogs.h"
#include "widgets/ToolTipEventFilter.h"
#include "window/PresetFileCommands.h"
#include "window/PresetHistory.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QUrl>

namespace {

const char kToolTipsKey[] = "toolTipsEnabled";

}

// Over HTTPS, so that nobody on the way can swap the document.
const char EditorMenus::manualUrl[] = "https://www.orvalix.com/downloads/n-plank/N-Plank_Manual_v1.0.pdf";

EditorMenus::EditorMenus(QWidget *window, QSettings *settings, ToolTipEventFilter *toolTips, const Parts &parts)
    : QObject(window)
    , settings(settings)
    , toolTipFilter(toolTips)
    , parts(parts)
    , bar(new QMenuBar(nullptr))
{
    addQuitAction(window);
    addFileMenu();
    addEditMenu();
    addHardwareMenu();
    addHelpMenu();
    addMenuKey(window);
    connect(parts.dialogs, &DialogHosts::topmostChanged, this, &EditorMenus::updateActionStates);
    connect(parts.history, &PresetHistory::availabilityChanged, this, &EditorMenus::updateActionStates);
    updateActionStates();
}

// Menus are children of the bar, which deletes them with itself.
QMenu *EditorMenus::addMenu(const QString &title, const char *objectName)
{
    QMenu *menu = new QMenu(title, bar);
    menu->setObjectName(objectName);
    bar->addMenu(menu);
    return menu;
}

QAction *EditorMenus::addAction(QMenu *menu, const QString &text, const char *objectName)
{
    QAction *action = new QAction(text, menu);
    if (objectName)
        action->setObjectName(objectName);
    menu->addAction(action);
    return action;
}

// Quit takes the window's own close path, so the preset is written as on any close. The action
// sits on the window as well as in the File menu, so that its shortcut works wherever the
// platform puts the menu.
void EditorMenus::addQuitAction(QWidget *window)
{
    quit = new QAction("&Quit", window);
    quit->setMenuRole(QAction::QuitRole);
    // Ctrl+Q on Linux desktops; a platform that names no quit key gets Ctrl+Q as well.
    const QList<QKeySequence> standard = QKeySequence::keyBindings(QKeySequence::Quit);
    quit->setShortcuts(standard.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL + Qt::Key_Q)} : standard);
    connect(quit, &QAction::triggered, window, &QWidget::close);
    window->addAction(quit);
}

// F10 pulls down the first menu, as in other programs of Linux desktops; the arrow keys go on
// from there. A desktop's global menu bar has keys of its own.
void EditorMenus::addMenuKey(QWidget *window)
{
    auto *menuKey = new QAction(window);
    menuKey->setObjectName("openMenuBar");
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    connect(menuKey, &QAction::triggered, bar, [this] {
        if (!bar->isNativeMenuBar())
            bar->setActiveAction(bar->actions().first());
    });
    window->addAction(menuKey);
}

void EditorMenus::addFileMenu()
{
    QMenu *fileMenu = addMenu("&File", "FileMenu");
    parts.files->addTo(fileMenu);
    fileMenu->addSeparator();
    fileMenu->addAction(quit);
}

// Undo and redo at the top, then the window of every setting and the preferences (where Linux
// desktops keep them), then the reverts.
void EditorMenus::addEditMenu()
{
    QMenu *editMenu = addMenu("&Edit", "EditMenu");
    undo = addAction(editMenu, "&Undo", "undo");
    undo->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Z));
    connect(undo, &QAction::triggered, parts.history, &PresetHistory::undo);
    redo = addAction(editMenu, "&Redo", "redo");
    redo->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z));
    connect(redo, &QAction::triggered, parts.history, &PresetHistory::redo);
    editMenu->addSeparator();
    allSettings = addAction(editMenu, "&All Settings...", "openAllSettings");
    allSettings->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_A));
    preferences = addAction(editMenu, "&Preferences...", "Preferences");
    preferences->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Comma));
    connect(preferences, &QAction::triggered, this, [this] { setCloseDialogShown(true); });
    closeDialog = addAction(editMenu, "&Close Dialog", "CloseDialog");
    closeDialog->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_W));
    connect(closeDialog, &QAction::triggered, this, [this] { setCloseDialogShown(false); });
    setCloseDialogShown(false);
    editMenu->addSeparator();
    revertPreset = addAction(editMenu, "Revert to &Factory Defaults", "revertPreset");
    revertSensitivities = addAction(editMenu, "Revert &Sensitivities to Default", "revertSensitivities");
    revertPreferences = addAction(editMenu, "Revert Preferences to &Default", "revertPreferences");
}

void EditorMenus::addHardwareMenu()
{
    QMenu *hardwareMenu = addMenu("Hard&ware", "HardwareMenu");
    loadFirmware = addAction(hardwareMenu, "&Load/Reload Firmware...");
    update = addAction(hardwareMenu, "&Update N-Plank");
    controller = hardwareMenu->addMenu("&Controller");
    controller->setObjectName("ControllerMenu");
    hardwareMenu->addSeparator();
    midiMonitor = addAction(hardwareMenu, "MIDI &Monitor...", "openMidiMonitor");
    midiMonitor->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_M));
}

void EditorMenus::addHelpMenu()
{
    QMenu *helpMenu = addMenu("&Help", "HelpMenu");
    about = addAction(helpMenu, "&About N-Plank Editor");
    documentation = addAction(helpMenu, "&Documentation...");
    connect(documentation, &QAction::triggered, this, &EditorMenus::slotOpenDoc);
    helpMenu->addSeparator();

    toolTips = addAction(helpMenu, QString());
    if (settings->contains(kToolTipsKey)) {
        applyToolTipSetting(settings->value(kToolTipsKey).toBool());
    } else {
        settings->setValue(kToolTipsKey, true);
        applyToolTipSetting(true);
    }
    connect(toolTips, &QAction::triggered, this, &EditorMenus::slotEnableDisableToolTips);
}

// The action's text says what choosing it will do.
void EditorMenus::applyToolTipSetting(bool show)
{
    toolTips->setText(show ? "Hide &Tool Tips" : "Show &Tool Tips");
    toolTipFilter->showToolTips = show;
}

void EditorMenus::slotEnableDisableToolTips()
{
    const bool show = !settings->value(kToolTipsKey).toBool();
    settings->setValue(kToolTipsKey, show);
    applyToolTipSetting(show);
}

void EditorMenus::slotOpenDoc()
{
    if (!QDesktopServices::openUrl(QUrl(manualUrl, QUrl::TolerantMode)))
        emit manualNotOpened();
}

void EditorMenus::setControllerConnected(bool connected)
{
    controllerConnected = connected;
    updateActionStates();
}

void EditorMenus::setCloseDialogShown(bool shown)
{
    closeDialog->setVisible(shown);
}

// The hardware commands need the controller, but for the choice of one; while a dialog is open,
// no command may change what is behind it: only the preferences' own revert, undo and redo work,
// and only on the settings dialog. Quit waits, as behind a modal dialog. While the controller is
// being updated, preferences cannot be edited: a change would be sent to it mid-update.
void EditorMenus::updateActionStates()
{
    QWidget *dialog = parts.dialogs->topmost();
    loadFirmware->setEnabled(controllerConnected && !dialog);
    update->setEnabled(controllerConnected && !dialog);
    // Another N-Plank may be chosen while none is connected: the one talked to has gone.
    controller->setEnabled(!dialog);
    revertPreset->setEnabled(!dialog);
    revertSensitivities->setEnabled(!dialog);
    revertPreferences->setEnabled(!dialog || dialog == parts.settingsHost);
    preferences->setEnabled(!parts.firmware->isUpdateShowing());
    quit->setEnabled(!dialog);
    // The settings dialog edits the preset too: its fields take undo and redo as the panel's do.
    const bool presetShown = !dialog || dialog == parts.settingsHost;
    undo->setEnabled(parts.history->canUndo() && presetShown);
    redo->setEnabled(parts.history->canRedo() && presetShown);
    parts.files->setEnabled(!dialog);
}
