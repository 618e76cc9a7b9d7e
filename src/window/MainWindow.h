#pragma once

#include "widgets/ToolTipEventFilter.h"

#include <QList>
#include <QMainWindow>

#include <memory>

class AllSettingsWindow;
class ControllerSync;
class DialogHosts;
class EditorMenus;
class FirmwareDialogs;
class MidiMonitor;
class NoticeDialog;
class PanelBinding;
class PresetFileCommands;
class PresetHistory;
class PresetInterface;
class PresetSaveOnClose;
class QSettings;
class SettingsDialog;
class SysExEncode;
class SysexManager;
class Ui_MainWindow;

// The editor's one window. It puts the editor together: the preset store, the encoder and the
// device link, wired to each other; the panel's form and its binding to the preset; the menus;
// the dialogs, which are not windows of their own but forms on hidden child widgets of the panel
// (hosts), shown over a dimming overlay. Itself, it keeps its place on the screen and lets the
// musician close it once the preset is saved.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    Ui_MainWindow *form() const { return ui.get(); }
    QSettings *userSettings() const { return settings; }
    SysexManager *sysexManager() const { return device; }
    SysExEncode *sysexEncode() const { return encoder; }
    PresetInterface *presetInterface() const { return store; }
    ToolTipEventFilter *toolTipFilter() { return &toolTips; }
    // Opens and closes every dialog, and any notice.
    DialogHosts *dialogs() const { return dialogHosts; }
    NoticeDialog *notices() const { return noticeDialog; }
    SettingsDialog *settingsDialog() const { return settingsForm; }
    FirmwareDialogs *firmwareDialogs() const { return firmware; }
    PanelBinding *panel() const { return binding; }
    EditorMenus *menus() const { return editorMenus; }
    // Undo and redo of the preset, and its files (the File menu).
    PresetHistory *presetHistory() const { return history; }
    PresetFileCommands *presetFiles() const { return files; }
    // Whether the controller holds the settings the window shows.
    ControllerSync *controllerSync() const { return sync; }
    // What the controller sends, in a window of its own beside this one; made when first asked for.
    MidiMonitor *midiMonitor();
    // Every setting of the preset, in a window of its own beside this one; made when first asked for.
    AllSettingsWindow *allSettings();

public slots:
    void slotConnectInterfaces();
    // Sends the stored preset at once; a delayed send still pending follows as usual.
    void slotSendPreset();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void readPreset();
    void connectMenus();
    void attachMenuBar();
    void setUpControllerSync();
    void followToolTipSwitch(const QList<QWidget *> &widgets);
    void placeOnScreen();

    QSettings *settings = nullptr;
    SysexManager *device;
    SysExEncode *encoder;
    PresetInterface *store;
    ToolTipEventFilter toolTips;
    std::unique_ptr<Ui_MainWindow> ui;
    DialogHosts *dialogHosts = nullptr;
    NoticeDialog *noticeDialog = nullptr;
    SettingsDialog *settingsForm = nullptr;
    FirmwareDialogs *firmware = nullptr;
    // Saves the preset on close, and asks the musician when that fails.
    PresetSaveOnClose *presetSaving = nullptr;
    PresetHistory *history = nullptr;
    PanelBinding *binding = nullptr;
    PresetFileCommands *files = nullptr;
    EditorMenus *editorMenus = nullptr;
    ControllerSync *sync = nullptr;
    MidiMonitor *monitor = nullptr;
    AllSettingsWindow *allSettingsWindow = nullptr;
    // The area of the panel, 340 x 563, as the main form lays it out.
    QSize panelSize;
    // Placed again once shown, when the size of its frame is known.
    bool placedWithFrame = false;
};
