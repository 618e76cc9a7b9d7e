// Preset files and the preset's history as a musician uses them: the real window, offscreen, with
// its MIDI on the virtual sequencer and a simulated N-Plank that records what it is sent.

#include "companion.h"
#include "dialogs/DialogHosts.h"
#include "dialogs/NoticeDialog.h"
#include "encodedPreset.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"
#include "preset/PresetInterface.h"
#include "preset/PresetMessageReader.h"
#include "preset/SysExEncode.h"
#include "editorFixture.h"
#include "simulatedController.h"
#include "testBytes.h"
#include "ui_MainWindow.h"
#include "ui_settingsDialogForm.h"
#include "window/MainWindow.h"
#include "window/PresetFileCommands.h"
#include "window/PresetHistory.h"
#include "windowChecks.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

using Choice = PresetFileCommands::Choice;

// Nests the map under PresetFile::presetMember and renders it with the same
// PresetFile::documentText the editor uses, so a file the editor wrote can be compared with it
// byte for byte.
QByteArray presetDocument(const QVariantMap &preset)
{
    return PresetFile::documentText({{PresetFile::presetMember, preset}});
}

// A preset that differs from the factory's in every kind of transmitted value: numbers, the
// editor's -1 for "off", two-byte gains, labels of several kinds, a number in a text key (as the
// bend range stores it).
QVariantMap editedPreset()
{
    // Starts from the factory map so every key is present and only the keys set below differ.
    QVariantMap preset = FactoryPreset::values();
    preset["Keyboard_Global_USB_1_Channel"] = 9;
    preset["Keyboard_CC_01_Control_Number"] = -1;
    preset["Keyboard_Global_Program_Change_C"] = 17;
    preset["Keyboard_Global_Transpose"] = -12;
    preset["Keyboard_Velocity_Gain"] = 254;
    preset["Keyboard_CC_00_Gain"] = 300;
    preset["Keyboard_Velocity_Curve"] = QString("Exponential");
    preset["Keyboard_Global_Mode"] = QString("Legato");
    preset["Controller_Global_MIDI_Output_Device"] = QString("Expander");
    preset["CV_In_CV_1_MIDI_Output_Device"] = QString("USB 3 + Expander");
    preset["CV_Out_CV_2_MIDI_Input_Type"] = QString("CC#005");
    preset["CV_Out_CV_3_MIDI_Input_Type"] = QString("Pitch Bend CV Out");
    preset["Globals_LED_Refresh_Style"] = QString("Control Only");
    preset["Keyboard_Global_Key_Selection_Criteria"] = 37;
    preset["Controller_Key_3_Note_Velocity"] = 90;
    return preset;
}

// Flips the lowest bit of one byte, so the message keeps its length but that byte no longer agrees
// with the check the reader makes over it; the refusal rows use it at index 12 and at index 400.
void damage(QByteArray &message, int position)
{
    message[position] = char(message.at(position) ^ 0x01);
}

}

// Each slot starts in a fresh home whose preset file holds the factory preset with channel 4 and
// CC 74, so the starting preset already differs from the factory's; cleanup tears the editor down
// and removes the temporary folder.
class TestPresetFiles : public QObject, EditorFixture
{
    Q_OBJECT

private:
    // Recreated in every init and reset in cleanup, so no file a test writes is seen by the next.
    std::unique_ptr<QTemporaryDir> files;
    QStringList chosen; // the paths the file dialogs give, in turn

    // Only builds a path inside the temporary folder; nothing is created.
    QString file(const QString &name) const { return files->filePath(name); }
    // The map the preset interface holds, which may be ahead of the preset file on disk.
    QVariantMap storedPreset() const { return window->presetInterface()->preset(); }

    // With the file dialogs answered from `chosen`.
    void openEditor()
    {
        startEditor(Show::Active);
        // Each dialog takes the next queued path; once the queue is empty it gets an empty string,
        // which the commands treat as a cancelled dialog, as cancelledChoiceDoesNothing relies on.
        window->presetFiles()->setChooser([this](Choice) { return chosen.isEmpty() ? QString() : chosen.takeFirst(); });
    }

