// Whether the N-Plank holds what the window shows: the real window, offscreen, with a simulated
// N-Plank plugged in and out, and the user's settings in a temporary home that outlives a window
// when a test restarts the editor.

#include "device/ControllerSync.h"
#include "dialogs/NoticeDialog.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetInterface.h"
#include "preset/SysExEncode.h"
#include "editorFixture.h"
#include "simulatedController.h"
#include "testBytes.h"
#include "testFirmware.h"
#include "ui_fwoodDialogForm.h"
#include "ui_fwUpdateCompleteDialogForm.h"
#include "ui_MainWindow.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QAction>
#include <QHelpEvent>
#include <QSpinBox>
#include <QToolTip>
#include <QLabel>
#include <QtTest>

#include <memory>

class TestControllerSync : public QObject, EditorFixture
{
    Q_OBJECT

private:
    QString connectionTip() const { return window->form()->label->toolTip(); }
    bool tipSays(const QString &words) const
    {
        return runUntil([this, words] { return connectionTip().contains(words); });
    }

    // The controller has answered and the window has acted on the answer.
    void waitForAnswer(const QString &version = "1.0.0") { QVERIFY(tipSays("Firmware: " + version)); }

    QVariantMap windowPreset() const { return window->presetInterface()->jsonMap.value("Preset").toMap(); }

    // The message the controller must hold: the window's preset, as the editor's encoder builds it.
    QByteArray windowMessage() const
    {
        SysExEncode encoder;
        encoder.slotSysExEncodePreset(windowPreset());
        return encoder.sysexBuffer;
    }

    size_t presetsReceived() const { return controller->presets().size(); }
    QByteArray lastPresetReceived() const { return toBytes(controller->presets().back().message); }

private slots:
    void init()
    {
        makeHome(true);
        writePresetFile(FactoryPreset::values());
    }

    void cleanup() { tearDown(); }

    void editsMadeWhileUnpluggedFollowOnReplug()
    {
        startEditor();
        plugIn();
        waitForAnswer();
        QVERIFY(!WindowChecks::showsSettingsUnsent(window.get()));

        controller->unplug();
        QVERIFY(tipSays("No N-Plank connected"));
        window->form()->midi_channel->setValue(9);
        QVERIFY(WindowChecks::showsSettingsUnsent(window.get()));
        // Beside the indicator, not in the title, where it would read as a preset not saved.
        QCOMPARE(window->windowTitle(), QString("N-Plank Editor"));
        QVERIFY(!window->isWindowModified());
        auto *mark = window->findChild<QLabel *>(ConnectionDisplay::syncMarkName);
        QCOMPARE(mark->text(), QString("UNSENT"));
        QCOMPARE(mark->parentWidget(), window->form()->label->parentWidget());
        QVERIFY(!mark->geometry().intersects(window->form()->orx_logo->geometry().adjusted(12, 12, 0, 0)));
        QVERIFY(mark->fontMetrics().horizontalAdvance(mark->text()) <= mark->width());
        QCOMPARE(mark->toolTip(), connectionTip());
        QVERIFY(waitForDelayedSend());
        QVERIFY(WindowChecks::showsSettingsUnsent(window.get()));
        QVERIFY2(connectionTip().contains("sent when an N-Plank is connected"), qPrintable(connectionTip()));
        // Nothing failed: there was nowhere to send to, which the indicator already says.
        QVERIFY(!window->notices()->current());
        QCOMPARE(presetsReceived(), size_t(0));

        QVERIFY(controller->plugIn());
        QVERIFY(waitForPresets(1));
        QCOMPARE(windowPreset().value("Keyboard_Global_USB_1_Channel").toInt(), 8);
        QCOMPARE(lastPresetReceived(), windowMessage());
        QCOMPARE(QString::fromStdString(controller->presets().back().fault), QString());
        QVERIFY(!WindowChecks::showsSettingsUnsent(window.get()));
        QVERIFY2(connectionTip().contains("Settings: sent at"), qPrintable(connectionTip()));
        QVERIFY(receivesNoMorePresets(1));
    }

    void editsPendingAtCloseFollowOnTheNextStart()
    {
        startEditor();
        window->form()->tilt_cc->setValue(9);
        QVERIFY(waitForDelayedSend());
        window->close();
        window.reset();

        plugIn();
        startEditor(Show::Hidden);
        QVERIFY(WindowChecks::showsSettingsUnsent(window.get()));
        window->show();
        QVERIFY(waitForPresets(1));
        QCOMPARE(window->form()->tilt_cc->value(), 9);
        QCOMPARE(windowPreset().value("Keyboard_CC_01_Control_Number").toInt(), 9);
        QCOMPARE(lastPresetReceived(), windowMessage());
        QVERIFY(!WindowChecks::showsSettingsUnsent(window.get()));
        QVERIFY(receivesNoMorePresets(1));

        // Delivered: the start after that sends nothing.
        restartEditor();
        waitForAnswer();
        QVERIFY(receivesNoMorePresets(1));
    }

