#pragma once

#include <QObject>

class DialogHosts;
class FirmwareDialogs;
class PresetFileCommands;
class PresetHistory;
class QAction;
class QMenu;
class QMenuBar;
class QSettings;
class QWidget;
class ToolTipEventFilter;

// The editor's menu bar: File, Edit, Hardware and Help, each menu and item with its Alt letter,
// and F10 for the first menu. It holds the commands and decides which can be chosen; what the
// Edit, Hardware and Help commands do is the window's to connect. Its own: undo and redo, quitting
// through the window's close path, the tool-tip switch (kept in the user's settings), the manual,
// and "Close Dialog", which is there only while the settings dialog is open.
class EditorMenus : public QObject
{
    Q_OBJECT

public:
    // What decides which commands can be chosen.
    struct Parts
    {
        DialogHosts *dialogs;
        QWidget *settingsHost;
        FirmwareDialogs *firmware;
        PresetHistory *history;
        PresetFileCommands *files;
    };

    // The bar has no parent: where the platform has an application-wide menu bar, it becomes that.
    EditorMenus(QWidget *window, QSettings *settings, ToolTipEventFilter *toolTips, const Parts &parts);

    QMenuBar *menuBar() const { return bar; }
    QAction *undoAction() const { return undo; }
    QAction *redoAction() const { return redo; }
    QAction *allSettingsAction() const { return allSettings; }
    QAction *revertPresetAction() const { return revertPreset; }
    QAction *revertSensitivitiesAction() const { return revertSensitivities; }
    QAction *revertPreferencesAction() const { return revertPreferences; }
    QAction *loadFirmwareAction() const { return loadFirmware; }
    QAction *updateAction() const { return update; }
    // Hardware > Controller, which lists the attached N-Planks; filled by whoever chooses among them.
    QMenu *controllerMenu() const { return controller; }
    QAction *midiMonitorAction() const { return midiMonitor; }
    QAction *aboutAction() const { return about; }
    QAction *preferencesAction() const { return preferences; }
    QAction *closeDialogAction() const { return closeDialog; }
    QAction *toolTipsAction() const { return toolTips; }
    QAction *quitAction() const { return quit; }

    // The hardware commands need the controller.
    void setControllerConnected(bool connected);
    // Hidden, "Close Dialog" and its shortcut do nothing.
    void setCloseDialogShown(bool shown);

    // The user manual, on the maker's documentation server.
    static const char manualUrl[];

signals:
    // No web browser could be started for the manual.
    void manualNotOpened();

public slots:
    void slotEnableDisableToolTips();
    void slotOpenDoc();

private:
    QMenu *addMenu(const QString &title, const char *objectName);
    QAction *addAction(QMenu *menu, const QString &text, const char *objectName = nullptr);
    void addQuitAction(QWidget *window);
    void addMenuKey(QWidget *window);
    void addFileMenu();
    void addEditMenu();
    void addHardwareMenu();
    void addHelpMenu();
    void applyToolTipSetting(bool show);
    void updateActionStates();

    QSettings *settings;
    ToolTipEventFilter *toolTipFilter;
    Parts parts;
    bool controllerConnected = false;
    QMenuBar *bar;
    QAction *quit = nullptr;
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    QAction *allSettings = nullptr;
    QAction *revertPreset = nullptr;
    QAction *revertSensitivities = nullptr;
    QAction *revertPreferences = nullptr;
    QAction *loadFirmware = nullptr;
    QAction *update = nullptr;
    QMenu *controller = nullptr;
    QAction *midiMonitor = nullptr;
    QAction *about = nullptr;
    QAction *preferences = nullptr;
    QAction *closeDialog = nullptr;
    QAction *documentation = nullptr;
    QAction *toolTips = nullptr;
};