    // Searches every action under the menu bar by object name and gives null if none matches, so a
    // misspelled name fails at the call that uses it.
    QAction *item(const char *objectName) const { return window->menus()->menuBar()->findChild<QAction *>(objectName); }

    // Queues exactly one path, so the emptiness check below fails if the command never asked for a
    // file, for example because it was disabled.
    void choose(const char *objectName, const QString &path)
    {
        chosen = QStringList{path};
        item(objectName)->trigger();
        QVERIFY(chosen.isEmpty());
    }

    // The controller receives exactly `count` presets, the last one `preset`, and no more after
    // the quiet period.
    void expectSent(size_t count, const QVariantMap &preset)
    {
        // The count is the running total since the controller was connected, so one test passes 1,
        // 2, 3 in turn.
        QVERIFY(waitForPresets(count));
        // Byte-for-byte comparison with the encoding of the expected preset, not a comparison of
        // values.
        QCOMPARE(toBytes(controller->presets().back().message), presetMessage(preset));
        // An empty fault string means the simulated controller found nothing wrong with the
        // message.
        QCOMPARE(controller->presets().back().fault, std::string());
        // Catches a change that is sent twice, which the total alone would miss if it came late.
        QVERIFY(receivesNoMorePresets(count));
    }

    // The channel spin box shows the stored channel plus one: stored 4 is shown as 5.
    void expectShown(const QVariantMap &preset)
    {
        QCOMPARE(window->form()->midi_channel->value(), preset.value("Keyboard_Global_USB_1_Channel").toInt() + 1);
        QCOMPARE(window->form()->pressure_cc->value(), preset.value("Keyboard_CC_00_Control_Number").toInt());
        QCOMPARE(window->form()->velocity_sensitivity->value(), preset.value("Keyboard_Velocity_Gain").toInt());
        QCOMPARE(window->settingsDialog()->ui()->velocity_curve->currentText(),
                 preset.value("Keyboard_Velocity_Curve").toString());
    }

private slots:
    void init()
    {
        makeHome(true);
        files = std::make_unique<QTemporaryDir>();
        QVERIFY(files->isValid());
        // Channel 4 and CC 74 let a test tell factory values from the values of the preset being
        // replaced.
        QVariantMap preset = FactoryPreset::values();
        preset["Keyboard_Global_USB_1_Channel"] = 4;
        preset["Keyboard_CC_00_Control_Number"] = 74;
        writePresetFile(preset);
        chosen.clear();
    }

    void cleanup()
    {
        tearDown();
        files.reset();
    }

    // Saved, changed, opened again: the file's preset is back in the controls, in the store, in
    // the current preset file and on the controller, as one step that can be undone.
    void saveAsThenOpen()
    {
        // The channel and curve changes fall inside one send delay and go out as a single preset,
        // hence a total of 1.
        openEditor();
        connectController();
        window->form()->midi_channel->setValue(12);
        window->settingsDialog()->ui()->velocity_curve->setCurrentText("Sine");
        expectSent(1, storedPreset());
        const QVariantMap saved = storedPreset();
        choose("savePresetAs", file("live.json"));
        // The saved file must equal what presetDocument renders for the stored map, with no other
        // members.
        QCOMPARE(readFile(file("live.json")), presetDocument(saved));

        window->form()->midi_channel->setValue(2);
        window->form()->velocity_sensitivity->setValue(200);
        expectSent(2, storedPreset());
        const QVariantMap edited = storedPreset();

        choose("openPreset", file("live.json"));
        QCOMPARE(storedPreset(), saved);
        expectShown(saved);
        // Opening also rewrites the editor's own preset file, not just the stored map.
        QCOMPARE(readFile(presetPath()), presetDocument(saved));
        // The window stays marked modified until the opened preset has reached the controller; the
        // third send clears the mark.
        QVERIFY(window->isWindowModified());
        expectSent(3, saved);
        QVERIFY(!window->isWindowModified());

        // The whole open is one step: a single undo brings back the edited preset, and that is
        // sent as the fourth.
        window->menus()->undoAction()->trigger();
        QCOMPARE(storedPreset(), edited);
        expectShown(edited);
        expectSent(4, edited);
    }

