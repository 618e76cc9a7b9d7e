// The whole editor as a musician uses it: the real window, offscreen, with its MIDI on the virtual
// sequencer and a simulated N-Plank plugged in and out.

#include "device/SysexManager.h"
#include "dialogs/NoticeDialog.h"
#include "encodedPreset.h"
#include "preset/PresetInterface.h"
#include "preset/SysExEncode.h"
#include "simulatedController.h"
#include "temporaryHome.h"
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

constexpr int kWaitMs = 10000;
const QByteArray kIdentityRequest = QByteArray::fromHex("F0 7E 7F 06 01 F7");

QByteArray toBytes(const Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

std::unique_ptr<SimulatedController> plugIn(std::array<uint8_t, 3> version, int restartDelayMs = 300)
{
    SimulatedController::Options options;
    options.layout = SimulatedController::Layout::UsbCable;
    options.version = version;
    options.restartDelayMs = restartDelayMs;
    auto controller = std::make_unique<SimulatedController>(options);
    controller->plugIn();
    return controller;
}

}

class TestEditorEndToEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<MainWindow> window;

    void writeResource(const QString &name, const QByteArray &bytes) { writeFile(home->resource(name), bytes); }

    void startEditor()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Waits for the controller's ports to be found and its identity asked for.
    void waitForConnection(SimulatedController &controller, int requests = 1)
    {
        QTRY_COMPARE_WITH_TIMEOUT(controller.identityRequests(), requests, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window->menus()->updateAction()->isEnabled(), kWaitMs);
    }

    QVariantMap storedPreset() const { return window->presetInterface()->jsonMap.value("Preset").toMap(); }

    QList<QWidget *> dialogLayer() const
    {
        return {window->dialogs()->overlay(), window->firmwareDialogs()->aboutHost(), window->firmwareDialogs()->fwoodHost(), window->firmwareDialogs()->fwUpdateCompleteHost(),
                window->firmwareDialogs()->fwProgressHost(), window->settingsDialog()->host(), window->notices()->host()};
    }

