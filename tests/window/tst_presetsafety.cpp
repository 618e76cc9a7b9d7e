// The preset file as the musician meets it through the window: whatever state it is in, the
// editor starts with a complete preset, says what it found, and never loses what was sent.

#include "dialogs/NoticeDialog.h"
#include "editorFixture.h"
#include "fileFaults.h"
#include "encodedPreset.h"
#include "preset/FactoryPreset.h"
#include "preset/KeptCopy.h"
#include "preset/PresetFile.h"
#include "preset/PresetInterface.h"
#include "preset/PresetLocation.h"
#include "preset/PresetSchema.h"
#include "preset/ResourceFolder.h"
#include "preset/SysExEncode.h"
#include "ui_MainWindow.h"
#include "window/FailedSaveNotice.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

const char kChildFolder[] = "NPLANK_TEST_EDIT_UNTIL_KILLED";
const char kSentLine[] = "sent";

QVariantMap factory()
{
    return FactoryPreset::values();
}

// A preset of the musician's, in a file they kept: three values the window shows, changed.
QVariantMap ownPreset()
{
    QVariantMap preset = factory();
    preset["Keyboard_Global_USB_1_Channel"] = 4;
    preset["Keyboard_CC_00_Control_Number"] = 74;
    preset["Keyboard_Velocity_Curve"] = QStringLiteral("Sine");
    return preset;
}

// Every second key of the musician's preset gone, but for the three that were changed.
QVariantMap halfOwnPreset()
{
    QVariantMap half;
    const QVariantMap own = ownPreset();
    int index = 0;
    for (auto it = own.cbegin(); it != own.cend(); ++it, ++index)
        if (index % 2 == 0 || it.value() != factory().value(it.key()))
            half.insert(it.key(), it.value());
    return half;
}

QByteArray document(const QVariantMap &preset, const QVariantMap &others = {})
{
    QVariantMap top = others;
    top.insert("Preset", preset);
    return PresetFile::documentText(top);
}

QPushButton *noticeButton(MainWindow &window, const QString &text)
{
    for (QPushButton *button : window.notices()->host()->findChildren<QPushButton *>())
        if (button->isVisible() && button->text() == text)
            return button;
    return nullptr;
}

// The child side of keepsTheSentEditWhenKilled: starts the editor on the folder, makes one
// edit, and says so once its preset has been sent; then waits to be killed.
int editUntilKilled(const QString &folder)
{
    ResourceFolder::setOverride(folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    MainWindow window;
    window.show();
    // Queued, so that it runs once the send's own handling, saving included, is over.
    QObject::connect(window.presetInterface(), &PresetInterface::signalSendEncodedJson, &window, [] {
        std::printf("%s\n", kSentLine);
        std::fflush(stdout);
    }, Qt::QueuedConnection);
    window.form()->midi_channel->setValue(9);
    return QApplication::exec();
}

}

class TestPresetSafety : public QObject, EditorFixture
{
    Q_OBJECT

private:
    QByteArray lastSent;

    // Keeping the last message the encoder built.
    void openEditor()
    {
        startEditor(Show::Hidden);
        connect(window->sysexEncode(), &SysExEncode::signalEncodedPreset, this,
                [this](unsigned char *data, int size) { lastSent = QByteArray(reinterpret_cast<char *>(data), size); },
                Qt::DirectConnection);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Closing stays possible until the window is gone: a failed save keeps it open.
    void closeEditor()
    {
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWaitMs);
    }

    // Drives the delayed send's ticks rather than waiting for its timer.
    void sendNow()
    {
        PresetInterface *store = window->presetInterface();
        while (store->sendDelayRunning())
            store->slotSendTimeout();
        QVERIFY(!lastSent.isEmpty());
    }

    const NoticeDialog::Notice *notice() const { return window->notices()->current(); }

