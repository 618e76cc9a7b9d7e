#include "window/MainWindow.h"

#include "allsettings/AllSettingsWindow.h"
#include "device/ControllerSync.h"
#include "device/SysexManager.h"
#include "dialogs/DialogHosts.h"
#include "dialogs/FirmwareNotices.h"
#include "dialogs/NoticeDialog.h"
#include "dialogs/PresetNotices.h"
#include "monitor/MidiMonitor.h"
#include "preset/BendRange.h"
#include "preset/PresetInterface.h"
#include "preset/SysExEncode.h"
#include "ui_aboutDialogForm.h"
#include "ui_fwoodDialogForm.h"
#include "ui_fwProgressDialogForm.h"
#include "ui_fwUpdateCompleteDialogForm.h"
#include "ui_MainWindow.h"
#include "ui_settingsDialogForm.h"
#include "widgets/AccessibleNames.h"
#include "widgets/SelectAllSpinbox.h"
#include "window/InterfaceFont.h"
#include "window/PresetFileCommands.h"
#include "window/PresetHistory.h"
#include "window/PresetSaveOnClose.h"
#include "window/WindowPlacement.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTimer>
#include <QUrl>

#include <iterator>

namespace {

// How a control's value becomes a preset value, and back when a preset is shown.
enum class Conversion {
    Number,    // stored as it is
    Channel,   // channel 1 to 16 stored as 0 to 15
    BendRange, // semitones stored as the minimum and maximum of the bend tables
    Text,      // the combo box's item text
};

struct ControlBinding
{
    const char *control;
    Conversion conversion;
    const char *key;    // for a bend range: the minimum, written first and read back
    const char *maxKey; // for a bend range: the maximum, written second and never read
};

// The twelve controls in the order they are connected and shown; the first eight are on the
// main panel, the last four in the settings dialog.
const ControlBinding kControlBindings[] = {
    {"midi_channel", Conversion::Channel, "Keyboard_Global_USB_1_Channel", nullptr},
    {"pressure_cc", Conversion::Number, "Keyboard_CC_00_Control_Number", nullptr},
    {"tilt_cc", Conversion::Number, "Keyboard_CC_01_Control_Number", nullptr},
    {"bend_range_tilt", Conversion::BendRange, "Keyboard_Pitch_Bend_Min", "Keyboard_Pitch_Bend_Max"},
    {"bend_range", Conversion::BendRange, "Keyboard_Global_Key_Selection_Criteria", "Keyboard_Global_USB_2_Channel"},
    {"pressure_sensitivity", Conversion::Number, "Keyboard_CC_00_Gain", nullptr},
    {"tilt_sensitivity", Conversion::Number, "Globals_Tilt_Sensitivity", nullptr},
    {"velocity_sensitivity", Conversion::Number, "Keyboard_Velocity_Gain", nullptr},
    {"velocity_curve", Conversion::Text, "Keyboard_Velocity_Curve", nullptr},
    {"pressure_disabled_return", Conversion::Number, "Keyboard_Global_Program_Change_A", nullptr},
    {"tilt_disabled_return", Conversion::Number, "Keyboard_Global_Program_Change_B", nullptr},
    {"on_thresh", Conversion::Number, "Globals_On_Thresh", nullptr},
};

// The window's own revert values (not the factory preset).
struct ControlValue
{
    const char *control;
    int number;
    const char *text; // for the combo box
};

const ControlValue kPresetDefaults[] = {
    {"midi_channel", 1, nullptr},
    {"pressure_cc", 1, nullptr},
    {"tilt_cc", -1, nullptr},
    {"bend_range", 12, nullptr},
    {"bend_range_tilt", 1, nullptr},
    {"velocity_sensitivity", 100, nullptr},
    {"pressure_sensitivity", 100, nullptr},
    {"tilt_sensitivity", 50, nullptr},
};

const ControlValue kSensitivityDefaults[] = {
    {"velocity_sensitivity", 100, nullptr},
    {"pressure_sensitivity", 100, nullptr},
    {"tilt_sensitivity", 50, nullptr},
};

const ControlValue kPreferenceDefaults[] = {
    {"velocity_curve", 0, "Linear"},
    {"pressure_disabled_return", -1, nullptr},
    {"tilt_disabled_return", -1, nullptr},
    {"on_thresh", 15, nullptr},
};

// Clicks on these end the editing of a field.
const char *const kFocusClearingWidgets[] = {
    "outer_frame", "inner_frame", "orx_logo", "title",
    "bend_range_label", "midi_channel_label", "tilt_cc_label", "pressure_cc_label",
};

// Tab reads the panel top to bottom: the fields, then the sliders (which the form creates first).
const char *const kPanelTabOrder[] = {
    "midi_channel", "pressure_cc", "tilt_cc", "bend_range", "bend_range_tilt",
    "velocity_sensitivity", "pressure_sensitivity", "tilt_sensitivity",
};

const char kToolTipsKey[] = "toolTipsEnabled";

// %1 is the indicator image's state ("on" or "off"), %2 its colour variant.
const char kIndicatorStyle[] =
    "QLabel { border: none; image: url(:/ui/ui_images/connected_indicator_%1_%2.png); }"
    "QToolTip { border: none; background-color: rgb(169, 169, 169); image: none; font: 11px 'Futura PT'; color: rgb(235, 235, 235); padding: 4px; }";

// Over HTTPS, so that nobody on the way can swap the document.
const char kManualUrl[] = "https://www.orvalix.com/downloads/n-plank/N-Plank_Manual_v1.0.pdf";

void filterWidgets(const QList<QWidget *> &widgets, QObject *toolTipFilter)
{
    for (QWidget *widget : widgets) {
        widget->installEventFilter(toolTipFilter);
        widget->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
}

const char *changeSignal(const QObject *control)
{
    return qobject_cast<const QComboBox *>(control) ? SIGNAL(currentIndexChanged(int)) : SIGNAL(valueChanged(int));
}

}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , userSettings(nullptr)
    , sysexManager(new SysexManager(this))
    , sysexEncode(new SysExEncode(this))
    , presetInterface(new PresetInterface(this))
    , ui(new Ui_MainWindow)
    , aboutUi(new Ui_aboutDialogForm)
    , fwoodUi(new Ui_fwoodDialogForm)
    , fwProgressUi(new Ui_fwProgressDialogForm)
    , fwUpdateCompleteUi(new Ui_fwUpdateCompleteDialogForm)
    , settingsUi(new Ui_settingsDialogForm)
{
    QCoreApplication::setApplicationName("N-Plank Editor");
    QCoreApplication::setOrganizationName("OrvalixInstruments");
    QCoreApplication::setOrganizationDomain("orvalix.com");
    // Identified by the names just set, so created after them.
    userSettings = new QSettings(this);

    ui->setupUi(this);
    // The marker shows while the controller lacks settings the window shows ("*" on Linux).
    setWindowTitle("N-Plank Editor[*]");
    setObjectName("MainWindow");
    panelSize = size();
    setFixedSize(panelSize);

    createDialogHosts();
    setUpDialogHosts();
    slotInitMenuBar();
    addQuitAction();
    notices = new NoticeDialog(dialogs, ui->centralWidget);
    slotConnectInterfaces();
    slotConnectElements();
    filterEveryWidget();
    orderPanelTabs();
    setUpOverlay();
    watchForFocusClearingClicks();
    InterfaceFont::loadShipped();

    presetInterface->slotSetJsonPath();
    connect(presetInterface, &PresetInterface::signalFactoryPresetLoaded, this,
            [this](const QString &path, const QString &reason, const QString &keptCopy) {
                notices->show(PresetNotices::factoryPresetLoaded(path, reason, keptCopy));
            });
    presetSaving = new PresetSaveOnClose(presetInterface, notices, this);
    presetInterface->slotReadJson();
    slotRecallJson(presetInterface->preset());
    setUpPresetCommands();
    setUpControllerSync();
    describeForScreenReaders();
    placeOnScreen();
}

void MainWindow::placeOnScreen()
{
    move(WindowPlacement::startPosition(frameGeometry().size(), screen()->availableGeometry()));
}

MainWindow::~MainWindow()
{
    delete ui;
    delete aboutUi;
    delete fwoodUi;
    delete fwProgressUi;
    delete fwUpdateCompleteUi;
    delete settingsUi;
}

// Made on the panel from the start: moving them there later restyles every widget of every form.
void MainWindow::createDialogHosts()
{
    overlay = new QWidget(ui->centralWidget);
    for (QWidget **host : {&aboutHost, &fwoodHost, &fwUpdateCompleteHost, &fwProgressHost, &settingsHost})
        *host = new QWidget(ui->centralWidget);
    dialogs = new DialogHosts(this, overlay);
}

void MainWindow::setUpDialogHosts()
{
    aboutHost->hide();
    aboutUi->setupUi(aboutHost);
    centre(aboutHost, aboutHost->size());
    aboutUi->expected->setText(SysexManager::expectedFirmware);
    aboutUi->ok->setDefault(true);
    aboutUi->ok->setText("OK");

    fwoodHost->hide();
    fwoodUi->setupUi(fwoodHost);
    centre(fwoodHost, fwoodHost->size());
    fwoodUi->expected->setText(SysexManager::expectedFirmware);
    fwoodUi->update->setDefault(true);

    fwUpdateCompleteHost->hide();
    fwUpdateCompleteUi->setupUi(fwUpdateCompleteHost);
    centre(fwUpdateCompleteHost, fwUpdateCompleteUi->warningFrameDialog->size());
    fwUpdateCompleteUi->ok->setDefault(true);

    fwProgressHost->hide();
    fwProgressUi->setupUi(fwProgressHost);
    centre(fwProgressHost, fwProgressUi->warningFrameDialog->size());
    // A range of 0 to 0 makes the bar an endless busy indicator: the transfer reports no progress.
    fwProgressUi->progressBar->setMaximum(0);

    settingsHost->hide();
    settingsUi->setupUi(settingsHost);
    centre(settingsHost, settingsHost->size());

    dialogs->add(aboutHost, {aboutUi->ok, aboutUi->ok, aboutUi->ok});
    dialogs->add(fwoodHost, {fwoodUi->update, fwoodUi->cancel, fwoodUi->update});
    dialogs->add(fwUpdateCompleteHost, {fwUpdateCompleteUi->ok, fwUpdateCompleteUi->ok, fwUpdateCompleteUi->ok});
    // The update at work cannot be escaped.
    dialogs->add(fwProgressHost, {});
    // CLOSE is its only button: Return presses it, as a dialog's only button would.
    dialogs->add(settingsHost, {nullptr, settingsUi->close, settingsUi->close});
    connect(dialogs, &DialogHosts::topmostChanged, this, &MainWindow::updateActionStates);
}

// Halves truncate, so an odd size leaves the extra pixel right of and below the centre.
void MainWindow::centre(QWidget *host, const QSize &size)
{
    const QPoint topLeft(panelSize.width() / 2 - size.width() / 2, panelSize.height() / 2 - size.height() / 2);
    host->setGeometry(QRect(topLeft, size));
}

// Every widget, including the spin boxes' inner line edits and the dialogs' widgets: tool tips
// follow the user's switch, and no platform focus ring is drawn around a focused field.
void MainWindow::filterEveryWidget()
{
    filterWidgets(findChildren<QWidget *>(), &toolTipFilter);
}

void MainWindow::setUpOverlay()
{
    overlay->hide();
    overlay->setGeometry(QRect(QPoint(0, 0), panelSize));
    overlay->setStyleSheet("background: rgba(0,0,0,200);");
}

void MainWindow::watchForFocusClearingClicks()
{
    for (const char *name : kFocusClearingWidgets)
        control(name)->installEventFilter(this);
}

QWidget *MainWindow::control(const char *name) const
{
    return findChild<QWidget *>(name);
}

void MainWindow::slotConnectElements()
{
    for (const ControlBinding &binding : kControlBindings) {
        QWidget *widget = control(binding.control);
        connect(widget, changeSignal(widget), this, SLOT(slotValueChanged()));
    }
}

void MainWindow::slotDisconnectElements()
{
    for (const ControlBinding &binding : kControlBindings) {
        QWidget *widget = control(binding.control);
        disconnect(widget, changeSignal(widget), this, SLOT(slotValueChanged()));
    }
}

void MainWindow::slotValueChanged()
{
    QObject *changed = sender();
    if (!changed)
        return;

    // Every edit restarts the quiet period after which the whole preset goes to the controller.
    presetInterface->restartSendDelay();

    for (const ControlBinding &binding : kControlBindings) {
        if (changed->objectName() != QLatin1String(binding.control))
            continue;
        if (binding.conversion == Conversion::Text) {
            emit signalStoreValue(binding.key, qobject_cast<QComboBox *>(changed)->currentText());
            return;
        }
        const int value = changed->property("value").toInt();
        switch (binding.conversion) {
        case Conversion::Channel:
            emit signalStoreValue(binding.key, value - 1);
            break;
        case Conversion::BendRange:
            emit signalStoreValue(binding.key, BendRange::minimumFor(value));
            emit signalStoreValue(binding.maxKey, BendRange::maximumFor(value));
            break;
        default:
            emit signalStoreValue(binding.key, value);
        }
        return;
    }
}

// Shows a preset in the controls without storing anything back: the controls are disconnected
// meanwhile, and each value is clamped into its control's range.
void MainWindow::slotRecallJson(QVariantMap preset)
{
    slotDisconnectElements();
    for (const ControlBinding &binding : kControlBindings) {
        const QVariant stored = preset.value(binding.key);
        switch (binding.conversion) {
        case Conversion::Text:
            setControl(binding.control, stored.toString());
            break;
        case Conversion::Channel:
            setControl(binding.control, stored.toInt() + 1);
            break;
        case Conversion::BendRange:
            setControl(binding.control, BendRange::semitonesFor(stored.toInt()));
            break;
        case Conversion::Number:
            setControl(binding.control, stored.toInt());
        }
    }
    slotConnectElements();
}

// A number goes through the control's setValue, a text through the combo box's setCurrentText.
void MainWindow::setControl(const char *name, const QVariant &value)
{
    QWidget *widget = control(name);
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->setCurrentText(value.toString());
    else
        widget->setProperty("value", value.toInt());
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (QWidget *widget : findChildren<QWidget *>()) {
            if (widget->hasFocus())
                widget->clearFocus();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Each revert is one step of the history, whatever the edits just before it. It changes many
// settings at once: they are saved at once, too.
void MainWindow::slotRevertPreset()
{
    presetHistory->recordAsOneStep([this] {
        for (const ControlValue &value : kPresetDefaults)
            setControl(value.control, value.number);
    });
    presetInterface->slotWriteJson();
}

void MainWindow::slotRevertSensitivities()
{
    presetHistory->recordAsOneStep([this] {
        for (const ControlValue &value : kSensitivityDefaults)
            setControl(value.control, value.number);
    });
    presetInterface->slotWriteJson();
}

void MainWindow::slotRevertPreferences()
{
    presetHistory->recordAsOneStep([this] {
        for (const ControlValue &value : kPreferenceDefaults)
            setControl(value.control, value.text ? QVariant(value.text) : QVariant(value.number));
    });
    presetInterface->slotWriteJson();
}

// Sends the stored preset at once; a delayed send still pending follows as usual.
void MainWindow::slotSendPreset()
{
    sysexEncode->slotSysExEncodePreset(presetInterface->preset());
}

void MainWindow::slotInitMenuBar()
{
    appMenuBar = new QMenuBar(nullptr);

    // Menus are children of the bar, which deletes them with itself.
    QMenu *editMenu = addMenu("Edit", "EditMenu");
    connect(addAction(editMenu, "Revert to Factory Defaults", "revertPreset"), &QAction::triggered, this,
            &MainWindow::slotRevertPreset);
    connect(addAction(editMenu, "Revert Sensitivities to Default", "revertSensitivities"), &QAction::triggered, this,
            &MainWindow::slotRevertSensitivities);
    connect(addAction(editMenu, "Revert Preferences to Default", "revertPreferences"), &QAction::triggered, this,
            &MainWindow::slotRevertPreferences);

    QMenu *hardwareMenu = addMenu("Hardware", "HardwareMenu");
    loadFirmwareAction = addAction(hardwareMenu, "Load/Reload Firmware...");
    loadFirmwareAction->setEnabled(false);
    // The headline is chosen by the sender, so it is set from the action's own connection.
    connect(loadFirmwareAction, &QAction::triggered, this, &MainWindow::slotSetFwUpdateMessage);
    connect(loadFirmwareAction, &QAction::triggered, this, [this] { dialogs->open(fwoodHost); });
    updateAction = addAction(hardwareMenu, "Update N-Plank");
    updateAction->setEnabled(false);
    connect(updateAction, &QAction::triggered, this, &MainWindow::slotSendPreset);
    hardwareMenu->addSeparator();
    connect(addAction(hardwareMenu, "MIDI Monitor...", "openMidiMonitor"), &QAction::triggered, this,
            [this] { midiMonitor()->open(); });

    QMenu *helpMenu = addMenu("Help", "HelpMenu");
    connect(addAction(helpMenu, "About N-Plank Editor"), &QAction::triggered, this, [this] {
        for (QWidget *other : {fwoodHost, fwUpdateCompleteHost, settingsHost})
            dialogs->close(other);
        dialogs->open(aboutHost);
    });
    connect(aboutUi->ok, &QAbstractButton::clicked, this, [this] { dialogs->close(aboutHost); });

    // "Close Dialog" follows the sender of these connections, so they come after the dialog's.
    QAction *preferences = addAction(helpMenu, "Preferences...", "Preferences");
    connect(preferences, &QAction::triggered, this, [this] {
        for (QWidget *other : {fwoodHost, fwUpdateCompleteHost, aboutHost})
            dialogs->close(other);
        dialogs->open(settingsHost);
    });
    connect(preferences, &QAction::triggered, this, &MainWindow::slotCloseActionVisibility);
    connect(settingsUi->close, &QAbstractButton::clicked, this, [this] { dialogs->close(settingsHost); });
    connect(settingsUi->close, &QAbstractButton::clicked, this, &MainWindow::slotCloseActionVisibility);

    closeDialogAction = addAction(helpMenu, "Close Dialog", "CloseDialog");
    closeDialogAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_W));
    connect(closeDialogAction, &QAction::triggered, this, [this] { dialogs->close(settingsHost); });
    connect(closeDialogAction, &QAction::triggered, this, &MainWindow::slotCloseActionVisibility);
    closeDialogAction->setVisible(false);

    connect(addAction(helpMenu, "Documentation..."), &QAction::triggered, this, &MainWindow::slotOpenDoc);
    helpMenu->addSeparator();

    toolTipsAction = addAction(helpMenu, QString());
    if (userSettings->contains(kToolTipsKey)) {
        applyToolTipSetting(userSettings->value(kToolTipsKey).toBool());
    } else {
        userSettings->setValue(kToolTipsKey, true);
        applyToolTipSetting(true);
    }
    connect(toolTipsAction, &QAction::triggered, this, &MainWindow::slotEnableDisableToolTips);

    attachMenuBar();
    appMenuBar->show();
}

MidiMonitor *MainWindow::midiMonitor()
{
    if (!monitor) {
        monitor = new MidiMonitor(sysexManager, presetInterface, this);
        // Its tool tips follow the musician's switch, as the panel's do.
        filterWidgets(monitor->findChildren<QWidget *>() << monitor, &toolTipFilter);
    }
    return monitor;
}

AllSettingsWindow *MainWindow::allSettings()
{
    if (!allSettingsWindow) {
        allSettingsWindow = new AllSettingsWindow(
            presetInterface, [this](const std::function<void()> &change) { presetHistory->recordAsOneStep(change); },
            this);
        connect(allSettingsWindow, &AllSettingsWindow::presetEdited, this,
                [this] { slotRecallJson(presetInterface->preset()); });
        // Undo and redo reach the preset from there too.
        allSettingsWindow->addActions({undoAction, redoAction});
        filterWidgets(allSettingsWindow->findChildren<QWidget *>() << allSettingsWindow, &toolTipFilter);
        connect(allSettingsWindow, &AllSettingsWindow::widgetsMade, this,
                [this](QWidget *under) { filterWidgets(under->findChildren<QWidget *>() << under, &toolTipFilter); });
    }
    return allSettingsWindow;
}

QMenu *MainWindow::addMenu(const QString &title, const char *objectName)
{
    QMenu *menu = new QMenu(title, appMenuBar);
    menu->setObjectName(objectName);
    appMenuBar->addMenu(menu);
    return menu;
}

QAction *MainWindow::addAction(QMenu *menu, const QString &text, const char *objectName)
{
    QAction *action = new QAction(text, menu);
    if (objectName)
        action->setObjectName(objectName);
    menu->addAction(action);
    return action;
}

// Where the platform has no application-wide menu bar, the bar goes into the window above the
// panel: the window grows by its height, and the dialogs and the overlay move onto the panel
// so that they keep their places on it.
void MainWindow::attachMenuBar()
{
#ifndef Q_OS_MACOS
    setMenuBar(appMenuBar);
    // A desktop with a global menu takes the bar out of the window.
    const int barHeight = appMenuBar->isNativeMenuBar() ? 0 : appMenuBar->sizeHint().height();
    const QSize withBar(panelSize.width(), panelSize.height() + barHeight);
    setGeometry(QRect(geometry().topLeft(), withBar));
    setFixedSize(withBar);
#endif
}

// Quit takes the window's own close path, so the preset is written as on any close. The action
// sits on the window as well as in the File menu, so that its shortcut works wherever the
// platform puts the menu.
void MainWindow::addQuitAction()
{
    quitAction = new QAction("Quit", this);
    quitAction->setMenuRole(QAction::QuitRole);
    // Ctrl+Q on Linux desktops; a platform that names no quit key gets Ctrl+Q as well.
    const QList<QKeySequence> standard = QKeySequence::keyBindings(QKeySequence::Quit);
    quitAction->setShortcuts(standard.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL + Qt::Key_Q)} : standard);
    connect(quitAction, &QAction::triggered, this, &QWidget::close);
    QWidget::addAction(quitAction);
}

