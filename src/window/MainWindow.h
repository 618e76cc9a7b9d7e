#pragma once

#include "device/FirmwareFile.h"
#include "device/FirmwareUpdate.h"
#include "widgets/ToolTipEventFilter.h"

#include <QMainWindow>
#include <QVariant>
#include <QVariantMap>

class AllSettingsWindow;
class ControllerSync;
class DialogHosts;
class MidiMonitor;
class NoticeDialog;
class PresetFileCommands;
class PresetHistory;
class PresetInterface;
class PresetSaveOnClose;
class QAction;
class QMenu;
class QMenuBar;
class QSettings;
class SysExEncode;
class SysexManager;
class Ui_MainWindow;
class Ui_aboutDialogForm;
class Ui_fwoodDialogForm;
class Ui_fwProgressDialogForm;
class Ui_fwUpdateCompleteDialogForm;
class Ui_settingsDialogForm;

// The editor's one window. Its dialogs are not windows of their own: each form sits on a hidden
// child widget (a host) that is shown over the dimming overlay when the dialog opens.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // What the controller sends, in a window of its own beside this one; made when first asked for.
    MidiMonitor *midiMonitor();
    // Every setting of the preset, in a window of its own beside this one; made when first asked for.
    AllSettingsWindow *allSettings();

    QSettings *userSettings;
    SysexManager *sysexManager;
    SysExEncode *sysexEncode;
    PresetInterface *presetInterface;
    ToolTipEventFilter toolTipFilter;
    // On the panel, above its controls; made once the form has made the panel.
    QWidget *overlay = nullptr;
    QWidget *aboutHost = nullptr;
    QWidget *fwoodHost = nullptr;
    QWidget *fwUpdateCompleteHost = nullptr;
    QWidget *fwProgressHost = nullptr;
    QWidget *settingsHost = nullptr;
    // Opens and closes every dialog above, and any notice.
    DialogHosts *dialogs = nullptr;
    NoticeDialog *notices = nullptr;
    // Saves the preset on close, and asks the musician when that fails.
    PresetSaveOnClose *presetSaving = nullptr;
    // Whether the controller holds the settings the window shows.
    ControllerSync *controllerSync = nullptr;
    QMenuBar *appMenuBar = nullptr;
    QAction *loadFirmwareAction = nullptr;
    QAction *updateAction = nullptr;
    QAction *toolTipsAction = nullptr;
    QAction *closeDialogAction = nullptr;
    // Closes the window as its close button does.
    QAction *quitAction = nullptr;
    // Undo and redo of the preset, and its files (the File menu).
    PresetHistory *presetHistory = nullptr;
    PresetFileCommands *presetFiles = nullptr;
    QAction *undoAction = nullptr;
    QAction *redoAction = nullptr;
    QAction *allSettingsAction = nullptr;
    Ui_MainWindow *ui;
    Ui_aboutDialogForm *aboutUi;
    Ui_fwoodDialogForm *fwoodUi;
    Ui_fwProgressDialogForm *fwProgressUi;
    Ui_fwUpdateCompleteDialogForm *fwUpdateCompleteUi;
    Ui_settingsDialogForm *settingsUi;

signals:
    void signalStoreValue(QString name, QVariant value);

public slots:
    void slotConnectInterfaces();
    void slotConnected(bool connected);
    void slotConnectElements();
    void slotDisconnectElements();
    void slotValueChanged();
    void slotRecallJson(QVariantMap preset);
    void slotSetFwUpdateMessage();
    void slotInitMenuBar();
    void slotCloseActionVisibility();
    void slotOpenDoc();
    void slotEnableDisableToolTips();
    void slotRevertPreset();
    void slotRevertPreferences();
    void slotRevertSensitivities();
    void slotSendPreset();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    MidiMonitor *monitor = nullptr;
    AllSettingsWindow *allSettingsWindow = nullptr;

    void updateActionStates();
    QMenu *addMenu(const QString &title, const char *objectName);
    QAction *addAction(QMenu *menu, const QString &text, const char *objectName = nullptr);
    void createDialogHosts();
    void setUpDialogHosts();
    void centre(QWidget *host, const QSize &size);
    void attachMenuBar();
    void filterEveryWidget();
    void setUpOverlay();
    void watchForFocusClearingClicks();
    QWidget *control(const char *name) const;
    void setControl(const char *name, const QVariant &value);
    void applyToolTipSetting(bool show);
    void addQuitAction();
    void setUpPresetCommands();
    void orderPanelTabs();
    void describeForScreenReaders();
    void connectFirmwareUpdate();
    void showUpdateStage(FirmwareUpdate::Stage stage);
    void showUpdateProgress(int percent);
    void tellUpdateFailed(FirmwareUpdate::Failure failure);
    void tellFirmwareFileUnusable(const QString &path, FirmwareFile::Problem problem);
    void setUpControllerSync();
    void showControllerState();
    void tellSendFailed();
    void tellSettingsRestored();
    void placeOnScreen();

    // The area of the panel, 340 x 563, as the main form lays it out.
    QSize panelSize;
    // As the device link last reported it.
    bool controllerConnected = false;
    // Placed again once shown, when the size of its frame is known.
    bool placedWithFrame = false;
};