    // Keys the file lacks come from the factory preset, not from the preset it replaces.
    void openedPresetIsCompletedFromTheFactoryDefaults()
    {
        // Only two keys; every other key must come from the factory preset.
        writeFile(file("partial.json"), R"({"Preset": {"Keyboard_Global_USB_1_Channel": 2, "Keyboard_Velocity_Curve": "Cosine"}})");
        openEditor();
        choose("openPreset", file("partial.json"));
        QVariantMap expected = FactoryPreset::values();
        expected["Keyboard_Global_USB_1_Channel"] = 2;
        expected["Keyboard_Velocity_Curve"] = QString("Cosine");
        // The message comparison covers every transmitted value, including CC 00, which was 74
        // before and must now be the factory's; the key list shows no key was added or dropped.
        QCOMPARE(presetMessage(storedPreset()), presetMessage(expected));
        QCOMPARE(storedPreset().keys(), expected.keys());
        expectShown(expected);
    }

    // The message exported is the one the companion encodes from the same file, and the one the
    // editor sends.
    void exportedMessageIsTheCompanionsEncoding()
    {
        writeFile(file("edited.json"), presetDocument(editedPreset()));
        openEditor();
        choose("openPreset", file("edited.json"));
        choose("exportSysEx", file("edited.syx"));
        const QByteArray exported = readFile(file("edited.syx"));
        // The size check gives a plain failure before the longer hex comparison.
        QCOMPARE(exported.size(), SysExEncode::presetMessageSize);

        // Runs the companion's encode on the same JSON file; it must exit with 0.
        const Run encoded = runCompanion({"encode", file("edited.json")});
        QCOMPARE(encoded.exitCode, 0);
        // Compared as spaced hex, so a failure shows which bytes differ.
        QCOMPARE(exported.toHex(' '), encoded.out.toHex(' '));
        // Ties the exported bytes to what the editor would send for the stored preset.
        QCOMPARE(exported, presetMessage(storedPreset()));
    }

    void exportThenImportGivesTheSamePreset_data()
    {
        QTest::addColumn<QVariantMap>("preset");
        QTest::newRow("factory preset") << FactoryPreset::values();
        QTest::newRow("every kind of value edited") << editedPreset();
    }

    // Exported, then the controls changed: importing brings back every value, and sends once.
    void exportThenImportGivesTheSamePreset()
    {
        QFETCH(QVariantMap, preset);
        writeFile(file("preset.json"), presetDocument(preset));
        openEditor();
        connectController();
        choose("openPreset", file("preset.json"));
        expectSent(1, preset);
        choose("exportSysEx", file("preset.syx"));

        // Four changes in a row go out as one send, the second in total.
        window->form()->midi_channel->setValue(16);
        window->form()->bend_range->setValue(3);
        window->form()->pressure_sensitivity->setValue(61);
        window->settingsDialog()->ui()->velocity_curve->setCurrentText("Invert");
        expectSent(2, storedPreset());
        // Ensures the import below has something to restore.
        QVERIFY(storedPreset() != preset);

        choose("importSysEx", file("preset.syx"));
        QCOMPARE(storedPreset(), preset);
        expectShown(preset);
        QCOMPARE(readFile(presetPath()), presetDocument(preset));
        expectSent(3, preset);
    }