// Set up once the preset is read: that is where the history starts. The File menu goes before
// Edit, undo and redo at the top of Edit.
void MainWindow::setUpPresetCommands()
{
    presetHistory = new PresetHistory(presetInterface, this);
    connect(presetHistory, &PresetHistory::presetRestored, this, &MainWindow::slotRecallJson);
    connect(presetHistory, &PresetHistory::availabilityChanged, this, &MainWindow::updateActionStates);

    QMenu *editMenu = appMenuBar->findChild<QMenu *>("EditMenu");
    QAction *firstEdit = editMenu->actions().first();
    undoAction = new QAction("Undo", editMenu);
    undoAction->setObjectName("undo");
    undoAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Z));
    connect(undoAction, &QAction::triggered, presetHistory, &PresetHistory::undo);
    redoAction = new QAction("Redo", editMenu);
    redoAction->setObjectName("redo");
    redoAction->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z));
    connect(redoAction, &QAction::triggered, presetHistory, &PresetHistory::redo);
    editMenu->insertActions(firstEdit, {undoAction, redoAction});
    editMenu->insertSeparator(firstEdit);
    allSettingsAction = new QAction("All Settings...", editMenu);
    allSettingsAction->setObjectName("openAllSettings");
    allSettingsAction->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_A));
    connect(allSettingsAction, &QAction::triggered, this, [this] { allSettings()->open(); });
    editMenu->insertAction(firstEdit, allSettingsAction);
    editMenu->insertSeparator(firstEdit);

    presetFiles = new PresetFileCommands(presetInterface, presetHistory, notices, userSettings, this);
    connect(presetFiles, &PresetFileCommands::presetReplaced, this, &MainWindow::slotRecallJson);
    QMenu *fileMenu = new QMenu("File", appMenuBar);
    fileMenu->setObjectName("FileMenu");
    appMenuBar->insertMenu(editMenu->menuAction(), fileMenu);
    presetFiles->addTo(fileMenu);
    fileMenu->addSeparator();
    fileMenu->addAction(quitAction);
    // Made after the window's other widgets were filtered.
    filterWidgets(fileMenu->findChildren<QWidget *>() << fileMenu, &toolTipFilter);
    updateActionStates();
}

