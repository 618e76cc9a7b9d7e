// Opens the editor window with one of its dialogs shown over the dimmed panel, or with the
// keyboard focus on one of its widgets, so that tools/screenshot.sh can take a picture of it:
//
//     showdialog NAME                  (without a name: the list of names)
//     showdialog focus <object name>
//     showdialog typed                 (a number typed above its field's range, and the hint)
//     showdialog menu <menu object name>      (FileMenu, EditMenu, ...; use screenshot.sh --desktop)
//
// or in one of the controller's states, with the connection indicator's tool tip open:
//
//     showdialog pending|in-sync|send-failed
//
// pending: an edit with no N-Plank attached. in-sync and send-failed need a simulated N-Plank
// with firmware 1.0.0 (tools/screenshot.sh --simulated): an edit once it has answered, then the
// delayed send taken by it, or a send to its port closed behind the link's back. The window shows
// once the state is reached.
//
// monitor [keys]: the MIDI monitor window beside the editor's; with a simulated N-Plank
// (tools/screenshot.sh --desktop --simulated) it lists its identity reply, then what playing
// it sends; with keys, its Keys view shows keys held with pressure and tilt, and the bend pad.
//
// allsettings [BLOCK]: the All Settings window beside the editor's, at a block (global,
// keyboard-streams, keys, bend-pad, cv-inputs, cv-outputs, gate-and-pitch), after a few edits:
// some differ from the factory preset, one lies outside what the controller takes. Use
// tools/screenshot.sh --desktop to take in both windows.
//
// Settings and resource files go to a temporary folder: the user's own are never touched.

#include "allsettings/AllSettingsWindow.h"
#include "device/ControllerSync.h"
#include "device/FirmwareFile.h"
#include "device/FirmwareUpdate.h"
#include "device/SysexManager.h"
#include "dialogs/DialogHosts.h"
#include "dialogs/FirmwareDialogs.h"
#include "dialogs/NoticeDialog.h"
#include "dialogs/NoticeWindow.h"
#include "dialogs/PresetNotices.h"
#include "dialogs/SettingsDialog.h"
#include "monitor/MidiMonitor.h"
#include "ports/UsbMidiBuffer.h"
#include "preset/KeptCopy.h"
#include "preset/PresetInterface.h"
#include "preset/ResourceFolder.h"
#include "ui_fwoodDialogForm.h"
#include "ui_midiMonitorForm.h"
#include "ui_settingsDialogForm.h"
#include "ui_MainWindow.h"
#include "window/EditorMenus.h"
#include "window/InterfaceFont.h"
#include "window/MainWindow.h"
#include "window/PanelBinding.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

void writePresetFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

}

