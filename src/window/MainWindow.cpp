#include "window/MainWindow.h"

#include "allsettings/AllSettingsWindow.h"
#include "device/ControllerSync.h"
#include "device/SysexManager.h"
#include "dialogs/DialogHosts.h"
#include "dialogs/FirmwareDialogs.h"
#include "dialogs/NoticeDialog.h"
#include "dialogs/SettingsDialog.h"
#include "monitor/MidiMonitor.h"
#include "preset/PresetInterface.h"
#include "preset/SysExEncode.h"
#include "ui_MainWindow.h"
#include "widgets/AccessibleNames.h"
#include "widgets/HighContrastLook.h"
#include "window/ApplicationIdentity.h"
#include "window/ChannelModeCaution.h"
#include "window/ConnectionDisplay.h"
#include "window/ControllerChoice.h"
#include "window/EditorMenus.h"
#include "window/FailedSaveNotice.h"
#include "window/FieldHints.h"
#include "window/InterfaceFont.h"
#include "window/OtherWriterQuestion.h"
#include "window/PanelBinding.h"
#include "window/PanelFocus.h"
#include "window/PresetFileCommands.h"
#include "window/PresetHistory.h"
#include "window/PresetLoadNotices.h"
#include "window/PresetSaveOnClose.h"
#include "window/WindowPlacement.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>

namespace {

// The user's setting for the high-contrast look.
const char kHighContrastKey[] = "highContrast";

}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , device(new SysexManager(this))
    , encoder(new SysExEncode(this))
    , store(new PresetInterface(this))
    , ui(std::make_unique<Ui_MainWindow>())
{
    ApplicationIdentity::apply();
    // Identified by the names just set, so created after them.
    settings = new QSettings(this);

    ui->setupUi(this);
    setWindowTitle("N-Plank Editor");
    setObjectName("MainWindow");
    panelSize = size();
    setFixedSize(panelSize);

    // The dialogs are made on the panel: moving them there later restyles every widget of every form.
    dialogHosts = new DialogHosts(this, ui->centralWidget, panelSize);
    noticeDialog = new NoticeDialog(dialogHosts, ui->centralWidget);
    settingsForm = new SettingsDialog(dialogHosts, ui->centralWidget);
    firmware = new FirmwareDialogs(device, dialogHosts, noticeDialog, ui->centralWidget, settingsForm->host());
    // A firmware form is made when first needed; its widgets then join the rest.
    connect(firmware, &FirmwareDialogs::formBuilt, this, [this](QWidget *host) {
        followToolTipSwitch(host->findChildren<QWidget *>() << host);
        AccessibleNames::describe(host);
    });
    slotConnectInterfaces();
    InterfaceFont::loadShipped();

    readPreset();
    // The history starts with the preset read.
    history = new PresetHistory(store, this);
    binding = new PanelBinding(ui->centralWidget, store, history);
    binding->slotRecallJson(store->preset());
    hints = new FieldHints(ui->centralWidget);
    new ChannelModeCaution(hints, ui->pressure_cc, ui->tilt_cc);
    files = new PresetFileCommands(store, history, noticeDialog, settings, this);
    connect(history, &PresetHistory::presetRestored, binding, &PanelBinding::slotRecallJson);
    connect(files, &PresetFileCommands::presetReplaced, binding, &PanelBinding::slotRecallJson);
    connect(new OtherWriterQuestion(store, history, noticeDialog, this), &OtherWriterQuestion::presetReloaded, binding,
            &PanelBinding::slotRecallJson);

    editorMenus = new EditorMenus(this, settings, &toolTips,
                                  {dialogHosts, settingsForm->host(), firmware, history, files});
    connectMenus();
    attachMenuBar();
    new ControllerChoice(editorMenus->controllerMenu(), device, settings, noticeDialog, this);
    device->readPacedRate(*settings);

    // Every widget, including the spin boxes' inner line edits and the dialogs' widgets: tool tips
    // follow the musician's switch, and no platform focus ring is drawn around a focused field.
    followToolTipSwitch(findChildren<QWidget *>());
    new PanelFocus(this);
    setUpControllerSync();
    AccessibleNames::describe(this);
    setUpLook();
    placeOnScreen();
}