// Qt takes a widget for already in place when it follows the one before it round the end of the
// window's focus chain, as the sliders would after the fields: so this runs once the dialogs'
// buttons have closed that chain.
void MainWindow::orderPanelTabs()
{
    for (size_t i = 1; i < std::size(kPanelTabOrder); ++i)
        setTabOrder(control(kPanelTabOrder[i - 1]), control(kPanelTabOrder[i]));
}

// The captions and the indicator are images: screen readers take their words from here.
void MainWindow::describeForScreenReaders()
{
    AccessibleNames::describe(this);
    AccessibleNames::showConnection(ui->label, controllerConnected);
}

// The action's text says what choosing it will do.
void MainWindow::applyToolTipSetting(bool show)
{
    toolTipsAction->setText(show ? "Hide Tool Tips" : "Show Tool Tips");
    toolTipFilter.showToolTips = show;
}

void MainWindow::slotEnableDisableToolTips()
{
    const bool show = !userSettings->value(kToolTipsKey).toBool();
    userSettings->setValue(kToolTipsKey, show);
    applyToolTipSetting(show);
}

// "Close Dialog" (and its shortcut) is there only while the settings dialog is open.
void MainWindow::slotCloseActionVisibility()
{
    if (QObject *from = sender())
        closeDialogAction->setVisible(from->objectName() == QLatin1String("Preferences"));
}

