// Firmware updates as a musician meets them: the real window, offscreen, against a simulated
// N-Plank on the virtual sequencer. Every update ends, says what it is doing, and goes only to a
// controller whose musician chose it. The steps' time limits are short here; the controller's
// restarts are quick against them.

#include "device/FirmwareFile.h"
#include "device/FirmwareUpdate.h"
#include "device/SysExBlock.h"
#include "device/SysexManager.h"
#include "dialogs/NoticeDialog.h"
#include "ports/Delivery.h"
#include "editorFixture.h"
#include "heapInUse.h"
#include "simulatedController.h"
#include "testBytes.h"
#include "testFirmware.h"
#include "ui_fwoodDialogForm.h"
#include "ui_fwProgressDialogForm.h"
#include "ui_fwUpdateCompleteDialogForm.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QAction>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

namespace {

using Bytes = SimulatedController::Bytes;
using Stage = FirmwareUpdate::Stage;
using Failure = FirmwareUpdate::Failure;

// A whole update, restarts included, on a loaded machine.
constexpr int kUpdateWaitMs = 20000;
// Short against the real limits, long against a quick restart on a busy machine.
constexpr int kRestartLimitMs = 6000;

struct ControllerSetup
{
    SimulatedController::Mode mode = SimulatedController::Application;
    std::array<uint8_t, 3> version {0, 9, 5};
    bool returnsToBootloader = true;
    bool returnsWithNewFirmware = true;
    bool behindKernelBuffer = false;
    double drainBytesPerMs = 0; // behind a kernel buffer that drains at this rate; 0: as above
    double blockPauseMs = 0;    // its bootloader's pause after each block
    bool bridged = false;       // another program holds its MIDI device: the firmware goes paced
    bool restartsOnBrokenFirmware = false;
};

SimulatedController::Options controllerOptions(const ControllerSetup &setup)
{
    SimulatedController::Options options = EditorFixture::usbController(setup.version);
    options.mode = setup.mode;
    options.restartDelayMs = 50;
    options.returnsToBootloader = setup.returnsToBootloader;
    options.returnsWithNewFirmware = setup.returnsWithNewFirmware;
    if (setup.behindKernelBuffer)
        options.kernelBytesPerMs = VirtualSequencer::KernelBuffer::kDefaultBytesPerMs;
    if (setup.drainBytesPerMs > 0)
        options.kernelBytesPerMs = setup.drainBytesPerMs;
    options.blockPauseMs = setup.blockPauseMs;
    options.bridged = setup.bridged;
    options.restartsOnBrokenFirmware = setup.restartsOnBrokenFirmware;
    return options;
}

// The firmware blocks the controller took in, joined: everything after the identity request, the
// enter-bootloader message and the second identity request.
QByteArray firmwareReceived(const SimulatedController &controller)
{
    QByteArray all;
    const std::vector<Bytes> received = controller.received();
    for (size_t i = 3; i < received.size(); ++i)
        if (TestFirmware::hasCommand(received[i], TestFirmware::kBlockCommand))
            all += toBytes(received[i]);
    return all;
}

// As a device would send, no faster than the editor reads: until the editor's MIDI input has
// taken every event sent to it so far.
bool waitUntilRead()
{
    QDeadlineTimer deadline(kUpdateWaitMs);
    while (VirtualSequencer::pendingEvents(MidiManager::serviceClientName()) > 0)
        if (deadline.hasExpired())
            return false;
        else
            QThread::msleep(1);
    return true;
}

// A delivery that goes only as far as a test moves it.
struct FakePort
{
    std::shared_ptr<Delivery> delivery;
    QList<QByteArray> sent;
    bool open = true;

    FirmwareUpdate::Send sender()
    {
        return [this](const QByteArray &bytes, const DeliveryPace *) -> std::shared_ptr<const Delivery> {
            if (!open)
                return nullptr;
            sent << bytes;
            delivery = std::make_shared<Delivery>(bytes.size());
            return delivery;
        };
    }
};

}

class TestFirmwareUpdate : public QObject, EditorFixture
{
    Q_OBJECT

private:
    Bytes firmware;