    // Opening the editor never overwrites a controller that may have been set up elsewhere.
    void aControllerWithNothingPendingGetsNothing()
    {
        plugIn();
        startEditor();
        waitForAnswer();
        QVERIFY(receivesNoMorePresets(0));
        QCOMPARE(controller->identityRequests(), 1);
        QVERIFY(!WindowChecks::showsSettingsUnsent(window.get()));
        QVERIFY2(connectionTip().contains("Settings: none sent from this editor yet"), qPrintable(connectionTip()));
    }

    void aFirmwareUpdateSendsTheSettingsBack_data()
    {
        QTest::addColumn<bool>("editedBefore");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("out of date, nothing pending") << false << false;
        QTest::newRow("out of date, edits pending") << true << false;
        QTest::newRow("current, firmware reloaded from the menu") << false << true;
    }

    // The update restores the controller's factory settings; the editor sends the window's back.
    void aFirmwareUpdateSendsTheSettingsBack()
    {
        QFETCH(bool, editedBefore);
        QFETCH(bool, reloaded);
        home->writeResource("N-Plank_EnterBootloader.syx", toBytes(TestFirmware::enterBootloader()));
        home->writeResource("N-Plank.syx", toBytes(TestFirmware::image(16 * 1024)));
        startEditor();
        if (editedBefore) {
            window->form()->pressure_cc->setValue(21);
            QVERIFY(waitForDelayedSend());
        }

        if (reloaded) {
            plugIn();
            waitForAnswer();
            window->menus()->loadFirmwareAction()->trigger();
        } else {
            plugIn(usbController({0, 9, 5}));
        }
        FirmwareDialogs *firmware = window->firmwareDialogs();
        QVERIFY(runUntil([firmware] { return firmware->fwoodHost()->isVisible(); }));
        // Firmware that is out of date gets nothing until it has been updated.
        QVERIFY(receivesNoMorePresets(0));
        QCOMPARE(WindowChecks::showsSettingsUnsent(window.get()), editedBefore);
        if (editedBefore)
            QVERIFY2(connectionTip().contains("firmware must be updated first"), qPrintable(connectionTip()));

        QTest::mouseClick(firmware->fwoodUi()->update, Qt::LeftButton);
        QVERIFY(runUntil([firmware] { return firmware->fwUpdateCompleteHost()->isVisible(); }));
        QVERIFY(waitForPresets(1));
        QCOMPARE(controller->version(), std::string("1.0.0"));
        QCOMPARE(lastPresetReceived(), windowMessage());
        QCOMPARE(windowPreset().value("Keyboard_CC_00_Control_Number").toInt(), editedBefore ? 21 : 1);
        QCOMPARE(firmware->fwUpdateCompleteUi()->updateComplete_2->text(), QString("Your settings were sent back."));
        QVERIFY(!WindowChecks::showsSettingsUnsent(window.get()));
        QVERIFY(receivesNoMorePresets(1));
    }

