// All Settings in the real editor, offscreen, with its MIDI on the virtual sequencer and a
// simulated N-Plank plugged in: what an edit there sends, and the panel beside it.

#include "allsettings/AllSettingsWindow.h"
#include "allsettings/KeysPage.h"
#include "allsettings/NumberField.h"
#include "allsettings/SettingRow.h"
#include "dialogs/NoticeDialog.h"
#include "encodedPreset.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"
#include "preset/PresetInterface.h"
#include "simulatedController.h"
#include "temporaryHome.h"
#include "testBytes.h"
#include "ui_MainWindow.h"
#include "ui_settingsDialogForm.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWaitMs = 10000;
// Longer than the quiet period before a send, with room for a slow machine.
constexpr int kQuietMs = 1500;

std::unique_ptr<SimulatedController> plugIn()
{
    SimulatedController::Options options;
    options.layout = SimulatedController::Layout::UsbCable;
    options.version = {1, 0, 0};
    auto controller = std::make_unique<SimulatedController>(options);
    controller->plugIn();
    return controller;
}

// A value as the controller got it in a preset message, read back from the bytes.
QVariant received(const SimulatedController::Preset &preset, const QString &key)
{
    return presetIn(toBytes(preset.message)).value(key);
}


}

class TestAllSettingsEndToEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SimulatedController> controller;

    void startEditor(const QVariantMap &preset = FactoryPreset::values())
    {
        writeFile(home->resource("presets/nplank.json"), PresetFile::documentText({{"Preset", preset}}));
        window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void connectController()
    {
        controller = plugIn();
        QTRY_VERIFY_WITH_TIMEOUT(window->updateAction->isEnabled(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(controller->identityRequests(), 1, kWaitMs);
    }

    AllSettingsWindow *openAllSettings()
    {
        window->allSettingsAction->trigger();
        AllSettingsWindow *settings = window->allSettings();
        if (!QTest::qWaitForWindowExposed(settings))
            return nullptr;
        return settings;
    }

    QVariant stored(const QString &key) const { return window->presetInterface->preset().value(key); }

    // Waits for the delayed send, then for the controller to have had `count` presets.
    bool waitForPresets(size_t count)
    {
        QSignalSpy sent(window->presetInterface, &PresetInterface::signalSendEncodedJson);
        if (!sent.wait(kWaitMs))
            return false;
        // The controller takes the message on its own thread, which tells nothing back.
        QElapsedTimer waited;
        waited.start();
        while (controller->presets().size() < count && waited.elapsed() < kWaitMs)
            QTest::qWait(1);
        return controller->presets().size() == count;
    }

private slots:
    void init()
    {
        home = std::make_unique<TemporaryHome>(true);
        QVERIFY(home->isValid());
    }

    void cleanup()
    {
        window.reset();
        controller.reset();
        home.reset();
    }

    void theEditMenuOpensItWithAShortcutOfItsOwn()
    {
        startEditor();
        QAction *action = window->allSettingsAction;
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_A));
        QVERIFY(window->appMenuBar->findChild<QMenu *>("EditMenu")->actions().contains(action));
        for (QAction *other : window->findChildren<QAction *>()) {
            if (other != action && !other->shortcut().isEmpty())
                QVERIFY2(other->shortcut() != action->shortcut(), qPrintable(other->text()));
        }
        QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(QTest::qWaitForWindowExposed(window->allSettings()));
        QVERIFY(window->allSettings()->isVisible());
    }

    // One edit, one preset after the quiet period, carrying it; undo stores the value before and
    // sends again; the panel shows what the window stored, and the window what the panel did.
    void anEditSendsOnePresetAndUndoSendsAgain()
    {
        startEditor();
        connectController();
        AllSettingsWindow *settings = openAllSettings();
        QVERIFY(settings);
        settings->showKey(4);
        auto *note = qobject_cast<QAbstractSpinBox *>(settings->editorOf("Controller_Key_4_Note_Number"));
        WindowChecks::typeInto(note, "70");
        QCOMPARE(stored("Controller_Key_4_Note_Number"), QVariant(70));
        QVERIFY(window->isWindowModified());
        QVERIFY(waitForPresets(1));
        QCOMPARE(received(controller->presets().at(0), "Controller_Key_4_Note_Number"), QVariant(70));
        QCOMPARE(toBytes(controller->presets().at(0).message), presetMessage(window->presetInterface->preset()));
        QSignalSpy more(window->presetInterface, &PresetInterface::signalSendEncodedJson);
        QVERIFY(!more.wait(kQuietMs));
        QCOMPARE(controller->presets().size(), size_t(1));

        window->undoAction->trigger();
        QCOMPARE(stored("Controller_Key_4_Note_Number"), QVariant(64));
        QCOMPARE(qobject_cast<QSpinBox *>(note)->value(), 64);
        QVERIFY(waitForPresets(2));
        QCOMPARE(received(controller->presets().at(1), "Controller_Key_4_Note_Number"), QVariant(64));
    }

    void thePanelFollowsASharedKeyAndTheWindowThePanel()
    {
        startEditor();
        connectController();
        AllSettingsWindow *settings = openAllSettings();
        QVERIFY(settings);
        auto *channel = qobject_cast<QAbstractSpinBox *>(settings->editorOf("Keyboard_Global_USB_1_Channel"));
        WindowChecks::typeInto(channel, "9");
        QCOMPARE(window->ui->midi_channel->value(), 9);
        QCOMPARE(stored("Keyboard_Global_USB_1_Channel"), QVariant(8));

        window->ui->midi_channel->setValue(3);
        QCOMPARE(qobject_cast<QSpinBox *>(channel)->value(), 3);

        settings->showBlock(PresetSchema::Block::KeyboardStreams);
        auto *curve = qobject_cast<QComboBox *>(settings->editorOf("Keyboard_Velocity_Curve"));
        curve->setCurrentText("Invert");
        emit curve->activated(curve->currentIndex());
        QCOMPARE(window->settingsUi->velocity_curve->currentText(), QString("Invert"));

        // The two edits before the send are one preset.
        QVERIFY(waitForPresets(1));
        const SimulatedController::Preset sent = controller->presets().at(0);
        QCOMPARE(received(sent, "Keyboard_Global_USB_1_Channel"), QVariant(2));
        QCOMPARE(received(sent, "Keyboard_Velocity_Curve"), QVariant("Invert"));
    }

    void toolTipsFollowTheEditorsSwitch_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("hidden") << false;
    }

    // Pages are made after the window: their tool tips still follow the one switch.
    void toolTipsFollowTheEditorsSwitch()
    {
        QFETCH(bool, shown);
        startEditor();
        if (!shown)
            window->toolTipsAction->trigger();
        AllSettingsWindow *settings = openAllSettings();
        QVERIFY(settings);
        for (int key : {0, 9}) {
            settings->showKey(key);
            QWidget *fill = settings->keysPage()->fillButton();
            QWidget *reset = settings->rowOf(QString("Controller_Key_%1_Channel").arg(key))->resetButton();
            for (QWidget *widget : {fill, reset}) {
                QVERIFY(!widget->toolTip().isEmpty());
                QCOMPARE(WindowChecks::showsToolTip(widget), shown);
            }
        }
    }

    // A file edited by hand with values the N-Plank cannot take: they are brought into range at
    // load, once, and the musician is told which; the window, the panel and All Settings alike,
    // shows what the N-Plank then gets.
    void aHandEditedFileIsBroughtIntoRangeAtLoad()
    {
        QVariantMap preset = FactoryPreset::values();
        preset["Controller_Key_0_Tilt_Control_Number"] = 200;
        preset["Keyboard_CC_00_Control_Number"] = 300;
        preset["Keyboard_Global_USB_1_Channel"] = 16;
        startEditor(preset);
        const NoticeDialog::Notice *notice = window->notices->current();
        QVERIFY(notice);
        QCOMPARE(notice->headline, QString("Settings brought into range"));
        for (const char *named : {"Key 1: Tilt control number", "CC stream 1: Control number", "Global: USB 1 channel",
                                  "nplank.json.out-of-range"})
            QVERIFY2(notice->message.contains(named), named);
        QPushButton *ok = nullptr;
        for (QPushButton *button : window->notices->host()->findChildren<QPushButton *>())
            ok = button->isVisible() && button->text() == "OK" ? button : ok;
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);

        QCOMPARE(window->ui->midi_channel->value(), 16);
        QCOMPARE(window->ui->pressure_cc->value(), 127);
        AllSettingsWindow *settings = openAllSettings();
        QVERIFY(settings);
        settings->showKey(0);
        auto *tilt = qobject_cast<NumberField *>(settings->editorOf("Controller_Key_0_Tilt_Control_Number"));
        QCOMPARE(tilt->value(), 127);
        QVERIFY(!tilt->property("outOfDomain").toBool());
        settings->showBlock(PresetSchema::Block::KeyboardStreams);
        SettingRow *pressure = settings->rowOf("Keyboard_CC_00_Control_Number");
        QCOMPARE(qobject_cast<QSpinBox *>(pressure->editor())->value(), 127);
        QVERIFY(pressure->isInsideDomain());
        QCOMPARE(stored("Controller_Key_0_Tilt_Control_Number"), QVariant(127));

        // Not sent before: the N-Plank gets it once it is there.
        connectController();
        QTRY_COMPARE_WITH_TIMEOUT(controller->presets().size(), size_t(1), kWaitMs);
        const SimulatedController::Preset got = controller->presets().back();
        QCOMPARE(received(got, "Keyboard_Global_USB_1_Channel").toInt(), 15);
        QCOMPARE(received(got, "Keyboard_CC_00_Control_Number").toInt(), 127);
        QCOMPARE(received(got, "Controller_Key_0_Tilt_Control_Number").toInt(), 127);
    }
};

QTEST_MAIN(TestAllSettingsEndToEnd)
#include "tst_allsettingsendtoend.moc"