void MainWindow::slotConnected(bool connected)
{
    ui->label->setStyleSheet(QString(kIndicatorStyle).arg(connected ? "on" : "off", "grey"));
    controllerConnected = connected;
    updateActionStates();
    AccessibleNames::showConnection(ui->label, connected);
}

// The hardware commands need the controller; while a dialog is open, no command may change what
// is behind it: only the preferences' own revert works, and only on the settings dialog. Quit
// waits, as behind a modal dialog. While the controller is being updated, preferences cannot be
// edited: a change would be sent to it mid-update.
void MainWindow::updateActionStates()
{
    QWidget *dialog = dialogs->topmost();
    loadFirmwareAction->setEnabled(controllerConnected && !dialog);
    updateAction->setEnabled(controllerConnected && !dialog);
    for (const char *revert : {"revertPreset", "revertSensitivities"})
        appMenuBar->findChild<QAction *>(revert)->setEnabled(!dialog);
    appMenuBar->findChild<QAction *>("revertPreferences")->setEnabled(!dialog || dialog == settingsHost);
    appMenuBar->findChild<QAction *>("Preferences")->setEnabled(!dialogs->isOpen(fwProgressHost));
    quitAction->setEnabled(!dialog);
    // A notice can open while the window is being built, before the preset's commands are made;
    // they take their states once they are.
    if (!presetHistory)
        return;
    undoAction->setEnabled(presetHistory->canUndo() && !dialog);
    redoAction->setEnabled(presetHistory->canRedo() && !dialog);
    presetFiles->setEnabled(!dialog);
}