    void anEditIsWithheldFromAControllerThatDoesNotTakePresets_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("firmwareLine");
        QTest::addColumn<QString>("reason");
        QTest::newRow("other firmware") << int(SimulatedController::Application) << "0.9.5"
                                        << "Firmware: 0.9.5, out of date (expected 1.0.0)"
                                        << "They are not sent to firmware 0.9.5: the N-Plank's firmware must be updated first.";
        QTest::newRow("bootloader, current version")
            << int(SimulatedController::Bootloader) << "1.0.0" << "Firmware: 1.0.0, waiting in its bootloader"
            << "They are not sent to a bootloader: the N-Plank waits for firmware 1.0.0.";
        QTest::newRow("bootloader, other version")
            << int(SimulatedController::Bootloader) << "0.9.5" << "Firmware: 0.9.5, waiting in its bootloader"
            << "They are not sent to a bootloader: the N-Plank waits for firmware 1.0.0.";
    }

    // A controller that has not said it runs the expected firmware gets nothing, neither from an
    // edit nor from Hardware > Update N-Plank: the tip says the settings were not sent and why,
    // and no send is told as failed.
    void anEditIsWithheldFromAControllerThatDoesNotTakePresets()
    {
        QFETCH(int, mode);
        QFETCH(QString, version);
        QFETCH(QString, firmwareLine);
        QFETCH(QString, reason);
        const QStringList numbers = version.split('.');
        SimulatedController::Options options =
            usbController({uint8_t(numbers[0].toInt()), uint8_t(numbers[1].toInt()), uint8_t(numbers[2].toInt())});
        options.mode = SimulatedController::Mode(mode);
        startEditor();
        plugIn(options);
        FirmwareDialogs *firmware = window->firmwareDialogs();
        QVERIFY(runUntil([firmware] { return firmware->fwoodHost()->isVisible(); }));
        QTest::mouseClick(firmware->fwoodUi()->cancel, Qt::LeftButton);
        QVERIFY2(tipSays(firmwareLine), qPrintable(connectionTip()));

        window->form()->midi_channel->setValue(9);
        QVERIFY(waitForDelayedSend());
        window->menus()->updateAction()->trigger();
        QVERIFY(receivesNoMorePresets(0));
        QCOMPARE(controller->received().size(), size_t(1)); // the identity request alone
        QVERIFY(WindowChecks::showsSettingsUnsent(window.get()));
        QVERIFY2(connectionTip().contains("Settings: changed, not sent yet\n" + reason), qPrintable(connectionTip()));
        QVERIFY(!window->notices()->current());
    }

    // Without its files the update never starts: the controller keeps its settings and stays the
    // one the next edit is delivered to.
    void anUpdateThatCannotStartLeavesTheControllerReady()
    {
        plugIn();
        startEditor();
        waitForAnswer();
        window->menus()->loadFirmwareAction()->trigger();
        QTest::mouseClick(window->firmwareDialogs()->fwoodUi()->update, Qt::LeftButton);
        QVERIFY(window->notices()->current());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        window->form()->pressure_cc->setValue(23);
        QVERIFY(waitForPresets(1));
        QCOMPARE(lastPresetReceived(), windowMessage());
        QVERIFY(runUntil([this] { return !WindowChecks::showsSettingsUnsent(window.get()); }));
    }

    void aFailedSendIsToldAndTheNextConnectionDeliversIt_data()
    {
        QTest::addColumn<int>("velocitySensitivity");
        QTest::newRow("an edit on its way") << 140;
        QTest::newRow("Update N-Plank with nothing changed") << 100;
    }

    // A send to a controller that has just been pulled out, before the port poll has noticed.
    void aFailedSendIsToldAndTheNextConnectionDeliversIt()
    {
        QFETCH(int, velocitySensitivity);
        startEditor();
        plugIn();
        waitForAnswer();
        window->form()->midi_channel->setValue(3);
        QVERIFY(waitForPresets(1));
        QVERIFY(runUntil([this] { return !WindowChecks::showsSettingsUnsent(window.get()); }));

        window->form()->velocity_sensitivity->setValue(velocitySensitivity);
        controller->unplug();
        window->menus()->updateAction()->trigger();
        // Another send before the editor has seen the controller go: the same trouble.
        window->presetInterface()->slotSendPreset();

        const NoticeDialog::Notice *notice = window->notices()->current();
        QVERIFY(notice);
        QCOMPARE(notice->headline, QString(ControllerSync::failureHeadline));
        QVERIFY(notice->message.contains("Check its USB cable"));
        QVERIFY(window->notices()->host()->isVisible());
        QVERIFY(WindowChecks::showsSettingsUnsent(window.get()));
        QVERIFY2(connectionTip().contains("did not take them"), qPrintable(connectionTip()));

        // The send the edit started finds no controller: nothing more to tell.
        QVERIFY(waitForDelayedSend());
        QVERIFY(tipSays("No N-Plank connected"));
        QTest::mouseClick(window->notices()->host()->findChild<QAbstractButton *>("first"), Qt::LeftButton);
        QVERIFY(!window->notices()->current());
        QVERIFY(WindowChecks::showsSettingsUnsent(window.get()));

        QVERIFY(controller->plugIn());
        QVERIFY(waitForPresets(2));
        QCOMPARE(windowPreset().value("Keyboard_Velocity_Gain").toInt(), velocitySensitivity);
        QCOMPARE(lastPresetReceived(), windowMessage());
        QVERIFY(!WindowChecks::showsSettingsUnsent(window.get()));
        QVERIFY2(connectionTip().contains("Settings: sent at"), qPrintable(connectionTip()));
        QVERIFY(!window->notices()->current());
        QVERIFY(receivesNoMorePresets(2));
    }

    // The indicator tells the port, the firmware and the settings on hover, with tool tips off.
    void theIndicatorsTipShowsWhileTipsAreOff()
    {
        startEditor();
        plugIn();
        waitForAnswer();
        window->menus()->toolTipsAction()->trigger();
        QVERIFY(!window->toolTipFilter()->showToolTips);

        QWidget *indicator = window->form()->label;
        QHelpEvent hover(QEvent::ToolTip, QPoint(1, 1), indicator->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(indicator, &hover);
        QCOMPARE(QToolTip::text(), connectionTip());
        QVERIFY2(connectionTip().contains("Port: N-Plank MIDI 1"), qPrintable(connectionTip()));

        QWidget *field = window->form()->midi_channel;
        field->setToolTip("the field's own tip");
        QHelpEvent fieldHover(QEvent::ToolTip, QPoint(1, 1), field->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(field, &fieldHover);
        QVERIFY(QToolTip::text() != field->toolTip());
    }
};

QTEST_MAIN(TestControllerSync)
#include "tst_controllersync.moc"