void MainWindow::setUpLook()
{
    look = new HighContrastLook(this);
    auto *box = settingsForm->host()->findChild<QCheckBox *>("high_contrast");
    box->setChecked(settings->value(kHighContrastKey, false).toBool());
    look->setOn(box->isChecked());
    connect(box, &QCheckBox::toggled, look, [this](bool on) {
        settings->setValue(kHighContrastKey, on);
        look->setOn(on);
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::slotConnectInterfaces()
{
    connect(store, &PresetInterface::signalSendEncodedJson, encoder, &SysExEncode::slotSysExEncodePreset);
    // Direct: the encoded bytes are valid only while the signal is being emitted.
    connect(encoder, &SysExEncode::signalEncodedPreset, device, &SysexManager::slotSendSysex, Qt::DirectConnection);
}

// What finding, reading and saving the file meets is told from the start.
void MainWindow::readPreset()
{
    new PresetLoadNotices(store, noticeDialog, [this](const QString &path) { files->openPreset(path); }, this);
    new FailedSaveNotice(store, noticeDialog, this);
    store->setLocationMemory(settings);
    store->slotSetJsonPath();
    presetSaving = new PresetSaveOnClose(store, noticeDialog, this);
    store->slotReadJson();
}

// What the Edit, Hardware and Help commands do. A menu command that opens a dialog closes the
// others the musician may have opened, but not the update at work.
void MainWindow::connectMenus()
{
    connect(device, &SysexManager::signalConnected, editorMenus, &EditorMenus::setControllerConnected);
    connect(editorMenus->allSettingsAction(), &QAction::triggered, this, [this] { allSettings()->open(); });
    connect(editorMenus->revertPresetAction(), &QAction::triggered, binding,
            [this] { binding->revert(PanelBinding::RevertPreset); });
    connect(editorMenus->revertSensitivitiesAction(), &QAction::triggered, binding,
            [this] { binding->revert(PanelBinding::RevertSensitivities); });
    connect(editorMenus->revertPreferencesAction(), &QAction::triggered, binding,
            [this] { binding->revert(PanelBinding::RevertPreferences); });

    connect(editorMenus->loadFirmwareAction(), &QAction::triggered, firmware,
            [this] { firmware->offerUpdate(FirmwareDialogs::Offer::LoadCommand); });
    connect(editorMenus->updateAction(), &QAction::triggered, this, &MainWindow::slotSendPreset);
    connect(editorMenus->midiMonitorAction(), &QAction::triggered, this, [this] { midiMonitor()->open(); });

    connect(editorMenus->aboutAction(), &QAction::triggered, firmware, &FirmwareDialogs::openAbout);
    connect(editorMenus->preferencesAction(), &QAction::triggered, settingsForm, [this] {
        firmware->closeAllButProgress();
        settingsForm->open();
    });
    connect(editorMenus->closeDialogAction(), &QAction::triggered, settingsForm, &SettingsDialog::close);
    connect(editorMenus, &EditorMenus::manualNotOpened, noticeDialog, [this] {
        NoticeDialog::Notice notice;
        notice.headline = QStringLiteral("Manual not opened");
        notice.message = QStringLiteral("No web browser could be started. The manual is at\n%1").arg(EditorMenus::manualUrl);
        notice.buttons = QStringList{QStringLiteral("Copy Address"), QStringLiteral("OK")};
        notice.chosen = [](int button) {
            if (button == 0)
                QGuiApplication::clipboard()->setText(EditorMenus::manualUrl);
        };
        noticeDialog->show(notice);
    });
    connect(settingsForm, &SettingsDialog::closedByItsButton, editorMenus,
            [this] { editorMenus->setCloseDialogShown(false); });
}

// Where the platform has no application-wide menu bar, the bar goes into the window above the
// panel: the window grows by its height, and the dialogs and the overlay keep their places on the
// panel.
void MainWindow::attachMenuBar()
{
    QMenuBar *bar = editorMenus->menuBar();
#ifndef Q_OS_MACOS
    setMenuBar(bar);
    // A desktop with a global menu takes the bar out of the window.
    const int barHeight = bar->isNativeMenuBar() ? 0 : bar->sizeHint().height();
    const QSize withBar(panelSize.width(), panelSize.height() + barHeight);
    setGeometry(QRect(geometry().topLeft(), withBar));
    setFixedSize(withBar);
#endif
    bar->show();
}

void MainWindow::followToolTipSwitch(const QList<QWidget *> &widgets)
{
    for (QWidget *widget : widgets) {
        widget->installEventFilter(&toolTips);
        widget->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
}

// Wired after the firmware dialogs, so that the update-complete dialog is told what became of the
// settings once the sync has sent them back.
void MainWindow::setUpControllerSync()
{
    sync = new ControllerSync(store, device, settings, this);
    connect(device, &SysexManager::signalFWUpdateComplete, firmware,
            [this] { firmware->showSettingsRestored(!sync->isPending()); });
    // The indicator's tip reports rather than explains: it shows while tips are off, too.
    ui->label->removeEventFilter(&toolTips);
    new ConnectionDisplay(ui->label, this, device, sync, noticeDialog);
}

void MainWindow::slotSendPreset()
{
    encoder->slotSysExEncodePreset(store->preset());
}

MidiMonitor *MainWindow::midiMonitor()
{
    if (!monitor) {
        monitor = new MidiMonitor(device, store, this);
        // Its tool tips follow the musician's switch, as the panel's do.
        followToolTipSwitch(monitor->findChildren<QWidget *>() << monitor);
    }
    return monitor;
}

AllSettingsWindow *MainWindow::allSettings()
{
    if (!allSettingsWindow) {
        allSettingsWindow = new AllSettingsWindow(
            store, [this](const std::function<void()> &change) { history->recordAsOneStep(change); }, this);
        connect(allSettingsWindow, &AllSettingsWindow::presetEdited, binding,
                [this] { binding->slotRecallJson(store->preset()); });
        // Undo and redo reach the preset from there too.
        allSettingsWindow->addActions({editorMenus->undoAction(), editorMenus->redoAction()});
        followToolTipSwitch(allSettingsWindow->findChildren<QWidget *>() << allSettingsWindow);
        connect(allSettingsWindow, &AllSettingsWindow::widgetsMade, this,
                [this](QWidget *under) { followToolTipSwitch(under->findChildren<QWidget *>() << under); });
    }
    return allSettingsWindow;
}

void MainWindow::placeOnScreen()
{
    move(WindowPlacement::startPosition(frameGeometry().size(), screen()->availableGeometry()));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!placedWithFrame) {
        placedWithFrame = true;
        placeOnScreen();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A number typed but not yet taken is taken as the focus leaves its field, and saved with the rest.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    if (!presetSaving->allowsClose()) {
        event->ignore();
        return;
    }
    qDebug() << "closing...";
    QMainWindow::closeEvent(event);
}