void MainWindow::slotSetFwUpdateMessage()
{
    QObject *from = sender();
    if (!from)
        return;
    if (from->objectName() != QLatin1String("SysexManager"))
        fwoodUi->oodLabel->setText("Load the latest firmware.");
    else if (sysexManager->isControllerInBootloader())
        fwoodUi->oodLabel->setText("Your N-Plank waits for firmware.");
    else
        fwoodUi->oodLabel->setText("Your firmware is out of date.");
}

void MainWindow::slotOpenDoc()
{
    QDesktopServices::openUrl(QUrl(kManualUrl, QUrl::TolerantMode));
}

// The progress dialog names the step at work; while the firmware goes out, its bar shows the share
// handed to the port, otherwise it is a busy indicator.
void MainWindow::showUpdateStage(FirmwareUpdate::Stage stage)
{
    if (stage == FirmwareUpdate::Stage::Idle)
        return;
    fwProgressUi->found->setText(FirmwareNotices::stageText(stage));
    const bool sending = stage == FirmwareUpdate::Stage::SendingFirmware;
    fwProgressUi->progressBar->setRange(0, sending ? 100 : 0);
    fwProgressUi->progressBar->setValue(0);
    dialogs->open(fwProgressHost);
}

void MainWindow::showUpdateProgress(int percent)
{
    fwProgressUi->found->setText(FirmwareNotices::stageText(FirmwareUpdate::Stage::SendingFirmware, percent));
    fwProgressUi->progressBar->setValue(percent);
}

