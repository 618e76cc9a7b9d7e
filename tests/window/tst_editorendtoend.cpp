// The whole editor as a musician uses it: the real window, offscreen, with its MIDI on the virtual
// sequencer and a simulated N-Plank plugged in and out.

#include "device/SysexManager.h"
#include "dialogs/NoticeDialog.h"
#include "encodedPreset.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"
#include "preset/PresetInterface.h"
#include "preset/SysExEncode.h"
#include "editorFixture.h"
#include "simulatedController.h"
#include "testBytes.h"
#include "testFirmware.h"
#include "ui_aboutDialogForm.h"
#include "ui_fwoodDialogForm.h"
#include "ui_fwUpdateCompleteDialogForm.h"
#include "ui_MainWindow.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QAction>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

using Bytes = SimulatedController::Bytes;

// The MIDI universal identity request, addressed to every device. The editor sends it first on
// connection, so it is always the first message the controller receives.
const QByteArray kIdentityRequest = QByteArray::fromHex("F0 7E 7F 06 01 F7");

}

// Each test starts from the preset file that init writes in a fresh home, and cleanup tears down
// the editor and controller after it.
class TestEditorEndToEnd : public QObject, EditorFixture
{
    Q_OBJECT

private:
    // The "Preset" map inside the editor's JSON document: the values the editor holds, writes on
    // close and encodes into the message it sends.
    QVariantMap storedPreset() const { return window->presetInterface()->jsonMap.value("Preset").toMap(); }

    // Every host a dialog can appear in, the overlay included, so that a test can check that
    // nothing is left open on top of the form.
    QList<QWidget *> dialogLayer() const
    {
        FirmwareDialogs *firmware = window->firmwareDialogs();
        return {window->dialogs()->overlay(), firmware->aboutHost(),     firmware->fwoodHost(),
                firmware->fwUpdateCompleteHost(), firmware->fwProgressHost(), window->settingsDialog()->host(),
                window->notices()->host()};
    }

private slots:
    void init()
    {
        // The factory values with two of them changed. A test that shows these values in the form
        // proves the editor read this file rather than its built-in defaults.
        makeHome(true);
        QVariantMap preset = FactoryPreset::values();
        // Stored as 4 and shown as 5: the form's channel is the stored value plus one. Setting 9
        // later stores 8.
        preset["Keyboard_Global_USB_1_Channel"] = 4;
        preset["Keyboard_CC_00_Control_Number"] = 74;
        writePresetFile(preset);
    }

    // Runs after every test, including one that failed partway, so no window or simulated
    // controller carries over into the next test.
    void cleanup() { tearDown(); }

    // Follows one session through connection, a single edit, a burst of edits, and an update from
    // the menu.
    void editsReachTheControllerAsOnePresetMessage()
    {
        startEditor();
        QCOMPARE(window->form()->midi_channel->value(), 5);
        QCOMPARE(window->form()->pressure_cc->value(), 74);
        QVERIFY(!window->menus()->loadFirmwareAction()->isEnabled());
        QVERIFY(!window->menus()->updateAction()->isEnabled());

        connectController();
        QVERIFY(window->menus()->loadFirmwareAction()->isEnabled());
        QVERIFY(window->form()->label->styleSheet().contains("connected_indicator_on_grey"));
        // The controller is handed the identity request as soon as it is plugged in, before any
        // preset.
        QCOMPARE(toBytes(controller->received().at(0)), kIdentityRequest);
        // The current firmware opens no dialog, and nothing but the request went out.
        QVERIFY(!runUntil([this] { return controller->received().size() > 1 || window->dialogs()->topmost(); }, 100));
        for (QWidget *layer : dialogLayer())
            QVERIFY(!layer->isVisible());
        QCOMPARE(controller->received().size(), size_t(1));

        window->form()->midi_channel->setValue(9);
        QVERIFY(waitForPresets(1));
        const SimulatedController::Preset sent = controller->presets().at(0);
        QCOMPARE(sent.fault, std::string());
        // A whole preset goes out as one SysEx message of 561 bytes.
        QCOMPARE(sent.message.size(), size_t(561));
        QCOMPARE(storedPreset().value("Keyboard_Global_USB_1_Channel").toInt(), 8);
        // The bytes sent are exactly the encoding of what the editor now stores, so the form, the
        // stored map and the controller agree.
        QCOMPARE(toBytes(sent.message), presetMessage(storedPreset()));

        // A burst: two keystrokes into a field and a slider dragged through several values.
        window->form()->pressure_cc->setFocus();
        // Selecting all first makes the two keystrokes replace 74 with 12 instead of adding to it.
        window->form()->pressure_cc->selectAll();
        QTest::keyClicks(window->form()->pressure_cc, "12");
        // The slider goes through 120, 130, 140, 150 and 160, so 160 is the value that must
        // arrive.
        for (int value = 120; value <= 160; value += 10)
            window->form()->velocity_sensitivity->setValue(value);
        // All these changes are combined into the second preset message. receivesNoMorePresets
        // then shows that no third message follows them.
        QVERIFY(waitForPresets(2));
        QCOMPARE(storedPreset().value("Keyboard_CC_00_Control_Number").toInt(), 12);
        QCOMPARE(storedPreset().value("Keyboard_Velocity_Gain").toInt(), 160);
        QCOMPARE(toBytes(controller->presets().at(1).message), presetMessage(storedPreset()));
        QVERIFY(receivesNoMorePresets(2));

        // "Update N-Plank" sends at once, without waiting for the quiet period.
        window->menus()->updateAction()->trigger();
        QVERIFY(waitForPresets(3));
        // Sending from the menu also stops the pending quiet-period timer, so no further send is
        // left queued.
        QVERIFY(!window->presetInterface()->sendDelayRunning());
    }