    // Decoded over a base that differs in every transmitted value: each text comes back as the
    // label of its own kind, each number with its sign; keys the message does not carry keep
    // the base's values.
    void importedValuesTakeTheirKindFromTheKey()
    {
        const SysExEncode encoder;
        PresetMessageReader reader(encoder);
        // An empty string from read means the message was accepted.
        QCOMPARE(reader.read(presetMessage(editedPreset())), QString());
        QVariantMap base = FactoryPreset::values();
        // Every transmitted key is first set to 99, so any key the reader fails to overwrite shows
        // up as 99 in the comparison.
        for (const QString &key : encoder.presetKeys)
            base[key] = 99;
        // These two keys keep the base's values in the expected map, so the message must not
        // overwrite them.
        base["Keyboard_CC_03_Control_Number"] = 5;
        base["Controller_Key_0_Mode_Pressure_Note"] = QString("Pressure");

        const QVariantMap decoded = reader.presetOver(base);

        QVariantMap expected = editedPreset();
        expected["Keyboard_CC_03_Control_Number"] = 5;
        expected["Controller_Key_0_Mode_Pressure_Note"] = QString("Pressure");
        // The whole-map comparison also checks types: a label decoded as a number, or a number as
        // text, fails here.
        QCOMPARE(decoded, expected);
    }

    // An empty name means no file is made and the command is given missing.json; headline must
    // match exactly, why need only appear in the message.
    void refusalsLeaveThePresetUntouched_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("why");

        const QString notOpened = "Preset not opened";
        const QString notImported = "SysEx not imported";
        QTest::newRow("open: no such file")
            << "openPreset" << "" << QByteArray() << notOpened << "missing.json could not be opened. It does not exist.";
        QTest::newRow("open: a folder") << "openPreset" << "folder" << QByteArray() << notOpened
                                        << "folder could not be opened. It is a folder, a pipe or a device, not a file.";
        QTest::newRow("open: a FIFO") << "openPreset" << "fifo" << QByteArray() << notOpened
                                      << "fifo could not be opened. It is a folder, a pipe or a device, not a file.";
        QTest::newRow("open: empty") << "openPreset" << "empty.json" << QByteArray("\n") << notOpened
                                     << "empty.json could not be opened. It is empty.";
        QTest::newRow("open: cut off") << "openPreset" << "cut.json" << QByteArray(R"({"Preset": {"Globals_Gain": 1)")
                                       << notOpened << "cut.json could not be opened. It is damaged: it is not valid JSON.";
        QTest::newRow("open: binary") << "openPreset" << "noise.json" << QByteArray("\xF0\x00\x01\xF7", 4) << notOpened
                                      << "noise.json could not be opened. It is damaged: it is not valid JSON.";
        QTest::newRow("open: a list") << "openPreset" << "list.json" << QByteArray("[1, 2]") << notOpened
                                      << "list.json could not be opened. It is damaged: it holds no JSON object.";
        QTest::newRow("open: no preset") << "openPreset" << "other.json" << QByteArray(R"({"Name": "N-Plank"})")
                                         << notOpened << "other.json could not be opened. It holds no preset.";
        QTest::newRow("open: preset not an object")
            << "openPreset" << "number.json" << QByteArray(R"({"Preset": 3})") << notOpened
            << "number.json could not be opened. It is damaged: its \"Preset\" is not an object.";
        // 5 << 20 is 5,242,880 spaces; the expected reason is the size, not invalid JSON, so the
        // size is checked first.
        QTest::newRow("open: huge") << "openPreset" << "huge.json" << QByteArray(5 << 20, ' ') << notOpened
                                    << "huge.json could not be opened. It is far too large for a preset file.";