// The update has ended without the new firmware: the progress dialog gives way to what happened
// and what to do next, and the editor is back to normal.
void MainWindow::tellUpdateFailed(FirmwareUpdate::Failure failure)
{
    dialogs->close(fwProgressHost);
    notices->show(FirmwareNotices::failed(failure));
}

void MainWindow::tellFirmwareFileUnusable(const QString &path, FirmwareFile::Problem problem)
{
    dialogs->close(fwProgressHost);
    dialogs->close(fwoodHost);
    notices->show(FirmwareNotices::fileUnusable(path, problem));
}

void MainWindow::connectFirmwareUpdate()
{
    connect(sysexManager, &SysexManager::signalFWUpdateStage, this, &MainWindow::showUpdateStage);
    connect(sysexManager, &SysexManager::signalFWUpdateProgress, this, &MainWindow::showUpdateProgress);
    connect(sysexManager, &SysexManager::signalFWUpdateFailed, this, &MainWindow::tellUpdateFailed);
    connect(sysexManager, &SysexManager::signalFirmwareFileUnusable, this, &MainWindow::tellFirmwareFileUnusable);
    connect(fwoodUi->cancel, &QAbstractButton::clicked, sysexManager, &SysexManager::slotDeclineUpdate);
}

// Wired after the dialogs, so that the update-complete dialog is told what became of the
// settings once the sync has sent them back.
void MainWindow::setUpControllerSync()
{
    controllerSync = new ControllerSync(presetInterface, sysexManager, userSettings, this);
    connect(controllerSync, &ControllerSync::statusChanged, this, &MainWindow::showControllerState);
    connect(controllerSync, &ControllerSync::sendFailed, this, &MainWindow::tellSendFailed);
    connect(sysexManager, &SysexManager::signalFWUpdateComplete, this, &MainWindow::tellSettingsRestored);
    connect(sysexManager, &SysexManager::signalServiceChanged, this, &MainWindow::showControllerState);
    // The indicator's tip reports rather than explains: it shows while tips are off, too.
    ui->label->removeEventFilter(&toolTipFilter);
    showControllerState();
}