    void writeFiles(const Bytes &firmwareFile)
    {
        firmware = firmwareFile;
        home->writeResource(FirmwareFile::bootloaderName, toBytes(TestFirmware::enterBootloader()));
        home->writeResource(FirmwareFile::firmwareName, toBytes(firmware));
    }

    void openEditor(const FirmwareUpdate::Limits &limits = {kRestartLimitMs, kRestartLimitMs})
    {
        startEditor(Show::Hidden);
        window->sysexManager()->firmwareUpdate->setLimits(limits);
        WindowChecks::showActive(window.get());
    }

    void plugIn(const ControllerSetup &setup = {}) { EditorFixture::plugIn(controllerOptions(setup)); }

    // The editor, started with this value for the pace of the firmware through the sequencer in
    // the user's settings.
    void openEditorWithPacedRate(const QVariant &bytesPerMs)
    {
        startEditor(Show::Hidden);
        QSettings().setValue(SysexManager::pacedRateKey, bytesPerMs);
        openEditor();
    }

    // The way the firmware goes, as the progress dialog said it, once it has.
    QString routeShown()
    {
        Ui_fwProgressDialogForm *ui = window->firmwareDialogs()->fwProgressUi();
        if (!runUntil([ui] { return !ui->route->text().isEmpty(); }, kUpdateWaitMs))
            return QString();
        return ui->route->text();
    }

    // The route's line is whole inside the dialog, which stays in the middle of the panel.
    void verifyRouteFits()
    {
        Ui_fwProgressDialogForm *ui = window->firmwareDialogs()->fwProgressUi();
        const QWidget *host = window->firmwareDialogs()->fwProgressHost();
        const QRect line(ui->route->mapTo(ui->warningFrameDialog, QPoint()), ui->route->size());
        QVERIFY(ui->route->height() >= ui->route->heightForWidth(ui->route->width()));
        QVERIFY2(ui->warningSubFrameDialog->geometry().contains(ui->route->geometry().translated(ui->warningSubFrameDialog->pos())),
                 "the line leaves the frame");
        QVERIFY(QRect(QPoint(), ui->warningFrameDialog->size()).contains(line));
        QCOMPARE(host->size(), ui->warningFrameDialog->size());
        const QRect area(QPoint(), window->centralWidget()->size());
        QVERIFY(qAbs(host->geometry().center().x() - area.center().x()) <= 1);
    }

    bool dialogShows(QWidget *(FirmwareDialogs::*host)(), int timeoutMs = kUpdateWaitMs)
    {
        FirmwareDialogs *firmware = window->firmwareDialogs();
        return runUntil([firmware, host] { return (firmware->*host)()->isVisible(); }, timeoutMs);
    }

    void waitForPrompt() { QVERIFY(dialogShows(&FirmwareDialogs::fwoodHost)); }

    void chooseUpdate()
    {
        QTest::mouseClick(window->firmwareDialogs()->fwoodUi()->update, Qt::LeftButton);
        QVERIFY(window->firmwareDialogs()->fwProgressHost()->isVisible());
    }

    // The notice showing, once it shows (one without texts if none does).
    NoticeDialog::Notice waitForNotice()
    {
        if (!runUntil([this] { return window->notices()->current() != nullptr; }, kUpdateWaitMs))
            return NoticeDialog::Notice();
        return *window->notices()->current();
    }

    // The notice's button ends it (Return; Escape declines an offer to try again), and the editor
    // is back to normal.
    void dismissNotice(Qt::Key key = Qt::Key_Return)
    {
        QVERIFY(!window->firmwareDialogs()->fwProgressHost()->isVisible());
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(WindowChecks::visibleDialogs(window.get()), QStringList());
        QVERIFY(!window->sysexManager()->isFwUpdateInProgress());
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Stage>();
        qRegisterMetaType<Failure>();
    }

    void init() { makeHome(true); }

    void cleanup() { tearDown(); }