    // What keeps the preset file from being saved, as the musician's system might.
    void breakSaving(const QString &fault)
    {
        const QString folder = QFileInfo(presetPath()).path();
        if (fault == "read-only file") {
            // Passable for the unprivileged user that meets the permission in root's place.
            for (const QString &path : {home->path(), home->path() + "/Resources", folder})
                QFile::setPermissions(path, QFileDevice::Permissions(0x7755));
            QFile::setPermissions(presetPath(), QFileDevice::ReadOwner | QFileDevice::ReadOther);
        } else if (fault == "folder deleted") {
            QVERIFY(QDir(folder).removeRecursively());
        } else if (fault == "file replaced by a folder") {
            QFile::remove(presetPath());
            QVERIFY(QDir().mkpath(presetPath()));
        }
    }

    void mendSaving(const QString &fault)
    {
        if (fault == "read-only file")
            QFile::setPermissions(presetPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        else if (fault == "folder deleted")
            QVERIFY(QDir().mkpath(QFileInfo(presetPath()).path()));
        else if (fault == "file replaced by a folder")
            QVERIFY(QDir(presetPath()).removeRecursively());
    }

    // The delayed send and its save, meeting the fault: a disk that is full, or a user whom the
    // file's permissions stop.
    void sendSaving(const QString &fault)
    {
        if (fault == "disk full") {
            FileSizeLimit limit(1000);
            sendNow();
        } else if (fault == "read-only file") {
            UnprivilegedScope unprivileged;
            if (!unprivileged.isUnprivileged())
                QSKIP("Cannot leave root here, and root may write any file");
            sendNow();
        } else {
            sendNow();
        }
    }

    void choose(const QString &button)
    {
        QPushButton *pressed = noticeButton(*window, button);
        QVERIFY2(pressed, qPrintable(button));
        QTest::mouseClick(pressed, Qt::LeftButton);
    }

private slots:
    void init()
    {
        makeHome(true);
        lastSent.clear();
    }

    void cleanup() { tearDown(); }

    void everyStateOfTheFile_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QVariantMap>("preset");   // what the editor works with
        QTest::addColumn<QVariantMap>("others");   // the file's other members, kept
        QTest::addColumn<bool>("told");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("missing") << false << QByteArray() << factory() << QVariantMap() << false << false;
        QTest::newRow("empty") << true << QByteArray() << factory() << QVariantMap() << false << false;
        QTest::newRow("junk") << true << QByteArray("\x89PNG junk") << factory() << QVariantMap() << true << true;
        QTest::newRow("truncated JSON") << true << document(ownPreset()).left(2000) << factory() << QVariantMap() << true << true;
        QTest::newRow("top-level array") << true << QByteArray("[1,2,3]") << factory() << QVariantMap() << true << true;
        QTest::newRow("no Preset") << true << QByteArray("{\"Other\": \"kept\"}") << factory()
                                   << QVariantMap{{"Other", "kept"}} << true << false;
        QTest::newRow("Preset not an object") << true << QByteArray("{\"Preset\": \"x\"}") << factory() << QVariantMap()
                                              << true << true;
        QTest::newRow("half the keys") << true << document(halfOwnPreset()) << ownPreset() << QVariantMap() << false << false;
        QTest::newRow("complete") << true << document(ownPreset(), {{"Other", 5}}) << ownPreset()
                                  << QVariantMap{{"Other", 5}} << false << false;
    }
    void everyStateOfTheFile()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QFETCH(QVariantMap, preset);
        QFETCH(QVariantMap, others);
        QFETCH(bool, told);
        QFETCH(bool, setAside);
        if (exists)
            writeFile(presetPath(), content);
        openEditor();

        QCOMPARE(window->form()->midi_channel->value(), preset.value("Keyboard_Global_USB_1_Channel").toInt() + 1);
        QCOMPARE(window->form()->pressure_cc->value(), preset.value("Keyboard_CC_00_Control_Number").toInt());
        QCOMPARE(window->findChild<QComboBox *>("velocity_curve")->currentText(), preset.value("Keyboard_Velocity_Curve").toString());