private slots:
    void init()
    {
        home = std::make_unique<TemporaryHome>(true);
        QVERIFY(home->isValid());
        QVariantMap preset = PresetInterface::factoryDefaults();
        preset["Keyboard_Global_USB_1_Channel"] = 4;
        preset["Keyboard_CC_00_Control_Number"] = 74;
        writeResource("presets/nplank.json", PresetInterface::documentText({{"Preset", preset}}));
    }

    void cleanup()
    {
        window.reset();
        home.reset();
    }

    void editsReachTheControllerAsOnePresetMessage()
    {
        startEditor();
        QCOMPARE(window->form()->midi_channel->value(), 5);
        QCOMPARE(window->form()->pressure_cc->value(), 74);
        QVERIFY(!window->menus()->loadFirmwareAction()->isEnabled());
        QVERIFY(!window->menus()->updateAction()->isEnabled());

        auto controller = plugIn({1, 0, 0});
        waitForConnection(*controller);
        QVERIFY(window->menus()->loadFirmwareAction()->isEnabled());
        QVERIFY(window->form()->label->styleSheet().contains("connected_indicator_on_grey"));
        QCOMPARE(toBytes(controller->received().at(0)), kIdentityRequest);
        // The current firmware opens no dialog, and nothing but the request went out.
        QTest::qWait(100);
        for (QWidget *layer : dialogLayer())
            QVERIFY(!layer->isVisible());
        QCOMPARE(controller->received().size(), size_t(1));

        window->form()->midi_channel->setValue(9);
        QTRY_COMPARE_WITH_TIMEOUT(controller->presets().size(), size_t(1), kWaitMs);
        const SimulatedController::Preset sent = controller->presets().at(0);
        QCOMPARE(sent.fault, std::string());
        QCOMPARE(sent.message.size(), size_t(561));
        QCOMPARE(storedPreset().value("Keyboard_Global_USB_1_Channel").toInt(), 8);
        QCOMPARE(toBytes(sent.message), presetMessage(storedPreset()));

        // A burst: two keystrokes into a field and a slider dragged through several values.
        window->form()->pressure_cc->setFocus();
        window->form()->pressure_cc->selectAll();
        QTest::keyClicks(window->form()->pressure_cc, "12");
        for (int value = 120; value <= 160; value += 10)
            window->form()->velocity_sensitivity->setValue(value);
        QTRY_COMPARE_WITH_TIMEOUT(controller->presets().size(), size_t(2), kWaitMs);
        QCOMPARE(storedPreset().value("Keyboard_CC_00_Control_Number").toInt(), 12);
        QCOMPARE(storedPreset().value("Keyboard_Velocity_Gain").toInt(), 160);
        QCOMPARE(toBytes(controller->presets().at(1).message), presetMessage(storedPreset()));
        QTest::qWait(700);
        QCOMPARE(controller->presets().size(), size_t(2));

        // "Update N-Plank" sends at once, without waiting for the quiet period.
        window->menus()->updateAction()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(controller->presets().size(), size_t(3), kWaitMs);
        QVERIFY(!window->presetInterface()->sendDelayRunning());
    }

    void unpluggedEditsAreKeptAndWrittenOnClose()
    {
        startEditor();
        auto controller = plugIn({1, 0, 0});
        waitForConnection(*controller);

        controller->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!window->menus()->updateAction()->isEnabled(), kWaitMs);
        QVERIFY(!window->menus()->loadFirmwareAction()->isEnabled());
        QVERIFY(window->form()->label->styleSheet().contains("connected_indicator_off_grey"));

        window->form()->tilt_cc->setValue(7);
        window->form()->bend_range->setValue(5);
        QCOMPARE(storedPreset().value("Keyboard_CC_01_Control_Number").toInt(), 7);
        QCOMPARE(storedPreset().value("Keyboard_Global_Key_Selection_Criteria").toInt(), 37);
        QVERIFY(controller->presets().empty());

        window->close();
        window.reset();
        startEditor();
        QCOMPARE(window->form()->tilt_cc->value(), 7);
        QCOMPARE(window->form()->bend_range->value(), 5);
        QCOMPARE(window->form()->midi_channel->value(), 5);
    }

    // Nothing was edited, yet closing writes what the editor holds over whatever the file
    // became meanwhile.
    void closingWritesThePresetFileEvenUnchanged()
    {
        startEditor();
        const QByteArray held = PresetInterface::documentText(window->presetInterface()->jsonMap);
        writeResource("presets/nplank.json", "{}");
        window->close();
        QCOMPARE(readFile(home->resource("presets/nplank.json")), held);
    }

    void oldFirmwareIsUpdatedThroughTheBootloader_data()
    {
        QTest::addColumn<int>("restartDelayMs");
        QTest::newRow("controller back after 300 ms") << 300;
        QTest::newRow("controller back at once") << 0;
    }

    void oldFirmwareIsUpdatedThroughTheBootloader()
    {
        QFETCH(int, restartDelayMs);
        const Bytes firmware = TestFirmware::image(16 * 1024);
        writeResource("N-Plank_EnterBootloader.syx", toBytes(TestFirmware::enterBootloader()));
        writeResource("N-Plank.syx", toBytes(firmware));
        startEditor();

        auto controller = plugIn({0, 9, 5}, restartDelayMs);
        QTRY_VERIFY_WITH_TIMEOUT(window->firmwareDialogs()->fwoodHost()->isVisible(), kWaitMs);
        QVERIFY(window->dialogs()->overlay()->isVisible());
        QCOMPARE(window->firmwareDialogs()->fwoodUi()->oodLabel->text(), QString("Your firmware is out of date."));
        QCOMPARE(window->firmwareDialogs()->fwoodUi()->found->text(), QString("0.9.5"));
        QVERIFY(window->firmwareDialogs()->fwoodUi()->update->hasFocus());

        QTest::mouseClick(window->firmwareDialogs()->fwoodUi()->update, Qt::LeftButton);
        QVERIFY(!window->firmwareDialogs()->fwoodHost()->isVisible());
        QVERIFY(window->firmwareDialogs()->fwProgressHost()->isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(window->firmwareDialogs()->fwUpdateCompleteHost()->isVisible(), kWaitMs);
        QVERIFY(!window->firmwareDialogs()->fwProgressHost()->isVisible());
        QCOMPARE(controller->version(), std::string("1.0.0"));
        QCOMPARE(controller->mode(), SimulatedController::Application);
        QCOMPARE(controller->rejectedFirmware(), 0);
        QCOMPARE(controller->restarts(), 2);
        QCOMPARE(window->firmwareDialogs()->aboutUi()->found->text(), QString("1.0.0"));

        QTest::mouseClick(window->firmwareDialogs()->fwUpdateCompleteUi()->ok, Qt::LeftButton);
        for (QWidget *layer : dialogLayer())
            QVERIFY(!layer->isVisible());
    }

};

QTEST_MAIN(TestEditorEndToEnd)
#include "tst_editorendtoend.moc"