int main(int argc, char *argv[])
{
    InterfaceFont::prepare();
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    QTemporaryDir home;
    ResourceFolder::setOverride(home.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());

    MainWindow window;
    SysexManager *manager = window.sysexManager();
    const QString firmwarePath = FirmwareFile::pathOf(FirmwareFile::firmwareName);
    using Stage = FirmwareUpdate::Stage;
    using Failure = FirmwareUpdate::Failure;
    const auto showStage = [&](Stage stage) { emit manager->signalFWUpdateStage(stage); };
    const auto answerFromBootloader = [&](unsigned char major, unsigned char minor, unsigned char patch) {
        const unsigned char reply[] = {0xF0, 0x7E, 0x7F, 0x06, 0x02, 0x00, 0x01, 0x5F, 0x1A, 0x01,
                                       0x00, 0x00, 0x00, 0x00, 0x00, major, minor, patch, 0xF7};
        manager->slotReceiveMidiInput("N-Plank", MidiMessage(reply, sizeof reply));
    };
    const auto showRoute = [&](const DeliveryRoute &route) {
        showStage(Stage::SendingFirmware);
        emit manager->signalFWUpdateRoute(route);
        emit manager->signalFWUpdateProgress(42);
    };
    // What the device link would report for an older controller.
    window.firmwareDialogs()->fwoodUi()->found->setText("0.9.0");
    const QMap<QString, std::function<void()>> dialogs{
        {"about", [&] { window.dialogs()->open(window.firmwareDialogs()->aboutHost()); }},
        {"fwood", [&] { window.dialogs()->open(window.firmwareDialogs()->fwoodHost()); }},
        {"progress", [&] { window.dialogs()->open(window.firmwareDialogs()->fwProgressHost()); }},
        {"complete", [&] { window.dialogs()->open(window.firmwareDialogs()->fwUpdateCompleteHost()); }},
        {"settings", [&] { window.dialogs()->open(window.settingsDialog()->host()); }},
        {"missing", [&] { emit manager->signalFirmwareFileUnusable(firmwarePath, FirmwareFile::Problem::Missing); }},
        {"unusable", [&] { emit manager->signalFirmwareFileUnusable(firmwarePath, FirmwareFile::Problem::NotSysEx); }},
        // The out-of-date dialog for a controller that answers from its bootloader.
        {"fwood-bootloader", [&] { answerFromBootloader(0, 9, 0); }},
        // The same for one that reports the current version: an update cut short after the
        // firmware arrived.
        {"fwood-bootloader-current", [&] { answerFromBootloader(1, 0, 0); }},
        {"progress-bootloader", [&] { showStage(Stage::EnteringBootloader); }},
        {"progress-sending",
         [&] {
             showStage(Stage::SendingFirmware);
             emit manager->signalFWUpdateProgress(42);
         }},
        {"progress-newfirmware", [&] { showStage(Stage::RestartingWithNewFirmware); }},
        // The firmware on its way, and the way it goes: through the N-Plank's MIDI device, or
        // paced through the sequencer because another program holds that device.
        {"progress-rawmidi", [&] { showRoute({DeliveryRoute::Path::RawMidi, 0, DeliveryRoute::Refusal::None, 0, "hw:2,0,0"}); }},
        {"progress-paced",
         [&] {
             showRoute({DeliveryRoute::Path::Sequencer, UsbMidiBuffer::safeBytesPerMs, DeliveryRoute::Refusal::InUse, 0,
                        "hw:2,0,0"});
         }},
        // The N-Plank talked to has left while another stays attached.
        {"controller-gone",
         [&] {
             emit manager->signalControllerGone({"N-Plank MIDI 1", "N-Plank", 24}, {{"N-Plank MIDI 1", "N-Plank", 28}});
         }},
        {"failed-bootloader", [&] { emit manager->signalFWUpdateFailed(Failure::BootloaderNotReached); }},
        {"failed-disconnected", [&] { emit manager->signalFWUpdateFailed(Failure::Disconnected); }},
        {"failed-stalled", [&] { emit manager->signalFWUpdateFailed(Failure::DeliveryStalled); }},
        {"failed-newfirmware", [&] { emit manager->signalFWUpdateFailed(Failure::NewFirmwareNotStarted); }},
        {"monitor",
         [&] {
             // Both windows on the picture's screen.
             window.move(20, 35);
             MidiMonitor *monitor = window.midiMonitor();
             const bool keys = app.arguments().value(2) == "keys";
             if (keys)
                 monitor->ui->showKeys->click();
             monitor->open();
             QObject::connect(manager, &SysexManager::signalFWVersionNum, &window, [monitor, keys] {
                 const QStringList list{
                     "90 3C 64", "D0 2A", "D0 57", "B0 01 40", "E0 00 60", "E0 00 20", "80 3C 40",
                     "95 43 7F", "A5 43 33", "B5 4A 0C", "E5 7F 7F", "C5 05", "85 43 00",
                 };
                 // The factory preset's keys: the bend pad pressed and bent, then four keys held
                 // with pressure (poly pressure, or a key's own controller number), two of them
                 // tilted, and controllers the preset gives no key.
                 const QStringList played{
                     "90 7F 5A", "B0 6E 46", "B0 6F 5C", "E0 00 50", "D0 30",
                     "90 3C 64", "A0 3C 57", "B0 3D 1E", "90 40 46", "B0 44 36",
                     "90 49 32", "A0 49 5F", "90 43 6E", "B0 4A 6E", "B0 4B 64",
                     "B0 07 64", "B0 0B 7F", "B0 0A 40",
                 };
                 for (const QString &hex : keys ? played : list) {
                     const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
                     monitor->showMessage(MidiMessage(bytes.constData(), bytes.size()));
                 }
             });
         }},
        {"allsettings",
         [&] {
             window.move(20, 35);
             const QVariantMap edits{
                 {"Keyboard_Velocity_Curve", "Sine"},      {"Keyboard_Pitch_Bend_Source", "Tilt"},
                 {"Controller_Key_4_Note_Number", 63},     {"Controller_Key_4_Channel", 2},
                 {"Globals_Gain", 120},                    {"Keyboard_Global_Mode", "Legato"},
                 {"CV_Out_CV_1_MIDI_Input_Type", "CC#074"}, {"CV_Out_CV_1_Gain", 4000},
                 {"Keyboard_Velocity_Max", 300},           {"Preset_Name", "Live set"},
             };
             for (auto it = edits.cbegin(); it != edits.cend(); ++it)
                 window.presetInterface()->slotStoreJson(it.key(), it.value());
             window.panel()->slotRecallJson(window.presetInterface()->preset());
             AllSettingsWindow *settings = window.allSettings();
             settings->open();
             const QString wanted = app.arguments().value(2, "global");
             for (int block = 0; block < PresetSchema::blockCount; ++block) {
                 const QString title = PresetSchema::blockTitle(PresetSchema::Block(block)).toLower().replace(' ', '-');
                 if (title == wanted)
                     settings->showBlock(PresetSchema::Block(block));
             }
             if (wanted == "keys")
                 settings->showKey(4);
         }},
        // A notice with long texts and the most buttons one can have.
        {"notice",
         [&] {
             window.notices()->show({"A notice in the editor's look",
                                     "Its message wraps within the dialog, and a path such as " + home.path() +
                                         "/Resources/presets/nplank.json can be selected and copied.",
                                     {"Try Again", "Save As...", "Quit"}, 0, -1, {}});
         }},
        // A menu of the bar pulled down, after an edit, so that Undo is there to choose.
        {"menu",
         [&] {
             window.form()->midi_channel->setValue(7);
             if (auto *menu = window.menus()->menuBar()->findChild<QMenu *>(app.arguments().value(2)))
                 QTimer::singleShot(300, &window, [bar = window.menus()->menuBar(), menu] {
                     bar->setActiveAction(menu->menuAction());
                 });
         }},
        // Hardware > Controller pulled down, listing the N-Planks attached (tools/screenshot.sh
        // --desktop --simulated, with NPLANK_SIM_OTHER=N-Plank for a second one).
        {"controller-menu",
         [&] {
             QTimer::singleShot(1000, &window, [&window] {
                 QMenuBar *bar = window.menus()->menuBar();
                 QMenu *hardware = bar->findChild<QMenu *>("HardwareMenu");
                 bar->setActiveAction(hardware->menuAction());
                 QTimer::singleShot(300, &window, [&window, hardware] {
                     QMenu *controller = window.menus()->controllerMenu();
                     hardware->setActiveAction(controller->menuAction());
                     controller->popup(hardware->mapToGlobal(hardware->actionGeometry(controller->menuAction()).topRight()));
                 });
             });
         }},
        // A damaged preset file found, as at start-up: set aside, factory settings loaded.
        {"preset-set-aside",
         [&] {
             const QString path = window.presetInterface()->filePath();
             QDir().mkpath(QFileInfo(path).path());
             writePresetFile(path, "{\"Preset\": {\"Globals_Gain\": 1");
             window.presetInterface()->slotReadJson();
         }},
        // The preset folder does not exist in the temporary folder: closing cannot save.
        {"save-failed", [&] { window.close(); }},
        // The same, while the editor runs: an edit's save fails.
        {"save-failed-running",
         [&] {
             window.form()->midi_channel->setValue(7);
             window.presetInterface()->slotWriteJson();
         }},
        // Another program rewrote the preset file after the editor saved it; the next save asks.
        {"changed-elsewhere",
         [&] {
             PresetInterface *store = window.presetInterface();
             QDir().mkpath(QFileInfo(store->filePath()).path());
             store->slotWriteJson();
             writePresetFile(store->filePath(), "{\"Preset\": {\"Globals_Gain\": 80}}");
             window.form()->midi_channel->setValue(7);
             store->slotWriteJson();
         }},
        // A file edited by hand with values its keys cannot hold, read as at start-up.
        {"brought-into-range",
         [&] {
             const QString path = window.presetInterface()->filePath();
             QDir().mkpath(QFileInfo(path).path());
             writePresetFile(path, "{\"Preset\": {\"Keyboard_Global_USB_1_Channel\": 16, "
                                   "\"Keyboard_CC_00_Control_Number\": 200, \"Globals_Gain\": 63.6}}");
             window.presetInterface()->slotReadJson();
         }},
        // A rewrite in place cut short left the file empty, its last good content kept.
        {"good-copy",
         [&] {
             const QString path = window.presetInterface()->filePath();
             QDir().mkpath(QFileInfo(path).path());
             KeptCopy::keepLastGood(path, "{\"Preset\": {\"Globals_Gain\": 80}}");
             writePresetFile(path, QByteArray());
             window.presetInterface()->slotReadJson();
         }},
        // The file last saved could not be used at start-up: told with both paths.
        {"location-changed",
         [&] {
             const QString moved = window.presetInterface()->filePath();
             window.notices()->show(PresetNotices::locationChanged(
                 home.path() + "/app/Resources/presets/nplank.json", moved, moved + ".older"));
         }},
        // A second start that cannot reach the editor holding the preset file: its own window.
        {"held",
         [&] {
             auto *held = new NoticeWindow(PresetNotices::heldByAnotherEditor(window.presetInterface()->filePath()));
             held->setAttribute(Qt::WA_DeleteOnClose);
             QTimer::singleShot(0, &window, [&window, held] {
                 window.hide();
                 held->show();
             });
         }},
        // Help > Documentation... where no web browser can be started (as under Xvfb).
        {"manual", [&] { window.menus()->slotOpenDoc(); }},
        // The high-contrast look, switched on in the settings dialog; "contrast settings" keeps
        // the dialog open.
        {"contrast",
         [&] {
             window.dialogs()->open(window.settingsDialog()->host());
             window.settingsDialog()->ui()->high_contrast->setChecked(true);
             if (app.arguments().value(2) != "settings")
                 window.settingsDialog()->close();
         }},
        // Pressure on CC 121 and tilt on CC 123, channel mode messages: a caution under each.
        {"caution",
         [&] {
             window.form()->pressure_cc->setValue(121);
             window.form()->tilt_cc->setValue(123);
         }},
        // 48 typed into the bend range and taken with Tab: the field's highest, and the line saying so.
        {"typed",
         [&] {
             // Once the window is active, so that the field takes the keys.
             QTimer::singleShot(300, &window, [field = window.form()->bend_range] {
                 field->setFocus();
                 field->findChild<QLineEdit *>()->setText("48");
                 QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                 QApplication::sendEvent(field, &tab);
             });
         }},
        {"focus",
         [&] {
             if (auto *widget = window.findChild<QWidget *>(app.arguments().value(2)))
                 widget->setFocus(Qt::TabFocusReason);
         }},
    };
    // Each is given what to do once its state is reached.
    const auto onceReady = [&](std::function<void()> then) {
        QObject::connect(window.sysexManager(), &SysexManager::signalControllerReady, &window, then,
                         Qt::QueuedConnection);
    };
    const QMap<QString, std::function<void(std::function<void()>)>> states{
        {"pending",
         [&](std::function<void()> reached) {
             window.form()->midi_channel->setValue(7);
             reached();
         }},
        {"in-sync",
         [&](std::function<void()> reached) {
             onceReady([&window] { window.form()->midi_channel->setValue(7); });
             ControllerSync *sync = window.controllerSync();
             QObject::connect(sync, &ControllerSync::statusChanged, &window, [&window, sync, reached] {
                 if (window.form()->midi_channel->value() == 7 && !sync->isPending())
                     reached();
             });
         }},
        {"send-failed",
         [&](std::function<void()> reached) {
             onceReady([&window, reached] {
                 window.form()->velocity_sensitivity->setValue(140);
                 window.sysexManager()->slotClosePorts();
                 window.menus()->updateAction()->trigger();
                 reached();
             });
         }},
    };

    const QString name = app.arguments().value(1);
    if (const auto open = dialogs.value(name)) {
        // Active, as the user sees it: the focused widget shows its focus.
        window.show();
        window.activateWindow();
        open();
    } else if (const auto reach = states.value(name)) {
        bool shown = false;
        reach([&window, &shown] {
            if (std::exchange(shown, true))
                return;
            window.show();
            // Once the window is in place; open until the picture has been taken.
            QTimer::singleShot(500, &window, [&window] {
                QWidget *indicator = window.form()->label;
                QToolTip::showText(indicator->mapToGlobal(QPoint(0, 0)), indicator->toolTip(), indicator, QRect(), 600000);
            });
        });
    } else {
        std::fprintf(stderr, "usage: showdialog %s|%s\n", qPrintable(QStringList(dialogs.keys()).join('|')),
                     qPrintable(QStringList(states.keys()).join('|')));
        return 2;
    }
    return app.exec();
}