        QCOMPARE(notice() != nullptr, told);
        const QString kept = presetPath() + ".unreadable";
        QCOMPARE(QFile::exists(kept), setAside);
        if (told) {
            QVERIFY(notice()->message.contains("factory settings were loaded"));
            QVERIFY(notice()->message.contains(presetPath()));
            QCOMPARE(notice()->message.contains(kept), setAside);
            choose("OK");
        }
        if (setAside)
            QCOMPARE(readFile(kept), content);

        window->form()->midi_channel->setValue(9);
        sendNow();
        QVariantMap edited = preset;
        edited.insert("Keyboard_Global_USB_1_Channel", 8);
        QCOMPARE(lastSent, presetMessage(edited));

        closeEditor();
        QCOMPARE(readFile(presetPath()), document(edited, others));
    }

    // Values their keys cannot hold are brought into range at load, once: the musician is told
    // which, the file as it was is kept aside, and the window shows what the controller gets.
    void hostileValuesAreBroughtIntoRangeAtLoad()
    {
        QVariantMap preset = factory();
        preset.insert("Keyboard_Global_USB_1_Channel", 16);
        preset.insert("Keyboard_CC_00_Control_Number", 1e300);
        preset.insert("Keyboard_CC_01_Control_Number", -2147483648.0);
        preset.insert("Keyboard_Velocity_Gain", "loud");
        preset.insert("Keyboard_Pitch_Bend_Gain", 2147483647);
        preset.insert("Globals_On_Thresh", QVariantList{1, 2});
        preset.insert("Globals_Gain", 63.6);
        preset.insert("Keyboard_Velocity_Curve", 12);
        const QByteArray original = document(preset);
        writeFile(presetPath(), original);
        openEditor();
        QVERIFY(notice());
        QCOMPARE(notice()->headline, QStringLiteral("Settings brought into range"));
        QVERIFY(notice()->message.contains("8 values"));
        QVERIFY(notice()->message.contains(presetPath() + ".out-of-range"));
        QCOMPARE(readFile(presetPath() + ".out-of-range"), original);
        choose("OK");

        QStringList changed;
        const QVariantMap read = QJsonDocument::fromJson(original).toVariant().toMap().value("Preset").toMap();
        const QVariantMap within = PresetSchema::instance().withinDomains(read, &changed);
        QCOMPARE(changed.size(), 8);
        QCOMPARE(window->form()->midi_channel->value(), 16);
        QCOMPARE(window->form()->pressure_cc->value(), 127);
        QCOMPARE(window->form()->tilt_cc->value(), -1);
        QCOMPARE(window->findChild<QComboBox *>("velocity_curve")->currentText(), within.value("Keyboard_Velocity_Curve").toString());
        QCOMPARE(readFile(presetPath()), document(within));

        window->presetInterface()->slotSendPreset();
        QCOMPARE(lastSent, presetMessage(within));
        QCOMPARE(presetIn(lastSent).value("Keyboard_Global_USB_1_Channel").toInt(), 15);
    }

    // The file is saved once the edit's preset has gone out: killing the editor loses nothing.
    void keepsTheSentEditWhenKilled()
    {
        writeFile(presetPath(), document(ownPreset()));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChildFolder, home->path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(kWaitMs));
        QByteArray output;
        while (!output.contains(kSentLine) && child.waitForReadyRead(kWaitMs))
            output += child.readAllStandardOutput();
        QVERIFY2(output.contains(kSentLine), output.constData());
        child.kill();
        QVERIFY(child.waitForFinished(kWaitMs));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QVariantMap edited = ownPreset();
        edited.insert("Keyboard_Global_USB_1_Channel", 8);
        QCOMPARE(readFile(presetPath()), document(edited));
    }

    void revertIsSavedAtOnce()
    {
        writeFile(presetPath(), document(ownPreset()));
        openEditor();
        window->menus()->revertPresetAction()->trigger();
        const QVariantMap saved = QJsonDocument::fromJson(readFile(presetPath())).toVariant().toMap().value("Preset").toMap();
        QCOMPARE(saved.value("Keyboard_Global_USB_1_Channel").toInt(), 0);
        QCOMPARE(saved.value("Keyboard_CC_00_Control_Number").toInt(), 1);
    }

    // A pipe at the file's place would block a read for ever; the editor starts with the
    // factory preset, says so, and leaves the pipe alone.
    void startsWithAPipeAsThePresetFile()
    {
        QCOMPARE(mkfifo(QFile::encodeName(presetPath()).constData(), 0644), 0);
        openEditor();
        QVERIFY(notice());
        QVERIFY(notice()->message.contains("pipe"));
        QCOMPARE(window->form()->pressure_cc->value(), 1);
        choose("OK");

        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(notice(), kWaitMs);
        QVERIFY(window->isVisible());
        choose("Quit Without Saving");
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWaitMs);
        QVERIFY(!QFileInfo(presetPath()).isFile());
    }

    void aSaveThatFailsWhileTheEditorRunsIsToldOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("disk full") << "disk full";
        QTest::newRow("read-only file") << "read-only file";
        QTest::newRow("folder deleted") << "folder deleted";
        QTest::newRow("file replaced by a folder") << "file replaced by a folder";
    }
    // Told at once, with the file and the reason; told once while the same trouble lasts; the
    // title says the file is behind until a save succeeds, and the edits wait in the editor.
    void aSaveThatFailsWhileTheEditorRunsIsToldOnce()
    {
        QFETCH(QString, fault);
        writeFile(presetPath(), document(ownPreset()));
        openEditor();
        const QString title = window->windowTitle();

        breakSaving(fault);
        window->form()->midi_channel->setValue(9);
        sendSaving(fault);
        QVERIFY(notice());
        QCOMPARE(notice()->headline, QStringLiteral("The preset could not be saved"));
        QVERIFY(notice()->message.contains(presetPath()));
        QCOMPARE(notice()->buttons, QStringList({"Try Again", "Save Elsewhere...", "Later"}));
        QVERIFY(window->windowTitle().endsWith(FailedSaveNotice::behindTitle));
        choose("Later");

        window->form()->midi_channel->setValue(10);
        sendSaving(fault);
        QVERIFY(!notice());
        QVERIFY(window->windowTitle().endsWith(FailedSaveNotice::behindTitle));
        QVERIFY(!readFile(presetPath()).contains("\"Keyboard_Global_USB_1_Channel\": 9"));

        mendSaving(fault);
        window->form()->midi_channel->setValue(11);
        sendNow();
        QVERIFY(!notice());
        QCOMPARE(window->windowTitle(), title);
        QVariantMap edited = ownPreset();
        edited.insert("Keyboard_Global_USB_1_Channel", 10);
        QCOMPARE(readFile(presetPath()), document(edited));

        // Once a save has gone through, the same trouble is told again.
        breakSaving(fault);
        window->form()->midi_channel->setValue(12);
        sendSaving(fault);
        QVERIFY(notice());
        choose("Later");
        mendSaving(fault);
    }

    // Try Again once the trouble is gone saves at once; Save Elsewhere saves in the file chosen,
    // which the editor keeps the preset in from then on.
    void aFailedSaveCanBeTriedAgainOrMadeElsewhere_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::newRow("try again") << "Try Again";
        QTest::newRow("save elsewhere") << "Save Elsewhere...";
    }
    void aFailedSaveCanBeTriedAgainOrMadeElsewhere()
    {
        QFETCH(QString, choice);
        openEditor();
        breakSaving("folder deleted");
        window->form()->pressure_cc->setValue(42);
        sendNow();
        QVERIFY(notice());
        const QString elsewhere = home->path() + "/mine.json";
        if (choice == "Try Again") {
            mendSaving("folder deleted");
            choose(choice);
        } else {
            choose(choice);
            QFileDialog *files = window->findChild<QFileDialog *>();
            QVERIFY(files && files->isVisible());
            files->selectFile(elsewhere);
            QVERIFY(QMetaObject::invokeMethod(files, "accept"));
        }
        QVERIFY(!notice());
        QVERIFY(!window->presetInterface()->isFileBehind());
        const QString saved = choice == "Try Again" ? presetPath() : elsewhere;
        QCOMPARE(window->presetInterface()->filePath(), saved);
        QVERIFY(readFile(saved).contains("\"Keyboard_CC_00_Control_Number\": 42"));

        // The next start reads the file last saved.
        closeEditor();
        window.reset();
        openEditor();
        QCOMPARE(window->presetInterface()->filePath(), saved);
        QCOMPARE(window->form()->pressure_cc->value(), 42);
    }

    void anotherProgramsChangeIsAskedAbout_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::newRow("reload theirs") << "Reload Theirs";
        QTest::newRow("keep mine") << "Keep Mine";
        QTest::newRow("save mine elsewhere") << "Save Mine Elsewhere...";
    }
    // Another program writes the preset file while the editor runs: the editor's next save
    // asks before it writes anything, and does what the musician chose.
    void anotherProgramsChangeIsAskedAbout()
    {
        QFETCH(QString, choice);
        writeFile(presetPath(), document(ownPreset()));
        openEditor();
        QVariantMap theirs = factory();
        theirs.insert("Keyboard_CC_00_Control_Number", 21);
        writeFile(presetPath(), document(theirs));
        window->form()->midi_channel->setValue(9);
        sendNow();
        QVERIFY(notice());
        QCOMPARE(notice()->headline, QStringLiteral("Another program changed the preset file"));
        QCOMPARE(readFile(presetPath()), document(theirs));
        QVERIFY(window->windowTitle().endsWith(FailedSaveNotice::behindTitle));
        // Further saves while the question is open write nothing and ask nothing more.
        window->presetInterface()->slotWriteJson();
        QCOMPARE(readFile(presetPath()), document(theirs));

        QVariantMap mine = ownPreset();
        mine.insert("Keyboard_Global_USB_1_Channel", 8);
        const QString elsewhere = home->path() + "/mine.json";
        choose(choice);
        if (choice == "Reload Theirs") {
            QCOMPARE(window->form()->pressure_cc->value(), 21);
            QCOMPARE(window->presetInterface()->preset(), theirs);
            sendNow();
            QCOMPARE(lastSent, presetMessage(theirs));
            QCOMPARE(readFile(presetPath()), document(theirs));
            // The musician's preset is a step back.
            window->menus()->undoAction()->trigger();
            QCOMPARE(window->form()->midi_channel->value(), 9);
        } else if (choice == "Keep Mine") {
            QCOMPARE(readFile(presetPath()), document(mine));
            QCOMPARE(readFile(presetPath() + ".theirs"), document(theirs));
        } else {
            QFileDialog *files = window->findChild<QFileDialog *>();
            QVERIFY(files && files->isVisible());
            files->selectFile(elsewhere);
            QVERIFY(QMetaObject::invokeMethod(files, "accept"));
            QCOMPARE(readFile(elsewhere), document(mine));
            QCOMPARE(readFile(presetPath()), document(theirs));
        }
        QVERIFY(!notice());
        QVERIFY(!window->windowTitle().endsWith(FailedSaveNotice::behindTitle));
    }

    void aCopyKeptBeforeARewriteInPlaceIsOffered_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("choice");
        QTest::newRow("emptied, the copy taken") << QByteArray() << "Use the Copy";
        QTest::newRow("cut short, the copy taken") << document(factory()).left(300) << "Use the Copy";
        QTest::newRow("emptied, the factory settings taken") << QByteArray() << "Factory Settings";
    }
    // A rewrite in place that was killed left the file empty or cut short, and its last good
    // content kept: the next start offers it.
    void aCopyKeptBeforeARewriteInPlaceIsOffered()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, choice);
        writeFile(presetPath(), content);
        QCOMPARE(KeptCopy::keepLastGood(presetPath(), document(ownPreset())), QString());
        const QString copy = KeptCopy::lastGoodPath(presetPath());
        openEditor();
        QVERIFY(notice());
        QCOMPARE(notice()->headline, QStringLiteral("A copy of your preset was kept"));
        QVERIFY(notice()->message.contains(copy));
        QCOMPARE(readFile(presetPath()), content);
        choose(choice);
        const QVariantMap expected = choice == "Use the Copy" ? ownPreset() : factory();
        QCOMPARE(window->form()->pressure_cc->value(), expected.value("Keyboard_CC_00_Control_Number").toInt());
        QCOMPARE(readFile(presetPath()), document(expected));
        QCOMPARE(QFile::exists(copy), choice != "Use the Copy");
    }

    // The file last saved is gone: the next start says where the preset is now, once.
    void aMoveOfThePresetIsToldOnce()
    {
        const QString gone = home->path() + "/mine.json";
        {
            QSettings settings;
            PresetLocation::remember(&settings, gone);
        }
        openEditor();
        QVERIFY(notice());
        QCOMPARE(notice()->headline, QStringLiteral("Your preset file has moved"));
        QVERIFY(notice()->message.contains(gone));
        QVERIFY(notice()->message.contains(presetPath()));
        choose("OK");
        window->form()->midi_channel->setValue(9);
        sendNow();
        closeEditor();
        window.reset();
        openEditor();
        QVERIFY(!notice());
        QCOMPARE(window->form()->midi_channel->value(), 9);
    }

    void failedSaveOnCloseAsks_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::newRow("try again") << "Try Again";
        QTest::newRow("save elsewhere") << "Save Elsewhere...";
        QTest::newRow("save elsewhere, cancelled") << "cancel";
        QTest::newRow("quit without saving") << "Quit Without Saving";
    }
    // The preset folder is gone when the window closes: the save fails, and the window stays
    // open until the musician has chosen.
    void failedSaveOnCloseAsks()
    {
        QFETCH(QString, choice);
        openEditor();
        window->form()->pressure_cc->setValue(42);
        const QString folder = QFileInfo(presetPath()).path();
        QVERIFY(QDir(folder).removeRecursively());

        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(notice(), kWaitMs);
        QCOMPARE(notice()->headline, QStringLiteral("The preset could not be saved"));
        QVERIFY(notice()->message.contains(presetPath()));
        QVERIFY(notice()->message.contains("No such file or directory"));
        // Closing again while the question is open changes nothing.
        window->close();
        QVERIFY(window->isVisible());
        QTest::qWait(50);
        QVERIFY(window->isVisible());

        const QString elsewhere = home->path() + "/mine.json";
        if (choice == "Try Again")
            QVERIFY(QDir().mkpath(folder));
        choose(choice == "cancel" ? "Save Elsewhere..." : choice);
        if (choice.startsWith("Save Elsewhere") || choice == "cancel") {
            QFileDialog *files = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((files = window->findChild<QFileDialog *>()) && files->isVisible(), kWaitMs);
            if (choice == "cancel") {
                files->reject();
                QTRY_VERIFY_WITH_TIMEOUT(notice(), kWaitMs);
                QVERIFY(window->isVisible());
                choose("Quit Without Saving");
            } else {
                files->selectFile(elsewhere);
                QVERIFY(QMetaObject::invokeMethod(files, "accept"));
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWaitMs);

        const QByteArray saved = PresetFile::documentText(window->presetInterface()->jsonMap);
        QVERIFY(saved.contains("\"Keyboard_CC_00_Control_Number\": 42"));
        QCOMPARE(readFile(presetPath()), choice == "Try Again" ? saved : QByteArray());
        QCOMPARE(readFile(elsewhere), choice.startsWith("Save Elsewhere") ? saved : QByteArray());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString childFolder = qEnvironmentVariable(kChildFolder);
    if (!childFolder.isEmpty())
        return editUntilKilled(childFolder);
    TestPresetSafety test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_presetsafety.moc"