    void unpluggedEditsAreKeptAndWrittenOnClose()
    {
        startEditor();
        connectController();

        // After the unplug, both firmware actions turn off and the indicator turns grey, while
        // edits are still taken.
        controller->unplug();
        QVERIFY(runUntil([this] { return !window->menus()->updateAction()->isEnabled(); }));
        QVERIFY(!window->menus()->loadFirmwareAction()->isEnabled());
        QVERIFY(window->form()->label->styleSheet().contains("connected_indicator_off_grey"));

        window->form()->tilt_cc->setValue(7);
        window->form()->bend_range->setValue(5);
        QCOMPARE(storedPreset().value("Keyboard_CC_01_Control_Number").toInt(), 7);
        QCOMPARE(storedPreset().value("Keyboard_Global_Key_Selection_Criteria").toInt(), 37);
        // Unplugged edits change only the stored map and send nothing.
        QVERIFY(controller->presets().empty());

        window->close();
        // The window is destroyed before it is started again, so the values below can only come
        // from the file written on close.
        window.reset();
        startEditor();
        QCOMPARE(window->form()->tilt_cc->value(), 7);
        QCOMPARE(window->form()->bend_range->value(), 5);
        // A value that was never edited survives the round trip through the file.
        QCOMPARE(window->form()->midi_channel->value(), 5);
    }

    // Nothing was edited, yet closing writes what the editor holds. What another program made of
    // the file meanwhile is not written over unasked: kept, it goes beside the file.
    void closingWritesThePresetFileEvenUnchanged()
    {
        startEditor();
        const QByteArray held = PresetFile::documentText(window->presetInterface()->jsonMap);
        // Another program replaces the file after the editor read it.
        home->writeResource("presets/nplank.json", "{}");
        window->close();
        // The close is refused: the window stays open and shows a notice while the other program's
        // file is left as it is.
        QVERIFY(window->isVisible());
        QVERIFY(window->notices()->current());
        QCOMPARE(window->notices()->current()->headline, QString("Another program changed the preset file"));
        QCOMPARE(readFile(presetPath()), QByteArray("{}"));
        // Watches the native window, so that the wait ends when the close completes after the
        // notice is answered.
        QSignalSpy closed(window->windowHandle(), &QWindow::visibleChanged);
        QVERIFY(WindowChecks::pressNoticeButton(window->notices(), "Keep Mine"));
        QVERIFY(closed.wait(kWaitMs));
        QVERIFY(!window->isVisible());
        QCOMPARE(readFile(presetPath()), held);
        // "Keep Mine" writes the editor's own text, and the other program's content is kept beside
        // the file with a ".theirs" suffix.
        QCOMPARE(readFile(presetPath() + ".theirs"), QByteArray("{}"));
    }

    void oldFirmwareIsUpdatedThroughTheBootloader_data()
    {
        QTest::addColumn<int>("restartDelayMs");
        // Covers a controller that comes back after a delay and one that comes back at once.
        QTest::newRow("controller back after 300 ms") << 300;
        QTest::newRow("controller back at once") << 0;
    }

    void oldFirmwareIsUpdatedThroughTheBootloader()
    {
        QFETCH(int, restartDelayMs);
        const Bytes firmware = TestFirmware::image(16 * 1024);
        home->writeResource("N-Plank_EnterBootloader.syx", toBytes(TestFirmware::enterBootloader()));
        home->writeResource("N-Plank.syx", toBytes(firmware));
        startEditor();

        // The controller reports version 0.9.5, which is older than the files' firmware, so the
        // out-of-date prompt appears by itself.
        SimulatedController::Options options = usbController({0, 9, 5});
        options.restartDelayMs = restartDelayMs;
        plugIn(options);
        FirmwareDialogs *firmwareDialogs = window->firmwareDialogs();
        QVERIFY(runUntil([firmwareDialogs] { return firmwareDialogs->fwoodHost()->isVisible(); }));
        QVERIFY(window->dialogs()->overlay()->isVisible());
        QCOMPARE(firmwareDialogs->fwoodUi()->oodLabel->text(), QString("Your firmware is out of date."));
        QCOMPARE(firmwareDialogs->fwoodUi()->found->text(), QString("0.9.5"));
        // The update button has focus, so pressing Return accepts the update.
        QVERIFY(firmwareDialogs->fwoodUi()->update->hasFocus());

        QTest::mouseClick(firmwareDialogs->fwoodUi()->update, Qt::LeftButton);
        QVERIFY(!firmwareDialogs->fwoodHost()->isVisible());
        QVERIFY(firmwareDialogs->fwProgressHost()->isVisible());

        QVERIFY(runUntil([firmwareDialogs] { return firmwareDialogs->fwUpdateCompleteHost()->isVisible(); }));
        QVERIFY(!firmwareDialogs->fwProgressHost()->isVisible());
        QCOMPARE(controller->version(), std::string("1.0.0"));
        QCOMPARE(controller->mode(), SimulatedController::Application);
        QCOMPARE(controller->rejectedFirmware(), 0);
        // One restart into the bootloader and one with the new firmware.
        QCOMPARE(controller->restarts(), 2);
        // The about dialog shows the version from the reply after the update, not the one found at
        // connection.
        QCOMPARE(firmwareDialogs->aboutUi()->found->text(), QString("1.0.0"));

        QTest::mouseClick(firmwareDialogs->fwUpdateCompleteUi()->ok, Qt::LeftButton);
        for (QWidget *layer : dialogLayer())
            QVERIFY(!layer->isVisible());
    }

};

// The class is defined in this file, so the moc output must be included for Q_OBJECT to link.
// QTEST_MAIN supplies main and the application object.
QTEST_MAIN(TestEditorEndToEnd)
#include "tst_editorendtoend.moc"
