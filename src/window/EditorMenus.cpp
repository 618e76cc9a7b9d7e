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

// Over HTTPS, so that nobody on the way can swap the document.
const char kManualUrl[] = "https://www.orvalix.com/downloads/n-plank/N-Plank_Manual_v1.0.pdf";

}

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
    quit = new QAction("Quit", window);
    quit->setMenuRole(QAction::QuitRole);
    // Ctrl+Q on Linux desktops; a platform that names no quit key gets Ctrl+Q as well.
    const QList<QKeySequence> standard = QKeySequence::keyBindings(QKeySequence::Quit);
    quit->setShortcuts(standard.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL + Qt::Key_Q)} : standard);
    connect(quit, &QAction::triggered, window, &QWidget::close);
    window->addAction(quit);
}

void EditorMenus::addFileMenu()
{
    QMenu *fileMenu = addMenu("File", "FileMenu");
    parts.files->addTo(fileMenu);
    fileMenu->addSeparator();
    fileMenu->addAction(quit);
}

// Undo and redo at the top, then the window of every setting.
void EditorMenus::addEditMenu()
{
    QMenu *editMenu = addMenu("Edit", "EditMenu");
    undo = addAction(editMenu, "Undo", "undo");
    undo->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Z));
    connect(undo, &QAction::triggered, parts.history, &PresetHistory::undo);
    redo = addAction(editMenu, "Redo", "redo");
    redo->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z));
    connect(redo, &QAction::triggered, parts.history, &PresetHistory::redo);
    editMenu->addSeparator();
    allSettings = addAction(editMenu, "All Settings...", "openAllSettings");
    allSettings->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_A));
    editMenu->addSeparator();
    revertPreset = addAction(editMenu, "Revert to Factory Defaults", "revertPreset");
    revertSensitivities = addAction(editMenu, "Revert Sensitivities to Default", "revertSensitivities");
    revertPreferences = addAction(editMenu, "Revert Preferences to Default", "revertPreferences");
}

void EditorMenus::addHardwareMenu()
{
    QMenu *hardwareMenu = addMenu("Hardware", "HardwareMenu");
    loadFirmware = addAction(hardwareMenu, "Load/Reload Firmware...");
    update = addAction(hardwareMenu, "Update N-Plank");
    controller = hardwareMenu->addMenu("Controller");
    controller->setObjectName("ControllerMenu");
    hardwareMenu->addSeparator();
    midiMonitor = addAction(hardwareMenu, "MIDI Monitor...", "openMidiMonitor");
}

void EditorMenus::addHelpMenu()
{
    QMenu *helpMenu = addMenu("Help", "HelpMenu");
    about = addAction(helpMenu, "About N-Plank Editor");
    preferences = addAction(helpMenu, "Preferences...", "Preferences");
    connect(preferences, &QAction::triggered, this, [this] { setCloseDialogShown(true); });
    closeDialog = addAction(helpMenu, "Close Dialog", "CloseDialog");
    closeDialog->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_W));
    connect(closeDialog, &QAction::triggered, this, [this] { setCloseDialogShown(false); });
    setCloseDialogShown(false);
    documentation = addAction(helpMenu, "Documentation...");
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
    toolTips->setText(show ? "Hide Tool Tips" : "Show Tool Tips");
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
    QDesktopServices::openUrl(QUrl(kManualUrl, QUrl::TolerantMode));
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

// The hardware commands need the controller, but for the choice of one; while a dialog is open, no command may change what
// is behind it: only the preferences' own revert works, and only on the settings dialog. Quit
// waits, as behind a modal dialog. While the controller is being updated, preferences cannot be
// edited: a change would be sent to it mid-update.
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
    undo->setEnabled(parts.history->canUndo() && !dialog);
    redo->setEnabled(parts.history->canRedo() && !dialog);
    parts.files->setEnabled(!dialog);
}