    // The three steps in order, the share of the file rising to 100% in the dialog, and the
    // controller running the new firmware at the end.
    void theProgressDialogFollowsTheSteps()
    {
        writeFiles(TestFirmware::image(32 * 1024));
        openEditor();
        ControllerSetup setup;
        setup.behindKernelBuffer = true; // a device that takes the firmware over time
        plugIn(setup);
        waitForPrompt();
        QCOMPARE(window->firmwareDialogs()->fwoodUi()->oodLabel->text(), QString("Your firmware is out of date."));

        QStringList stages;
        QList<int> shares;
        connect(window->sysexManager(), &SysexManager::signalFWUpdateStage, this, [&](Stage stage) {
            if (stage != Stage::Idle)
                stages << window->firmwareDialogs()->fwProgressUi()->found->text();
        });
        connect(window->sysexManager(), &SysexManager::signalFWUpdateProgress, this, [&] {
            shares << window->firmwareDialogs()->fwProgressUi()->progressBar->value();
            QCOMPARE(window->firmwareDialogs()->fwProgressUi()->found->text(),
                     QString("Sending the firmware: %1%").arg(shares.last()));
            QCOMPARE(window->firmwareDialogs()->fwProgressUi()->progressBar->maximum(), 100);
        });
        const QRect geometry = window->firmwareDialogs()->fwProgressHost()->geometry();
        chooseUpdate();
        QCOMPARE(window->firmwareDialogs()->fwProgressHost()->geometry(), geometry);

        QVERIFY(dialogShows(&FirmwareDialogs::fwUpdateCompleteHost));
        QCOMPARE(stages, QStringList({"Restarting into the bootloader...", "Sending the firmware: 0%",
                                      "Restarting with the new firmware..."}));
        QVERIFY(shares.size() > 2);
        QCOMPARE(shares.last(), 100);
        QVERIFY(std::is_sorted(shares.begin(), shares.end()));
        QCOMPARE(firmwareReceived(*controller), toBytes(firmware));
        QCOMPARE(controller->version(), std::string("1.0.0"));
        QCOMPARE(controller->restarts(), 2);
    }

    void aFileThatCannotBeUsedIsToldBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content"); // a null array: no file at all
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("said");
        const QByteArray none;
        QTest::newRow("no bootloader file") << FirmwareFile::bootloaderName << none << "Firmware file missing"
                                            << "N-Plank_EnterBootloader.syx is missing.";
        QTest::newRow("no firmware file") << FirmwareFile::firmwareName << none << "Firmware file missing"
                                          << "N-Plank.syx is missing.";
        QTest::newRow("empty firmware file") << FirmwareFile::firmwareName << QByteArray("") << "Firmware file unusable"
                                             << "N-Plank.syx is empty.";
        QTest::newRow("junk firmware file") << FirmwareFile::firmwareName << QByteArray("<html>Not Found</html>")
                                            << "Firmware file unusable" << "N-Plank.syx is not a SysEx file.";
        QTest::newRow("firmware cut off") << FirmwareFile::firmwareName << QByteArray::fromHex("F0 00 01 5F 7A 1A 00 41 00")
                                          << "Firmware file unusable" << "N-Plank.syx is not a SysEx file.";
        QTest::newRow("empty bootloader file") << FirmwareFile::bootloaderName << QByteArray("") << "Firmware file unusable"
                                               << "N-Plank_EnterBootloader.syx is empty.";
    }

    // The notice names the file, what is wrong, where the files belong (whole, so that it can be
    // copied) and where they come from; the controller gets nothing and stays as it was.
    void aFileThatCannotBeUsedIsToldBeforeAnythingIsSent()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, headline);
        QFETCH(QString, said);
        writeFiles(TestFirmware::image(4 * 1024));
        QFile::remove(home->resource(file));
        if (!content.isNull())
            home->writeResource(file, content);
        openEditor();
        plugIn();
        waitForPrompt();
        QTest::mouseClick(window->firmwareDialogs()->fwoodUi()->update, Qt::LeftButton);

        const NoticeDialog::Notice notice = waitForNotice();
        QCOMPARE(notice.headline, headline);
        QVERIFY2(notice.message.startsWith(said), qPrintable(notice.message));
        QVERIFY(notice.message.contains("come from the N-Plank's maker"));
        // Both folders the files are looked for in: the user's data folder, then the shipped one.
        QVERIFY(notice.message.endsWith(":\n\n" + QDir(home->path()).absolutePath() + "/UserData/\n"
                                        + QDir(home->path()).absolutePath() + "/Resources/"));
        QCOMPARE(controller->received().size(), size_t(1)); // the identity request alone
        QCOMPARE(controller->restarts(), 0);
        dismissNotice();
    }

    void onlyCompleteSysExMessagesAreFirmware_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sysEx");
        QTest::newRow("one message") << QByteArray::fromHex("F0 01 02 F7") << true;
        QTest::newRow("messages back to back") << QByteArray::fromHex("F0 01 F7 F0 F7 F0 02 03 F7") << true;
        QTest::newRow("a byte before the first") << QByteArray::fromHex("00 F0 01 F7") << false;
        QTest::newRow("a byte between two") << QByteArray::fromHex("F0 01 F7 05 F0 02 F7") << false;
        QTest::newRow("no end") << QByteArray::fromHex("F0 01 02") << false;
        QTest::newRow("a status byte inside") << QByteArray::fromHex("F0 01 90 02 F7") << false;
        QTest::newRow("a start inside") << QByteArray::fromHex("F0 01 F0 02 F7") << false;
        QTest::newRow("an end alone") << QByteArray::fromHex("F7") << false;
    }

    void onlyCompleteSysExMessagesAreFirmware()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sysEx);
        QCOMPARE(SysExBlock::isWhole(bytes), sysEx);
    }

    // A folder or a pipe in the file's place is not read (a pipe would never end).
    void aSpecialFileIsUnreadable_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("folder") << false;
        QTest::newRow("named pipe") << true;
    }

    void aSpecialFileIsUnreadable()
    {
        QFETCH(bool, pipe);
        const QString path = home->resource(FirmwareFile::firmwareName);
        QVERIFY(pipe ? mkfifo(qPrintable(path), 0600) == 0 : QDir().mkpath(path));
        QCOMPARE(FirmwareFile::read(path).problem, FirmwareFile::Problem::Unreadable);
    }

    void unpluggedDuringTheSendEndsAtOnce()
    {
        writeFiles(TestFirmware::image(256 * 1024));
        // Long limits: only the unplug may end this update.
        openEditor({60000, 60000});
        ControllerSetup setup;
        setup.behindKernelBuffer = true; // a device that takes the firmware over time
        plugIn(setup);
        waitForPrompt();
        chooseUpdate();
        QSignalSpy shares(window->sysexManager(), &SysexManager::signalFWUpdateProgress);
        QVERIFY(runUntil([&shares] { return shares.count() > 1; }, kUpdateWaitMs));

        controller->unplug();
        const NoticeDialog::Notice notice = waitForNotice();
        QCOMPARE(notice.headline, QString("The N-Plank was disconnected"));
        QVERIFY(notice.message.contains("stays in its bootloader and keeps waiting for firmware"));
        QVERIFY(notice.message.contains("plug it in again"));
        dismissNotice();

        // Plugged in again, it waits in its bootloader: the editor asks before it sends anything.
        const size_t before = controller->received().size();
        controller->plugIn();
        waitForPrompt();
        QCOMPARE(window->firmwareDialogs()->fwoodUi()->oodLabel->text(), QString("Your N-Plank waits for firmware."));
        QCOMPARE(controller->received().size(), before + 1);
        chooseUpdate();
        QVERIFY(dialogShows(&FirmwareDialogs::fwUpdateCompleteHost, 2 * kUpdateWaitMs));
        QCOMPARE(controller->version(), std::string("1.0.0"));
    }

    void aControllerThatNeverReturns_data()
    {
        QTest::addColumn<bool>("returnsToBootloader");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("offersRetry");
        QTest::newRow("after the bootloader trigger") << false << "The N-Plank did not restart"
                                                      << "It did not answer from its bootloader in time, so no firmware was sent."
                                                      << false;
        QTest::newRow("after the firmware") << true << "The new firmware did not start"
                                            << "The N-Plank did not answer with the new firmware in time." << true;
    }

    void aControllerThatNeverReturns()
    {
        QFETCH(bool, returnsToBootloader);
        QFETCH(QString, headline);
        QFETCH(QString, said);
        QFETCH(bool, offersRetry);
        writeFiles(TestFirmware::image(4 * 1024));
        openEditor();
        ControllerSetup setup;
        setup.returnsToBootloader = returnsToBootloader;
        setup.returnsWithNewFirmware = false;
        plugIn(setup);
        waitForPrompt();
        chooseUpdate();

        const NoticeDialog::Notice notice = waitForNotice();
        QCOMPARE(notice.headline, headline);
        QVERIFY2(notice.message.startsWith(said), qPrintable(notice.message));
        QVERIFY(notice.message.contains("plug it in again"));
        QCOMPARE(firmwareReceived(*controller).isEmpty(), !returnsToBootloader);
        // Firmware that was sent may have gone too fast for the controller; none that was not.
        QCOMPARE(notice.buttons.size(), offersRetry ? 2 : 1);
        dismissNotice(offersRetry ? Qt::Key_Escape : Qt::Key_Return);
        QCOMPARE(window->sysexManager()->firmwareUpdate->ceiling(), 0.0);
    }

    void theFirmwareGoesAtTheControllersOwnPace_data()
    {
        QTest::addColumn<double>("drainBytesPerMs");
        QTest::addColumn<double>("blockPauseMs");
        QTest::newRow("full speed") << UsbMidiBuffer::drainBytesPerMs << 0.0;
        QTest::newRow("40 bytes/ms") << 40.0 << 0.0;
        QTest::newRow("24 bytes/ms") << 24.0 << 0.0;
        QTest::newRow("a bootloader that stops after each block") << UsbMidiBuffer::drainBytesPerMs << 15.0;
    }

    // Through the controller's MIDI device, the firmware goes as fast as it takes it, whatever
    // that is: every byte arrives, in order, and the dialog says so. The editor's port opens
    // again afterwards: the settings go back to the controller.
    void theFirmwareGoesAtTheControllersOwnPace()
    {
        QFETCH(double, drainBytesPerMs);
        QFETCH(double, blockPauseMs);
        writeFiles(TestFirmware::image(32 * 1024));
        openEditor();
        ControllerSetup setup;
        setup.drainBytesPerMs = drainBytesPerMs;
        setup.blockPauseMs = blockPauseMs;
        setup.restartsOnBrokenFirmware = true;
        plugIn(setup);
        waitForPrompt();
        chooseUpdate();

        const QString route = routeShown();
        QVERIFY2(route.startsWith("Sending through its MIDI device hw:"), qPrintable(route));
        QVERIFY2(route.endsWith(", at the N-Plank's own pace."), qPrintable(route));
        verifyRouteFits();
        QVERIFY(dialogShows(&FirmwareDialogs::fwUpdateCompleteHost, 2 * kUpdateWaitMs));
        QCOMPARE(firmwareReceived(*controller), toBytes(firmware));
        QCOMPARE(controller->rejectedFirmware(), 0);
        QCOMPARE(controller->kernelBuffer()->droppedBytes(), 0L);
        QCOMPARE(controller->version(), std::string("1.0.0"));
        QVERIFY(waitForPresets(1));
        QVERIFY(window->sysexManager()->isConnected());
    }

    void theSequencerPathSaysWhy_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QString>("pace");
        QTest::newRow("no setting") << QVariant() << "32";
        QTest::newRow("set slower") << QVariant(20) << "20";
        QTest::newRow("set to a fraction") << QVariant("12.5") << "12.5";
        QTest::newRow("faster than a device takes") << QVariant(100) << "32";
        QTest::newRow("nothing") << QVariant(0) << "32";
        QTest::newRow("below nothing") << QVariant(-5) << "32";
        QTest::newRow("not a number") << QVariant("fast") << "32";
    }

    // Where another program holds the controller's MIDI device, the firmware goes through the
    // sequencer at the pace the user's settings give, or a safe one: the dialog says which and
    // why. Whole at full speed.
    void theSequencerPathSaysWhy()
    {
        QFETCH(QVariant, setting);
        QFETCH(QString, pace);
        writeFiles(TestFirmware::image(8 * 1024));
        if (setting.isValid())
            openEditorWithPacedRate(setting);
        else
            openEditor();
        ControllerSetup setup;
        setup.behindKernelBuffer = true;
        setup.bridged = true;
        plugIn(setup);
        waitForPrompt();
        chooseUpdate();

        const QString route = routeShown();
        QVERIFY2(route.startsWith(QString("Sending through the MIDI sequencer, paced at %1 bytes/ms: another program is using "
                                          "the N-Plank's MIDI device hw:")
                                      .arg(pace)),
                 qPrintable(route));
        verifyRouteFits();
        QVERIFY(dialogShows(&FirmwareDialogs::fwUpdateCompleteHost, 2 * kUpdateWaitMs));
        QCOMPARE(firmwareReceived(*controller), toBytes(firmware));
        QCOMPARE(controller->kernelBuffer()->droppedBytes(), 0L);

        // The next update's dialog starts as the form lays it out.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        window->firmwareDialogs()->offerUpdate(FirmwareDialogs::Offer::LoadCommand);
        chooseUpdate();
        QCOMPARE(window->firmwareDialogs()->fwProgressUi()->route->text(), QString());
        QCOMPARE(window->firmwareDialogs()->fwProgressHost()->height(), 78);
    }

    // Paced through the sequencer, faster than a slow bootloader takes it, the firmware arrives
    // broken: the window says the new firmware did not start and offers to try again at half the
    // rate, which then goes through whole.
    void aFailedStartIsTriedAgainAtHalfTheRate()
    {
        writeFiles(TestFirmware::image(16 * 1024));
        openEditor();
        ControllerSetup setup;
        setup.drainBytesPerMs = 24;
        setup.bridged = true;
        setup.restartsOnBrokenFirmware = true;
        plugIn(setup);
        waitForPrompt();
        chooseUpdate();
        QVERIFY(routeShown().contains("paced at 32 bytes/ms"));

        const NoticeDialog::Notice notice = waitForNotice();
        QCOMPARE(notice.headline, QString("The new firmware did not start"));
        QVERIFY2(notice.message.contains("The next try sends it at half the rate, 16 bytes/ms."), qPrintable(notice.message));
        QCOMPARE(notice.buttons, QStringList({"Not Now", "Try Again Slower"}));
        QVERIFY(controller->kernelBuffer()->droppedBytes() > 0);
        QCOMPARE(controller->version(), std::string("0.9.5"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(dialogShows(&FirmwareDialogs::fwProgressHost));
        const QString route = routeShown();
        QVERIFY2(route.contains("paced at 16 bytes/ms"), qPrintable(route));
        QVERIFY(dialogShows(&FirmwareDialogs::fwUpdateCompleteHost, 2 * kUpdateWaitMs));
        QCOMPARE(controller->version(), std::string("1.0.0"));
        // A completed update leaves the next one at the full pace again.
        QCOMPARE(window->sysexManager()->firmwareUpdate->ceiling(), 0.0);
    }


    // One message twice the kernel's buffer: it arrives whole, in order, and the bootloader
    // checks every byte of it before it restarts.
    void aMessageLargerThanTheKernelBufferArrivesWhole()
    {
        writeFiles(TestFirmware::image(8 * 1024, 8 * 1024));
        QCOMPARE(firmware.size(), size_t(8 * 1024));
        openEditor();
        ControllerSetup setup;
        setup.behindKernelBuffer = true;
        plugIn(setup);
        waitForPrompt();
        chooseUpdate();

        QVERIFY(dialogShows(&FirmwareDialogs::fwUpdateCompleteHost));
        QCOMPARE(firmwareReceived(*controller), toBytes(firmware));
        QCOMPARE(controller->rejectedFirmware(), 0);
        QCOMPARE(controller->kernelBuffer()->droppedBytes(), 0L);
        QCOMPARE(controller->version(), std::string("1.0.0"));
    }

    // Found in its bootloader at connection, the controller is asked about first, and flashed
    // only once the musician chooses the update.
    void aControllerWaitingInItsBootloaderIsAskedFirst()
    {
        writeFiles(TestFirmware::image(4 * 1024));
        openEditor();
        ControllerSetup setup;
        setup.mode = SimulatedController::Bootloader;
        plugIn(setup);
        waitForPrompt();
        QCOMPARE(window->firmwareDialogs()->fwoodUi()->oodLabel->text(), QString("Your N-Plank waits for firmware."));
        QCOMPARE(window->firmwareDialogs()->fwoodUi()->found->text(), QString("0.9.5"));
        QCOMPARE(controller->received().size(), size_t(1));

        QSignalSpy stages(window->sysexManager(), &SysexManager::signalFWUpdateStage);
        chooseUpdate();
        QVERIFY(dialogShows(&FirmwareDialogs::fwUpdateCompleteHost));
        QCOMPARE(stages.first().first().value<Stage>(), Stage::SendingFirmware);
        QCOMPARE(controller->restarts(), 1);
        QCOMPARE(controller->version(), std::string("1.0.0"));
    }

    // A SysEx of the reply's length whose byte 8 reads "bootloader", from the controller's own
    // port, is not an identity reply: nothing is offered and nothing sent.
    void aMessageOfTheReplysLengthIsNotAReply()
    {
        writeFiles(TestFirmware::image(4 * 1024));
        openEditor();
        plugIn({SimulatedController::Application, {1, 0, 0}});
        QSignalSpy versions(window->sysexManager(), &SysexManager::signalFWVersionNum);
        QVERIFY(waitForSignals(versions, 1, kUpdateWaitMs));

        Bytes junk(19, 0x00);
        junk.front() = 0xF0;
        junk[9] = 0x01;
        junk[16] = 0x01;
        junk.back() = 0xF7;
        controller->sendMessage(junk);
        // A second request's reply: when it is read, so is the junk.
        window->sysexManager()->slotSendDeviceQuery();
        QVERIFY(waitForSignals(versions, 2, kUpdateWaitMs));
        QCOMPARE(WindowChecks::visibleDialogs(window.get()), QStringList());
        QCOMPARE(controller->received().size(), size_t(2));
        QCOMPARE(controller->identityRequests(), 2);
    }

    // Replies from the bootloader while the firmware goes out queue no second copy.
    void bootloaderRepliesDuringTheSendSendOneCopy()
    {
        writeFiles(TestFirmware::image(64 * 1024));
        openEditor();
        plugIn();
        waitForPrompt();
        chooseUpdate();
        QSignalSpy shares(window->sysexManager(), &SysexManager::signalFWUpdateProgress);
        QVERIFY(runUntil([&shares] { return shares.count() > 0; }, kUpdateWaitMs));
        for (int i = 0; i < 20; ++i)
            controller->sendMessage(controller->identityReply());

        QVERIFY(dialogShows(&FirmwareDialogs::fwUpdateCompleteHost));
        QCOMPARE(firmwareReceived(*controller), toBytes(firmware));
        QCOMPARE(controller->rejectedFirmware(), 0);
    }

    // A message that never ends is dropped once past any real reply's size: the editor holds
    // none of it, says so once, and reads the next reply as usual.
    void anEndlessIncomingSysExIsDropped()
    {
        openEditor();
        plugIn({SimulatedController::Application, {1, 0, 0}});
        QSignalSpy versions(window->sysexManager(), &SysexManager::signalFWVersionNum);
        QVERIFY(waitForSignals(versions, 1, kUpdateWaitMs));

        static int dropLines = 0;
        dropLines = 0;
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (text.startsWith("incoming SysEx message of"))
                ++dropLines;
            previous(type, context, text);
        });
        const size_t heapBefore = heapInUse();
        constexpr int kFloodBytes = 8 * 1024 * 1024;
        constexpr int kBatchBytes = 16 * 1024;
        controller->sendStream({0xF0});
        for (int sent = 0; sent < kFloodBytes; sent += kBatchBytes) {
            controller->sendStream(Bytes(kBatchBytes, 0x11));
            QVERIFY(waitUntilRead());
        }
        window->sysexManager()->slotSendDeviceQuery();
        QVERIFY(waitForSignals(versions, 2, kUpdateWaitMs));
        const size_t heapAfter = heapInUse();
        qInstallMessageHandler(previous);

        QCOMPARE(dropLines, 1);
        QVERIFY2(heapAfter < heapBefore + kFloodBytes / 8,
                 qPrintable(QString("%1 bytes more in use").arg(qint64(heapAfter) - qint64(heapBefore))));
        QCOMPARE(versions.last().first().toString(), QString("1.0.0"));
    }

    // Cancel stands for the version reported until the editor restarts; the menu still offers it.
    void cancelIsRemembered()
    {
        openEditor();
        plugIn();
        waitForPrompt();
        QTest::mouseClick(window->firmwareDialogs()->fwoodUi()->cancel, Qt::LeftButton);

        controller->unplug();
        QVERIFY(runUntil([this] { return !window->menus()->loadFirmwareAction()->isEnabled(); }, kUpdateWaitMs));
        QSignalSpy versions(window->sysexManager(), &SysexManager::signalFWVersionNum);
        controller->plugIn();
        QVERIFY(waitForSignals(versions, 1, kUpdateWaitMs));
        QVERIFY(runUntil([this] { return window->menus()->loadFirmwareAction()->isEnabled(); }, kUpdateWaitMs));
        QCOMPARE(WindowChecks::visibleDialogs(window.get()), QStringList());

        window->menus()->loadFirmwareAction()->trigger();
        QVERIFY(window->firmwareDialogs()->fwoodHost()->isVisible());
        QCOMPARE(window->firmwareDialogs()->fwoodUi()->oodLabel->text(), QString("Load the latest firmware."));
        QTest::mouseClick(window->firmwareDialogs()->fwoodUi()->cancel, Qt::LeftButton);

        // A new start of the editor asks again.
        window.reset();
        controller->unplug();
        openEditor();
        controller->plugIn();
        waitForPrompt();
    }

    // The steps' own limits, with a port that only moves when told.
    void aDeliveryThatStallsEnds()
    {
        FakePort port;
        FirmwareUpdate update(port.sender());
        update.setLimits({kRestartLimitMs, 200});
        writeFiles(TestFirmware::image(4 * 1024));
        QSignalSpy failures(&update, &FirmwareUpdate::failed);
        QSignalSpy shares(&update, &FirmwareUpdate::progressChanged);
        update.start(home->resource(FirmwareFile::bootloaderName), home->resource(FirmwareFile::firmwareName), true);
        QCOMPARE(update.stage(), Stage::SendingFirmware);

        port.delivery->handed = port.delivery->size / 2;
        QVERIFY(waitForSignals(shares, 2, kUpdateWaitMs));
        QCOMPARE(shares.last().first().toInt(), 50);
        QVERIFY(waitForSignals(failures, 1, kUpdateWaitMs));
        QCOMPARE(failures.first().first().value<Failure>(), Failure::DeliveryStalled);
        QCOMPARE(update.stage(), Stage::Idle);
    }

    void aPortThatClosesEndsTheSend()
    {
        FakePort port;
        FirmwareUpdate update(port.sender());
        writeFiles(TestFirmware::image(4 * 1024));
        QSignalSpy failures(&update, &FirmwareUpdate::failed);
        update.start(home->resource(FirmwareFile::bootloaderName), home->resource(FirmwareFile::firmwareName), true);
        port.delivery->abandoned = true;
        QVERIFY(waitForSignals(failures, 1, kUpdateWaitMs));
        QCOMPARE(failures.first().first().value<Failure>(), Failure::Disconnected);

        port.open = false;
        update.start(home->resource(FirmwareFile::bootloaderName), home->resource(FirmwareFile::firmwareName), true);
        QCOMPARE(failures.count(), 2);
        QCOMPARE(update.stage(), Stage::Idle);
    }

    // One update at a time: starting again, or the bootloader answering again, sends nothing more.
    void oneUpdateAtATime()
    {
        FakePort port;
        FirmwareUpdate update(port.sender());
        writeFiles(TestFirmware::image(4 * 1024));
        const QString bootloader = home->resource(FirmwareFile::bootloaderName);
        const QString firmwarePath = home->resource(FirmwareFile::firmwareName);
        update.start(bootloader, firmwarePath, false);
        update.start(bootloader, firmwarePath, false);
        QCOMPARE(port.sent.size(), 1);
        update.controllerAnswered(true, false);
        update.controllerAnswered(true, false);
        update.start(bootloader, firmwarePath, true);
        QCOMPARE(port.sent.size(), 2);
        QCOMPARE(port.sent.last(), toBytes(firmware));
    }
};

QTEST_MAIN(TestFirmwareUpdate)
#include "tst_firmwareupdate.moc"