// At a glance, the title's modified marker; on demand, the indicator's tool tip, one part a
// line (plain text: a line is never wrapped), first of all a missing MIDI service.
void MainWindow::showControllerState()
{
    setWindowModified(controllerSync->isPending());
    QStringList parts = controllerSync->statusLines();
    if (!sysexManager->isServiceAvailable())
        parts.prepend(MidiManager::noServiceMessage);
    ui->label->setToolTip(parts.join('\n'));
}

void MainWindow::tellSendFailed()
{
    NoticeDialog::Notice notice;
    notice.headline = ControllerSync::failureHeadline;
    notice.message = ControllerSync::failureMessage;
    notices->show(notice);
}

// The dialog's second sentence is the form's own when the settings went back to the controller.
void MainWindow::tellSettingsRestored()
{
    fwUpdateCompleteUi->retranslateUi(fwUpdateCompleteHost);
    if (controllerSync->isPending())
        fwUpdateCompleteUi->updateComplete_2->setText(ControllerSync::settingsNotRestored);
}

void MainWindow::slotConnectInterfaces()
{
    connect(sysexManager, &SysexManager::signalConnected, this, &MainWindow::slotConnected);
    connect(this, &MainWindow::signalStoreValue, presetInterface, &PresetInterface::slotStoreJson);
    connect(presetInterface, &PresetInterface::signalSendEncodedJson, sysexEncode, &SysExEncode::slotSysExEncodePreset);
    // Direct: the encoded bytes are valid only while the signal is being emitted.
    connect(sysexEncode, &SysExEncode::signalEncodedPreset, sysexManager, &SysexManager::slotSendSysex, Qt::DirectConnection);
    connect(sysexManager, &SysexManager::signalFWVersionNum, fwoodUi->found, &QLabel::setText);
    connect(sysexManager, &SysexManager::signalFWVersionNum, aboutUi->found, &QLabel::setText);
    // The headline follows the sender, so it is set from the device link's own connection.
    connect(sysexManager, &SysexManager::signalOpenFwDialog, this, &MainWindow::slotSetFwUpdateMessage);
    connect(sysexManager, &SysexManager::signalOpenFwDialog, this, [this] {
        dialogs->close(aboutHost);
        dialogs->close(settingsHost);
        dialogs->open(fwoodHost);
    });
    connect(fwoodUi->cancel, &QAbstractButton::clicked, this, [this] {
        dialogs->close(fwoodHost);
        dialogs->close(fwProgressHost);
    });
    connect(fwoodUi->update, &QAbstractButton::clicked, this, [this] {
        dialogs->close(fwoodHost);
        dialogs->open(fwProgressHost);
        sysexManager->slotSendBootloader();
    });
    connect(sysexManager, &SysexManager::signalFWUpdateComplete, this, [this] {
        dialogs->close(fwProgressHost);
        dialogs->open(fwUpdateCompleteHost);
    });
    connect(fwUpdateCompleteUi->ok, &QAbstractButton::clicked, this, [this] { dialogs->close(fwUpdateCompleteHost); });
    connectFirmwareUpdate();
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
    if (!presetSaving->allowsClose()) {
        event->ignore();
        return;
    }
    qDebug() << "closing...";
    QMainWindow::closeEvent(event);
}