        QByteArray message = presetMessage(editedPreset());
        QByteArray crc = message;
        // Byte 12 damaged must be reported as a header line CRC mismatch, and byte 400 as a sum
        // byte mismatch.
        damage(crc, 12);
        QByteArray sum = message;
        damage(sum, 400);
        QByteArray header = message;
        // Overwriting the byte at index 3 must be refused as a header mismatch rather than a
        // checksum one.
        header[3] = 0x20;
        QTest::newRow("import: no such file") << "importSysEx" << "" << QByteArray() << notImported
                                              << "missing.json cannot be read: No such file or directory.";
        QTest::newRow("import: a FIFO") << "importSysEx" << "fifo" << QByteArray() << notImported
                                        << "fifo cannot be read: it is not a regular file.";
        // A JSON preset document offered to import is refused on its length alone.
        QTest::newRow("import: a preset file") << "importSysEx" << "preset.json" << presetDocument(editedPreset())
                                               << notImported << "it is longer than a preset message, 561 bytes.";
        // The first 300 bytes alone must be refused as not a SysEx message at all.
        QTest::newRow("import: cut off") << "importSysEx" << "cut.syx" << message.left(300) << notImported
                                         << "cut.syx cannot be imported: not a SysEx message";
        // One extra 0xF7 after a complete message must be refused as too long.
        QTest::newRow("import: one byte more")
            << "importSysEx" << "long.syx" << message + char(0xF7) << notImported << "it is longer than a preset message";
        QTest::newRow("import: header line damaged")
            << "importSysEx" << "crc.syx" << crc << notImported << "header line CRC mismatch";
        QTest::newRow("import: a value damaged") << "importSysEx" << "sum.syx" << sum << notImported << "sum byte mismatch";
        QTest::newRow("import: another product") << "importSysEx" << "other.syx" << header << notImported
                                                 << "other.syx cannot be imported: not an N-Plank preset message: header bytes";
        QTest::newRow("import: empty") << "importSysEx" << "empty.syx" << QByteArray() << notImported
                                       << "empty.syx cannot be imported: not a SysEx message";
    }

    // Nothing is stored, shown, written, sent or recorded in the history; the notice names the
    // file and what is wrong with it.
    void refusalsLeaveThePresetUntouched()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, headline);
        QFETCH(QString, why);
        // An empty name gives missing.json, which the setup below never creates.
        QString path = file(name.isEmpty() ? QString("missing.json") : name);
        if (name == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (name == "fifo")
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (!name.isEmpty())
            writeFile(path, content);

        // The controller is connected before the snapshot so that any send the refusal caused
        // would be recorded.
        openEditor();
        connectController();
        const QVariantMap before = storedPreset();
        const QByteArray fileBefore = readFile(presetPath());
        choose(command.toLatin1().constData(), path);

        const NoticeDialog::Notice *notice = window->notices()->current();
        QVERIFY(notice);
        QCOMPARE(notice->headline, headline);
        QVERIFY2(notice->message.contains(why), qPrintable(notice->message));
        // The notice names the path in the platform's native separators.
        QVERIFY(notice->message.contains(QDir::toNativeSeparators(path)));
        QVERIFY(notice->message.endsWith("Your current settings are unchanged."));
        QCOMPARE(storedPreset(), before);
        expectShown(before);
        QVERIFY(!window->presetHistory()->canUndo());
        // No send may even be pending, let alone received.
        QVERIFY(!window->presetInterface()->sendDelayRunning());
        QVERIFY(receivesNoMorePresets(0));
        QCOMPARE(readFile(presetPath()), fileBefore);
        // A refused file must not enter the recent list.
        QVERIFY(window->presetFiles()->recentFiles().isEmpty());
    }

    void writeFailuresAreTold_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("headline");
        QTest::newRow("save as") << "savePresetAs" << "Preset not saved";
        QTest::newRow("export") << "exportSysEx" << "SysEx not exported";
    }

    // Into a folder that is not there: the notice says so, and nothing is remembered.
    void writeFailuresAreTold()
    {
        QFETCH(QString, command);
        QFETCH(QString, headline);
        openEditor();
        // The gone folder does not exist in a fresh temporary folder, so the write fails.
        const QString path = file("gone/preset.out");
        choose(command.toLatin1().constData(), path);
        const NoticeDialog::Notice *notice = window->notices()->current();
        QVERIFY(notice);
        QCOMPARE(notice->headline, headline);
        QVERIFY2(notice->message.startsWith(QDir::toNativeSeparators(path) + " could not be written. "),
                 qPrintable(notice->message));
        QVERIFY(!QFile::exists(path));
        QVERIFY(window->presetFiles()->recentFiles().isEmpty());
    }

    // A cancelled file dialog does nothing.
    void cancelledChoiceDoesNothing()
    {
        openEditor();
        const QVariantMap before = storedPreset();
        const QByteArray fileBefore = readFile(presetPath());
        // Each command gets an empty path, the same as a cancelled dialog.
        for (const char *command : {"openPreset", "savePresetAs", "exportSysEx", "importSysEx"})
            choose(command, QString());
        QVERIFY(!window->notices()->current());
        QCOMPARE(storedPreset(), before);
        QVERIFY(!window->presetHistory()->canUndo());
        QCOMPARE(readFile(presetPath()), fileBefore);
        QVERIFY(window->presetFiles()->recentFiles().isEmpty());
    }

    // Newest first, each once, kept across restarts; choosing one opens it.
    void openRecentListsTheLatestFiles()
    {
        openEditor();
        for (const char *name : {"a.json", "b.json", "c.json", "d.json", "e.json", "f.json", "g.json"})
            choose("savePresetAs", file(name));
        // After g the list is g f e d c b, a having dropped off at the seventh save; opening c
        // moves it to the front: c g f e d b.
        choose("openPreset", file("c.json"));
        const QStringList expected{file("c.json"), file("g.json"), file("f.json"), file("e.json"), file("d.json"),
                                   file("b.json")};
        QCOMPARE(window->presetFiles()->recentFiles(), expected);

        // Resetting the window stands in for a restart; the list must come back from what the
        // editor stored.
        window.reset();
        // b is rewritten before the restart so that opening it from the menu is seen by its
        // content.
        writeFile(file("b.json"), presetDocument(editedPreset()));
        openEditor();
        QMenu *recent = window->menus()->menuBar()->findChild<QMenu *>("OpenRecentMenu");
        QVERIFY(recent->menuAction()->isEnabled());
        QStringList listed;
        for (QAction *entry : recent->actions())
            listed << entry->text();
        QCOMPARE(listed, expected);
        // The last entry is b.json, the oldest kept.
        recent->actions().last()->trigger();
        QCOMPARE(storedPreset(), editedPreset());
        // Opening from the menu moves the entry to the front.
        QCOMPARE(window->presetFiles()->recentFiles().first(), file("b.json"));
    }

    void undoAndRedoSendOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("an edit") << "edit";
        QTest::newRow("a slider burst") << "burst";
        QTest::newRow("a revert") << "revert";
    }

    // Each change is one step: undone, the preset before it is stored, shown and sent once;
    // redone, the one after it.
    void undoAndRedoSendOnce()
    {
        QFETCH(QString, change);
        openEditor();
        connectController();
        const QVariantMap before = storedPreset();
        QVERIFY(!window->menus()->undoAction()->isEnabled());

        if (change == "edit") {
            window->form()->midi_channel->setValue(11);
        } else if (change == "burst") {
            // Thirteen velocity values, 70 to 250 in steps of 15, then the bend range: all of it
            // one step and one send.
            for (int value = 70; value <= 250; value += 15)
                window->form()->velocity_sensitivity->setValue(value);
            window->form()->bend_range->setValue(4);
        } else {
            item("revertPreset")->trigger();
        }
        expectSent(1, storedPreset());
        const QVariantMap after = storedPreset();
        // The revert row depends on this too: init's preset differs from the factory's, so
        // reverting changes something.
        QVERIFY(after != before);
        QVERIFY(window->menus()->undoAction()->isEnabled());
        QVERIFY(!window->menus()->redoAction()->isEnabled());

        // Ctrl+Z undoes; Ctrl+Shift+Z below redoes.
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(storedPreset(), before);
        expectShown(before);
        QVERIFY(!window->menus()->undoAction()->isEnabled());
        QVERIFY(window->menus()->redoAction()->isEnabled());
        expectSent(2, before);

        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(storedPreset(), after);
        expectShown(after);
        QVERIFY(window->menus()->undoAction()->isEnabled());
        QVERIFY(!window->menus()->redoAction()->isEnabled());
        expectSent(3, after);
    }

    // Undone before its send went out: the controller gets the preset from before, once, and
    // never the edit.
    void undoBeforeTheSendSendsOnlyTheUndone()
    {
        openEditor();
        connectController();
        const QVariantMap before = storedPreset();
        // Two values on one control before any send form a single step, so one undo empties the
        // history.
        window->form()->pressure_sensitivity->setValue(80);
        window->form()->pressure_sensitivity->setValue(90);
        window->menus()->undoAction()->trigger();
        QCOMPARE(storedPreset(), before);
        expectSent(1, before);
        QVERIFY(!window->menus()->undoAction()->isEnabled());
    }

    // Steps follow each other back to the start, and a new edit after an undo drops what could
    // have been redone.
    void stepsUndoInTurn()
    {
        openEditor();
        connectController();
        const QVariantMap start = storedPreset();
        const int tiltBefore = window->form()->tilt_cc->value();
        window->form()->midi_channel->setValue(7);
        expectSent(1, storedPreset());
        const QVariantMap first = storedPreset();
        item("revertSensitivities")->trigger();
        window->form()->tilt_cc->setValue(20);
        expectSent(2, storedPreset());

        // The revert and the edit right after it are two steps, though sent together.
        window->menus()->undoAction()->trigger();
        // One undo brings tilt back, yet the preset still differs from first: the revert remains
        // its own step.
        QCOMPARE(window->form()->tilt_cc->value(), tiltBefore);
        QVERIFY(storedPreset() != first);
        window->menus()->undoAction()->trigger();
        QCOMPARE(storedPreset(), first);
        window->menus()->undoAction()->trigger();
        QCOMPARE(storedPreset(), start);
        QVERIFY(!window->menus()->undoAction()->isEnabled());
        // Three undos in a row produce one send, the fourth preset being the starting one.
        expectSent(3, start);

        window->menus()->redoAction()->trigger();
        QCOMPARE(storedPreset(), first);
        // A new edit after a redo clears what could be redone; the undo that follows lands on
        // first, not on start.
        window->form()->pressure_cc->setValue(3);
        QVERIFY(!window->menus()->redoAction()->isEnabled());
        window->menus()->undoAction()->trigger();
        QCOMPARE(storedPreset(), first);
        expectSent(4, first);
    }

    // An edit moved back to where it began is no step.
    void editUndoneByHandLeavesNoStep()
    {
        openEditor();
        window->form()->midi_channel->setValue(9);
        // Stored channel 4 is shown as 5, so setting 5 puts the preset back where it began.
        window->form()->midi_channel->setValue(5);
        QVERIFY(!window->menus()->undoAction()->isEnabled());
    }

    // While a dialog is open no menu command may change what is behind it.
    void commandsWaitWhileADialogIsOpen()
    {
        openEditor();
        // The edit and the save give undo and the recent menu something to offer, so their
        // disabling below means something.
        window->form()->midi_channel->setValue(9);
        choose("savePresetAs", file("a.json"));
        window->dialogs()->open(window->firmwareDialogs()->aboutHost());
        for (const char *name : {"undo", "redo", "openPreset", "savePresetAs", "importSysEx", "exportSysEx"})
            QVERIFY2(!item(name)->isEnabled(), name);
        QVERIFY(!window->menus()->menuBar()->findChild<QMenu *>("OpenRecentMenu")->menuAction()->isEnabled());
        // The shortcut must do nothing while the dialog is open: the channel stays at 9.
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window->form()->midi_channel->value(), 9);

        window->dialogs()->close(window->firmwareDialogs()->aboutHost());
        for (const char *name : {"undo", "openPreset", "savePresetAs", "importSysEx", "exportSysEx"})
            QVERIFY2(item(name)->isEnabled(), name);
        // Redo stays disabled after the dialog closes, because nothing was undone.
        QVERIFY(!item("redo")->isEnabled());
        QVERIFY(window->menus()->menuBar()->findChild<QMenu *>("OpenRecentMenu")->menuAction()->isEnabled());
    }
};

// QTEST_MAIN supplies main and the application object and runs every slot in turn.
QTEST_MAIN(TestPresetFiles)
#include "tst_presetfiles.moc"
