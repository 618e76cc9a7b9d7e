/*
 * Checks the preset store's handling of its one JSON preset file, nplank.json, from start-up
 * reading through edits, delayed sends and saves. Each case makes a PresetFolder, often seeds the
 * file, and drives a PresetInterface by calling its slots directly in the order the editor window
 * does: slotSetJsonPath before slotReadJson, slotStoreJson after restartSendDelay, and
 * slotWriteJson or save to persist. Outcomes are observed through the bytes on disk, the files
 * left in the folder, the jsonMap document and QSignalSpy counts on the store's signals. File
 * faults such as a size cap, read-only permissions or another program rewriting the file are
 * staged with the helpers from fileFaults.h and testFiles.h.
 */
#include "fileFaults.h"
#include "preset/FactoryPreset.h"
#include "preset/KeptCopy.h"
#include "preset/PresetFile.h"
#include "preset/PresetInterface.h"
#include "testFiles.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>

namespace {

// What the editor window does on every edit: restart the delayed send, store the value.
void edit(PresetInterface &store, const QString &key, const QVariant &value)
{
    // The delay restart comes before the store so that a send tick cannot land between storing the
    // value and restarting the wait.
    store.restartSendDelay();
    store.slotStoreJson(key, value);
}

// As the window does at start-up: the file found, then read.
void readAtStart(PresetInterface &store)
{
    // slotReadJson needs the path set first; cases that skip this helper call both slots
    // themselves in the same order.
    store.slotSetJsonPath();
    store.slotReadJson();
}

// Gives the "Preset" member as a map, or an empty map when it is missing or is not an object,
// since QVariant::toMap yields an empty map for other types.
QVariantMap presetOf(const QVariantMap &document)
{
    return document.value(QStringLiteral("Preset")).toMap();
}

// Same lookup on the store's live document, so checks see what the store holds rather than what is
// on disk.
QVariantMap presetOf(const PresetInterface &store)
{
    return presetOf(store.jsonMap);
}

// A preset file in the layout the store writes, with a member beside "Preset".
const QByteArray kStoredFile = R"({
    "Other": {
        "list": [
            1,
            2.5,
            "x"
        ]
    },
    "Preset": {
        "Keyboard_CC_00_Gain": 90,
        "Keyboard_Global_Program_Change_A": -1,
        "Keyboard_Velocity_Curve": "Sine"
    }
}
)";

} // namespace

// Each private slot is one QtTest case, and a slot ending in _data supplies the rows for the case
// of the same name. Cases share no state: every one builds its own folder and store, so their
// order does not matter.
class TestPresetInterface : public QObject
{
    Q_OBJECT

private slots:
    // The preset file

    void writesQtIndentedLayoutInKeyOrder_data()
    {
        // The expected text for each row is compared byte for byte, so indentation, key order and
        // the final newline are all part of the check.
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<QByteArray>("text");
        // An empty map is still written as an object with a trailing newline, not as an empty
        // file.
        QTest::newRow("empty document") << QVariantMap() << QByteArray("{\n}\n");
        // Keys come out sorted as QVariantMap orders them, with capitals first ("B" before "a").
        // The double 127.0 is written as 127, so whole numbers lose their decimal point.
        QTest::newRow("numbers, texts, order")
            << QVariantMap{{"Preset", QVariantMap{{"b", 127.0}, {"a", -1}, {"B", QStringLiteral("Sine")}, {"c", 0}}},
                           {"Other", QStringLiteral("kept")}}
            << QByteArray("{\n"
                          "    \"Other\": \"kept\",\n"
                          "    \"Preset\": {\n"
                          "        \"B\": \"Sine\",\n"
                          "        \"a\": -1,\n"
                          "        \"b\": 127,\n"
                          "        \"c\": 0\n"
                          "    }\n"
                          "}\n");
    }
    void writesQtIndentedLayoutInKeyOrder()
    {
        QFETCH(QVariantMap, document);
        QFETCH(QByteArray, text);
        PresetFolder folder;
        PresetInterface store;
        store.slotSetJsonPath();
        // The document is set directly, bypassing slotReadJson, so the bytes written depend only
        // on this map.
        store.jsonMap = document;
        store.slotWriteJson();
        QCOMPARE(readFile(folder.path()), text);
    }

    void writesTheFactoryPreset()
    {
        PresetFolder folder;
        PresetInterface store;
        // A non-preset member set beforehand must survive next to the factory preset, as the
        // "Other": 5 prefix checked below shows.
        store.jsonMap.insert(QStringLiteral("Other"), 5);
        store.slotWriteDefaultJson();

        const QByteArray text = readFile(folder.path());
        QVERIFY(text.startsWith("{\n    \"Other\": 5,\n    \"Preset\": {\n        \"CV_Gate_Articulation\": 1,\n"));
        QVERIFY(text.endsWith("        \"Preset_Name\": \"Default Preset\"\n    }\n}\n"));
        // The line count pins the size of the factory preset as written, so adding or dropping a
        // factory key fails here as well as in the key comparison below.
        QCOMPARE(text.count('\n'), 494 + 5);

        const QVariantMap document = QJsonDocument::fromJson(text).toVariant().toMap();
        QCOMPARE(document.value(QStringLiteral("Other")).toInt(), 5);
        const QVariantMap preset = document.value(QStringLiteral("Preset")).toMap();
        const QVariantMap defaults = FactoryPreset::values();
        // Keys are compared as whole sorted lists, so an extra or a missing key fails the check
        // even where all shared values match.
        QCOMPARE(preset.keys(), defaults.keys());
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            const QVariant read = preset.value(it.key());
            // Text values must come back as text, and numbers are compared after toInt, so the
            // numeric type that JSON reading gives back does not matter.
            const bool isText = it.value().userType() == QMetaType::QString;
            QCOMPARE(read.userType() == QMetaType::QString, isText);
            QCOMPARE(isText ? read : QVariant(read.toInt()), it.value());
        }
    }

    // A complete file is written back byte for byte; one that lacks keys gets the factory's.
    void readWriteRoundTripKeepsTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("written");
        // The expected "complete" file starts from the factory values and then overwrites them
        // with the stored file's own three, so the file's values win: its gain stays 90, not the
        // factory's.
        QVariantMap document = QJsonDocument::fromJson(kStoredFile).toVariant().toMap();
        QVariantMap completed = FactoryPreset::values();
        const QVariantMap own = presetOf(document);
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            completed.insert(it.key(), it.value());
        document.insert(QStringLiteral("Preset"), completed);
        // documentText is the writer's own layout, so the expected bytes follow any change to that
        // layout and the check is only about content.
        const QByteArray complete = PresetFile::documentText(document);
        QTest::newRow("complete") << complete << complete;
        // Reading the three-key file fills in the factory keys, so a plain write turns it into the
        // same text as the complete row.
        QTest::newRow("three keys") << kStoredFile << complete;
    }
    void readWriteRoundTripKeepsTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, written);
        PresetFolder folder;
        writeFile(folder.path(), content);
        PresetInterface store;
        readAtStart(store);

        store.slotWriteJson();
        QCOMPARE(readFile(folder.path()), written);

        // Changing one key must alter exactly one line: the expected text is the earlier output
        // with only the gain line swapped from 90 to 127.
        store.slotStoreJson(QStringLiteral("Keyboard_CC_00_Gain"), 127);
        store.slotWriteJson();
        QCOMPARE(readFile(folder.path()), QByteArray(written).replace("\"Keyboard_CC_00_Gain\": 90,", "\"Keyboard_CC_00_Gain\": 127,"));
        QVERIFY(readFile(folder.path()) != written);
    }

    void readReplacesTheDocument_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QVariantMap>("document");
        // Every content the parser rejects ends in this document: the factory preset alone, with
        // no other members.
        const QVariantMap factory{{"Preset", FactoryPreset::values()}};
        QVariantMap completed = FactoryPreset::values();
        // The object row keeps its own key "A" and its "Other" member, and gets the factory keys
        // added to its preset.
        completed.insert("A", 1.0);
        QTest::newRow("empty file") << QByteArray() << factory;
        QTest::newRow("array at the top") << QByteArray("[{\"Preset\": {}}]") << factory;
        QTest::newRow("stray comma") << QByteArray("{\"Preset\": {\"A\": 1,}}") << factory;
        // Half of kStoredFile stops mid-object, which the JSON parser rejects.
        QTest::newRow("cut short") << kStoredFile.left(kStoredFile.size() / 2) << factory;
        QTest::newRow("object")
            << QByteArray("{\"Preset\": {\"A\": 1}, \"Other\": \"x\"}")
            << QVariantMap{{"Preset", completed}, {"Other", QStringLiteral("x")}};
    }
    void readReplacesTheDocument()
    {
        QFETCH(QByteArray, content);
        QFETCH(QVariantMap, document);
        PresetFolder folder;
        writeFile(folder.path(), content);
        PresetInterface store;
        // An entry made before reading must be gone afterwards, so reading replaces the whole
        // document instead of merging into it.
        store.jsonMap.insert(QStringLiteral("Earlier"), 1);
        store.slotSetJsonPath();
        // The debug line is declared for every row, the unparsable ones included, so the store
        // logs it whenever a file is present, whatever it holds.
        QTest::ignoreMessage(QtDebugMsg, "JSON Found");
        store.slotReadJson();
        QCOMPARE(store.jsonMap, document);
    }

    // A first start: nothing is created until the preset is saved, and then it is the factory's.
    void startsWithoutFileFromTheFactoryPreset()
    {
        PresetFolder folder;
        PresetInterface store;
        // Having no file at all is a normal first start, so the signal that tells of a factory
        // fallback must stay silent.
        QSignalSpy told(&store, &PresetInterface::signalFactoryPresetLoaded);
        store.slotSetJsonPath();
        QTest::ignoreMessage(QtDebugMsg, "WARNING: JSON not found");
        store.slotReadJson();
        // Reading alone creates nothing on disk; the file appears only with the first write below.
        QVERIFY(!QFile::exists(folder.path()));
        QCOMPARE(presetOf(store), FactoryPreset::values());
        QCOMPARE(told.count(), 0);

        store.slotWriteJson();
        QCOMPARE(readFile(folder.path()), PresetFile::documentText({{"Preset", FactoryPreset::values()}}));
    }

    void missingFolderIsReportedAndLeftAlone()
    {
        // The folder object is made without creating the directories, so the preset path's parent
        // does not exist.
        PresetFolder folder(false);
        PresetInterface store;
        store.slotSetJsonPath();
        QTest::ignoreMessage(QtDebugMsg, "WARNING: JSON not found");
        store.slotReadJson();
        QCOMPARE(presetOf(store), FactoryPreset::values());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot write "));
        store.slotWriteJson();
        // save reports failure as a non-empty message, unlike slotWriteJson, which only logs it.
        QVERIFY(!store.save().isEmpty());
        // The write does not create the missing Resources directory to make room for the file.
        QVERIFY(!QDir(folder.dir.path() + QStringLiteral("/Resources")).exists());
    }

    void readOnlyFileIsReadButNotWritten()
    {
        PresetFolder folder;
        writeFile(folder.path(), kStoredFile);
        // The file is made read-only, and the directory loses write access for group and others,
        // so the write below must fail.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile::setPermissions(folder.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                     | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        PresetInterface store;
        store.slotSetJsonPath();

        // The scope drops root rights where it can; as root the permission bits would not stop the
        // write and the case could not show a failure.
        UnprivilegedScope unprivileged;
        if (!unprivileged.isUnprivileged())
            QSKIP("Cannot leave root here, and root may write any file");
        QTest::ignoreMessage(QtDebugMsg, "JSON Found");
        store.slotReadJson();
        QCOMPARE(presetOf(store).value(QStringLiteral("Keyboard_Velocity_Curve")).toString(), QStringLiteral("Sine"));

        store.slotStoreJson(QStringLiteral("Keyboard_CC_00_Gain"), 127);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot write "));
        store.slotWriteJson();
        // The edit to 127 stays in the store only; the file keeps its original bytes.
        QCOMPARE(readFile(folder.path()), kStoredFile);
    }

    // A write that fails part way (here: a file size cap, as a full disk) leaves the old file.
    void failedWriteLeavesTheOldFileWhole()
    {
        PresetFolder folder;
        writeFile(folder.path(), kStoredFile);
        PresetInterface store;
        store.slotSetJsonPath();
        // A full factory preset is much larger than the 1000-byte cap set below, so the write must
        // stop part way.
        store.jsonMap.insert(QStringLiteral("Preset"), FactoryPreset::values());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot write "));
        {
            // The limit lives only inside these braces, so the checks after them read files
            // without it.
            FileSizeLimit limit(1000);
            store.slotWriteJson();
        }
        QCOMPARE(readFile(folder.path()), kStoredFile);
        // The failed write leaves no partial or temporary file next to the original.
        QCOMPARE(folder.files(), QStringList{"nplank.json"});
    }

    void unreadableFileIsKeptBeforeItIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("kept");
        // The three kept rows hold content that is present but does not parse, which a write over
        // it would destroy.
        QTest::newRow("stray comma") << QByteArray("{\"Preset\": {\"A\": 1,}}") << true;
        QTest::newRow("cut short") << kStoredFile.left(kStoredFile.size() / 2) << true;
        QTest::newRow("array at the top") << QByteArray("[1, 2]\n") << true;
        // Empty or blank files hold nothing worth keeping, so no .unreadable copy is made for
        // them.
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("blank lines") << QByteArray("\n\n") << false;
        // A readable preset file is replaced in place, never set aside.
        QTest::newRow("preset file") << kStoredFile << false;
    }
    void unreadableFileIsKeptBeforeItIsReplaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, kept);
        PresetFolder folder;
        writeFile(folder.path(), content);
        PresetInterface store;
        readAtStart(store);
        store.slotStoreJson(QStringLiteral("Keyboard_Velocity_Curve"), QStringLiteral("Sine"));
        // Writing twice checks that the second write neither makes a second copy nor copies the
        // file the first write produced.
        store.slotWriteJson();
        store.slotWriteJson();

        const QByteArray written = readFile(folder.path());
        // Whatever the original held, the file now holds the store's document.
        QCOMPARE(QJsonDocument::fromJson(written).toVariant().toMap(), store.jsonMap);
        if (kept) {
            QCOMPARE(folder.files(), (QStringList{"nplank.json", "nplank.json.unreadable"}));
            QCOMPARE(readFile(folder.path("nplank.json.unreadable")), content);
        } else {
            QCOMPARE(folder.files(), QStringList{"nplank.json"});
        }
    }

    // Told: what the musician would otherwise lose without a word. Kept: what a write would lose.
    void fileWithoutPresetIsToldAndSetAsideAtStart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("told");
        QTest::addColumn<bool>("kept");
        // An empty file is not told: it is treated like a missing one. A file with no "Preset" is
        // told but not kept, because a write keeps its other members.
        QTest::newRow("empty") << QByteArray() << false << false;
        QTest::newRow("junk") << QByteArray("junk") << true << true;
        QTest::newRow("array") << QByteArray("[1,2,3]") << true << true;
        QTest::newRow("no Preset") << QByteArray("{\"Other\": 1}") << true << false;
        QTest::newRow("Preset not an object") << QByteArray("{\"Preset\": [7]}") << true << true;
        QTest::newRow("preset file") << kStoredFile << false << false;
    }
    void fileWithoutPresetIsToldAndSetAsideAtStart()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, told);
        QFETCH(bool, kept);
        PresetFolder folder;
        writeFile(folder.path(), content);
        PresetInterface store;
        QSignalSpy loaded(&store, &PresetInterface::signalFactoryPresetLoaded);
        readAtStart(store);
        // The signal carries the file path, a non-empty reason, and the path of the set-aside copy
        // or an empty string when nothing was kept.
        QCOMPARE(loaded.count(), told ? 1 : 0);
        if (told) {
            QCOMPARE(loaded.first().at(0).toString(), folder.path());
            QVERIFY(!loaded.first().at(1).toString().isEmpty());
            QCOMPARE(loaded.first().at(2).toString(), kept ? folder.path("nplank.json.unreadable") : QString());
        }
        if (kept) {
            QCOMPARE(readFile(folder.path("nplank.json.unreadable")), content);
            // In the kept rows the damaged file has already been replaced at read time by the
            // store's document; in the others it is untouched until a write.
            QCOMPARE(readFile(folder.path()), PresetFile::documentText(store.jsonMap));
        } else {
            QCOMPARE(readFile(folder.path()), content);
        }
        // However often it is written now, the damaged file is kept once.
        store.slotWriteJson();
        QCOMPARE(folder.files().size(), kept ? 2 : 1);
    }

    void savesAfterEachDelayedSend()
    {
        PresetFolder folder;
        writeFile(folder.path(), kStoredFile);
        PresetInterface store;
        readAtStart(store);
        QSignalSpy sent(&store, &PresetInterface::signalSendEncodedJson);
        const auto savedGain = [&folder] {
            return QJsonDocument::fromJson(readFile(folder.path())).toVariant().toMap().value("Preset").toMap().value("Keyboard_CC_00_Gain");
        };
        // The stored file's gain is 90, so the first loop pass expects the file still to show 90
        // before the send.
        int saved = 90;
        for (int value : {100, 101}) {
            edit(store, QStringLiteral("Keyboard_CC_00_Gain"), value);
            // After an edit, quietTicks timeouts are not enough: the gain on disk still shows the
            // previous save.
            for (int tick = 0; tick < PresetInterface::quietTicks; ++tick)
                store.slotSendTimeout();
            QCOMPARE(savedGain().toInt(), saved);
            store.slotSendTimeout();
            // One more tick sends and saves: for value 100 the send count is 100 - 99 = 1, for 101
            // it is 2, so each edit gives exactly one send.
            QCOMPARE(sent.count(), value - 99);
            QCOMPARE(savedGain().toInt(), value);
            // The save that follows a send writes the store's whole document, not just the changed
            // key.
            QCOMPARE(readFile(folder.path()), PresetFile::documentText(store.jsonMap));
            saved = value;
        }
    }

    // Another program may damage the file while the editor runs: the next save asks first, and
    // keeping the store's preset keeps the damaged file beside it.
    void fileDamagedAfterASaveIsKeptBeforeItIsReplaced_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("rewritten in place") << true;
        QTest::newRow("replaced by another file") << false;
    }
    void fileDamagedAfterASaveIsKeptBeforeItIsReplaced()
    {
        QFETCH(bool, inPlace);
        PresetFolder folder;
        writeFile(folder.path(), kStoredFile);
        PresetInterface store;
        readAtStart(store);
        // This first write records the file as the store last left it, so a later change by
        // someone else can be noticed.
        store.slotWriteJson();

        const QByteArray damaged = "{\"Preset\": ";
        if (inPlace) {
            writeFile(folder.path(), damaged);
        } else {
            writeFile(folder.path("other"), damaged);
            // The path now names a different file rather than new bytes in the old one; both kinds
            // of change must be caught.
            QCOMPARE(::rename(QFile::encodeName(folder.path("other")).constData(), QFile::encodeName(folder.path()).constData()), 0);
        }
        edit(store, QStringLiteral("Keyboard_CC_00_Gain"), 100);
        QSignalSpy asked(&store, &PresetInterface::signalChangedElsewhere);
        // Instead of writing, the store raises signalChangedElsewhere and leaves the damaged bytes
        // on disk.
        store.slotWriteJson();
        QCOMPARE(asked.count(), 1);
        QCOMPARE(readFile(folder.path()), damaged);
        // keepMine returns an empty string on success; it sets the damaged file aside as
        // .unreadable and then writes the store's document.
        QVERIFY(store.keepMine().isEmpty());
        QCOMPARE(folder.files(), (QStringList{"nplank.json", "nplank.json.unreadable"}));
        QCOMPARE(readFile(folder.path("nplank.json.unreadable")), damaged);
        QCOMPARE(readFile(folder.path()), PresetFile::documentText(store.jsonMap));
    }

    void earlierKeptFileIsNotOverwritten()
    {
        PresetFolder folder;
        // An earlier .unreadable copy already exists, so the new one must take a numbered name
        // instead.
        writeFile(folder.path("nplank.json.unreadable"), "first");
        writeFile(folder.path(), "second");
        PresetInterface store;
        store.slotSetJsonPath();
        // No read was done, so the store's document is empty and is written as "{\n}\n" after
        // "second" is set aside.
        store.slotWriteJson();
        QCOMPARE(readFile(folder.path("nplank.json.unreadable")), QByteArray("first"));
        // The first free name gets ".1" appended; the older copy keeps "first".
        QCOMPARE(readFile(folder.path("nplank.json.unreadable.1")), QByteArray("second"));
        QCOMPARE(readFile(folder.path()), QByteArray("{\n}\n"));
    }

    void unreadableFileThatCannotBeKeptIsNotReplaced()
    {
        PresetFolder folder;
        // The content is over 4000 bytes, too large for a copy under the 1000-byte cap, so setting
        // it aside fails.
        const QByteArray content = "{\"Preset\": " + QByteArray(4000, ' ');
        writeFile(folder.path(), content);
        PresetInterface store;
        store.slotSetJsonPath();
        // Both warnings are expected: the copy fails, and then the write reports that it cannot go
        // ahead.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot keep unreadable preset file "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot write "));
        {
            FileSizeLimit limit(1000);
            store.slotWriteJson();
        }
        // Without a copy to fall back on, the unparsable file is left exactly as it was.
        QCOMPARE(readFile(folder.path()), content);
    }

    // A damaged file is set aside once, however often its replacement fails after that.
    void damagedFileIsKeptOnceWhileItCannotBeReplaced()
    {
        PresetFolder folder;
        const QByteArray content = "junk";
        writeFile(folder.path(), content);
        PresetInterface store;
        store.slotSetJsonPath();
        // Three warnings are registered: one from the read, which tries to replace the junk at
        // start, and one for each of the two writes after it.
        constexpr int kAttempts = 3;
        for (int attempt = 0; attempt < kAttempts; ++attempt)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot write "));
        {
            // Room for the damaged file's copy, not for the factory preset written over it.
            FileSizeLimit limit(1000);
            store.slotReadJson();
            for (int attempt = 1; attempt < kAttempts; ++attempt)
                store.slotWriteJson();
        }
        QCOMPARE(folder.files(), (QStringList{"nplank.json", "nplank.json.unreadable"}));
        QCOMPARE(readFile(folder.path("nplank.json.unreadable")), content);
        // Every replacement failed, so the junk is still the file and only one copy exists.
        QCOMPARE(readFile(folder.path()), content);
    }

    // Saves while the editor runs

    // A save that fails is told each time (the window decides what to tell again), and the file
    // is behind until a save succeeds; the edit stays in the store meanwhile.
    void failedSaveIsToldAndTheFileIsBehindUntilOneSucceeds()
    {
        PresetFolder folder;
        writeFile(folder.path(), kStoredFile);
        PresetInterface store;
        readAtStart(store);
        // Three spies: a failure is told on every attempt, the behind flag only when it flips, and
        // success only once a save completes.
        QSignalSpy failed(&store, &PresetInterface::signalSaveFailed);
        QSignalSpy behind(&store, &PresetInterface::signalFileBehindChanged);
        QSignalSpy saved(&store, &PresetInterface::signalSaved);
        edit(store, QStringLiteral("Keyboard_CC_00_Gain"), 127);
        for (int attempt = 0; attempt < 2; ++attempt)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot write "));
        {
            FileSizeLimit limit(1000);
            store.slotWriteJson();
            store.slotWriteJson();
        }
        // Two failed writes give two failure signals, each with the path and a non-empty reason.
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.first().at(0).toString(), folder.path());
        QVERIFY(!failed.first().at(1).toString().isEmpty());
        QVERIFY(store.isFileBehind());
        // The behind flag changed once, from false to true, even though two saves failed.
        QCOMPARE(behind.count(), 1);
        QCOMPARE(readFile(folder.path()), kStoredFile);
        QCOMPARE(saved.count(), 0);

        // Outside the limit the third write succeeds, the flag goes back to false (the second
        // change), and the edit 127 reaches the file.
        store.slotWriteJson();
        QCOMPARE(saved.count(), 1);
        QVERIFY(!store.isFileBehind());
        QCOMPARE(behind.count(), 2);
        QCOMPARE(presetOf(QJsonDocument::fromJson(readFile(folder.path())).toVariant().toMap()).value("Keyboard_CC_00_Gain").toInt(), 127);
    }

    // What another program made of the file since the store read or wrote it is never written
    // over unasked: the store waits for one of the three answers, and writes nothing meanwhile.
    void fileChangedByAnotherProgramIsNotWrittenOverUnasked_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("answer");
        // Three kinds of outside change times three answers give nine rows, each named "change,
        // answer".
        for (const char *change : {"edited", "replaced", "made where there was none"})
            for (const char *answer : {"reload theirs", "keep mine", "save mine elsewhere"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(change, answer))) << change << answer;
    }
    void fileChangedByAnotherProgramIsNotWrittenOverUnasked()
    {
        QFETCH(QString, change);
        QFETCH(QString, answer);
        PresetFolder folder;
        // For the "made" rows no file exists at start, so the store starts from the factory preset
        // and the other program's file is the first one on disk.
        const bool hadFile = change != "made where there was none";
        if (hadFile)
            writeFile(folder.path(), kStoredFile);
        PresetInterface store;
        readAtStart(store);
        QVariantMap theirs = FactoryPreset::values();
        // Their file differs from the factory preset only in the USB channel, 9, which makes a
        // reload easy to spot.
        theirs.insert("Keyboard_Global_USB_1_Channel", 9);
        const QByteArray theirFile = PresetFile::documentText({{"Preset", theirs}});
        if (change == "replaced") {
            writeFile(folder.path("other"), theirFile);
            QCOMPARE(::rename(QFile::encodeName(folder.path("other")).constData(), QFile::encodeName(folder.path()).constData()), 0);
        } else {
            writeFile(folder.path(), theirFile);
        }
        edit(store, QStringLiteral("Keyboard_CC_00_Gain"), 127);
        QSignalSpy asked(&store, &PresetInterface::signalChangedElsewhere);
        QSignalSpy failed(&store, &PresetInterface::signalSaveFailed);
        store.slotWriteJson();
        // A second write while the question is open asks no second time and writes nothing; save
        // also fails with a message.
        store.slotWriteJson();
        QVERIFY(!store.save().isEmpty());
        QCOMPARE(asked.count(), 1);
        // Being asked is not a failed save, so signalSaveFailed stays silent.
        QCOMPARE(failed.count(), 0);
        QVERIFY(store.isChangedElsewhere());
        QVERIFY(store.isFileBehind());
        QCOMPARE(readFile(folder.path()), theirFile);

        const QString elsewhere = folder.dir.filePath("mine.json");
        if (answer == "reload theirs") {
            // Reloading takes their file: channel 9 arrives and the 127 edit is dropped, leaving
            // their gain of 100, which comes from the factory values.
            store.reloadFromFile();
            QCOMPARE(presetOf(store).value("Keyboard_Global_USB_1_Channel").toInt(), 9);
            QCOMPARE(presetOf(store).value("Keyboard_CC_00_Gain").toInt(), 100);
        } else if (answer == "keep mine") {
            QVERIFY(store.keepMine().isEmpty());
            // Keeping mine sets their file aside as nplank.json.theirs before writing the store's
            // document over the path.
            QCOMPARE(store.keptCopyPath(), folder.path("nplank.json.theirs"));
            QCOMPARE(readFile(store.keptCopyPath()), theirFile);
            QCOMPARE(readFile(folder.path()), PresetFile::documentText(store.jsonMap));
        } else {
            // saveAs moves the store to the new path for later saves, leaving their file untouched
            // at the old one.
            QVERIFY(store.saveAs(elsewhere).isEmpty());
            QCOMPARE(store.filePath(), elsewhere);
            QCOMPARE(readFile(elsewhere), PresetFile::documentText(store.jsonMap));
            QCOMPARE(readFile(folder.path()), theirFile);
        }
        QVERIFY(!store.isChangedElsewhere());
        QVERIFY(!store.isFileBehind());
        // From then on the store saves as before.
        edit(store, QStringLiteral("Keyboard_CC_00_Gain"), 90);
        store.slotWriteJson();
        QCOMPARE(asked.count(), 1);
        QCOMPARE(readFile(store.filePath()), PresetFile::documentText(store.jsonMap));
    }

    // A file deleted meanwhile holds nothing to lose: the save makes it again.
    void fileDeletedByAnotherProgramIsWrittenAgain()
    {
        PresetFolder folder;
        writeFile(folder.path(), kStoredFile);
        PresetInterface store;
        readAtStart(store);
        QVERIFY(QFile::remove(folder.path()));
        QSignalSpy asked(&store, &PresetInterface::signalChangedElsewhere);
        store.slotWriteJson();
        // A missing file raises no question, and the save recreates it from the store's document.
        QCOMPARE(asked.count(), 0);
        QCOMPARE(readFile(folder.path()), PresetFile::documentText(store.jsonMap));
    }

    // Loading

    void valuesOutOfRangeAreBroughtInOnceAndTheFileKeptAsItWas()
    {
        PresetFolder folder;
        QVariantMap preset = FactoryPreset::values();
        // The file holds 16 for the channel and 200 for the control number, both outside what the
        // store accepts.
        preset.insert("Keyboard_Global_USB_1_Channel", 16);
        preset.insert("Keyboard_CC_00_Control_Number", 200);
        const QByteArray original = PresetFile::documentText({{"Preset", preset}});
        writeFile(folder.path(), original);
        PresetInterface store;
        QSignalSpy broughtIn(&store, &PresetInterface::signalBroughtIntoDomain);
        readAtStart(store);
        QCOMPARE(broughtIn.count(), 1);
        // The signal lists the changed keys in sorted order, and carries the path where the
        // original was kept.
        QCOMPARE(broughtIn.first().at(1).toStringList(),
                 QStringList({"Keyboard_CC_00_Control_Number", "Keyboard_Global_USB_1_Channel"}));
        QCOMPARE(broughtIn.first().at(2).toString(), folder.path("nplank.json.out-of-range"));
        QCOMPARE(readFile(folder.path("nplank.json.out-of-range")), original);
        QVERIFY(store.presetChangedAtLoad());
        // Each value is clamped to the nearest bound: 16 to 15 and 200 to 127.
        QCOMPARE(presetOf(store).value("Keyboard_Global_USB_1_Channel"), QVariant(15));
        QCOMPARE(presetOf(store).value("Keyboard_CC_00_Control_Number"), QVariant(127));
        // The corrected document is written back at load, with the original kept as
        // nplank.json.out-of-range.
        QCOMPARE(readFile(folder.path()), PresetFile::documentText(store.jsonMap));

        // A second store reading the corrected file finds nothing to bring in and makes no further
        // copy.
        PresetInterface again;
        QSignalSpy broughtInAgain(&again, &PresetInterface::signalBroughtIntoDomain);
        again.slotSetJsonPath();
        again.slotReadJson();
        QCOMPARE(broughtInAgain.count(), 0);
        QVERIFY(!again.presetChangedAtLoad());
        QCOMPARE(folder.files(), (QStringList{"nplank.json", "nplank.json.out-of-range"}));
    }

    // A rewrite in place cut short leaves the file empty (or damaged) and its last good content
    // kept: the store offers it and writes nothing until asked to.
    void emptiedFileWithItsLastGoodContentKeptOffersIt_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("copyKept");
        QTest::newRow("empty, copy kept") << QByteArray() << true;
        QTest::newRow("cut short, copy kept") << kStoredFile.left(40) << true;
        QTest::newRow("empty, no copy") << QByteArray() << false;
    }
    void emptiedFileWithItsLastGoodContentKeptOffersIt()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, copyKept);
        PresetFolder folder;
        writeFile(folder.path(), content);
        // keepLastGood returns an empty string on success and stores kStoredFile where
        // lastGoodPath points.
        if (copyKept)
            QCOMPARE(KeptCopy::keepLastGood(folder.path(), kStoredFile), QString());
        PresetInterface store;
        QSignalSpy offered(&store, &PresetInterface::signalGoodCopyFound);
        QSignalSpy factory(&store, &PresetInterface::signalFactoryPresetLoaded);
        readAtStart(store);
        QCOMPARE(offered.count(), copyKept ? 1 : 0);
        // The only row without a copy has empty content, so the expected count here is 0 in every
        // row: an empty file is not told, and a kept copy is offered instead of telling.
        QCOMPARE(factory.count(), !copyKept && !content.isEmpty() ? 1 : 0);
        QCOMPARE(presetOf(store), FactoryPreset::values());
        // While the offer is open the store holds the factory preset but does not write it over
        // the file.
        QCOMPARE(readFile(folder.path()), content);
        if (!copyKept)
            return;
        QCOMPARE(offered.first().at(0).toString(), folder.path());
        // The offer's third argument is the copy's path, and the copy still holds the last good
        // bytes.
        QCOMPARE(offered.first().at(2).toString(), KeptCopy::lastGoodPath(folder.path()));
        QCOMPARE(readFile(offered.first().at(2).toString()), kStoredFile);
    }

    // The indented layout of a file near the size limit can pass it: such a file is written
    // compact, and read again as it was.
    void aFileNearTheLimitIsSavedSoThatItCanBeReadAgain()
    {
        PresetFolder folder;
        // The file is built as "Other": [0, 0, ..., 0] followed by the compact factory preset, so
        // only the array makes it large.
        const QByteArray head = "{\"Other\":[";
        const QByteArray preset = QJsonDocument::fromVariant(QVariantMap{{"Preset", FactoryPreset::values()}})
                                      .toJson(QJsonDocument::Compact);
        // Tail starts with the array's last element and its closing bracket, then the compact
        // preset without its opening brace, joined by the comma.
        const QByteArray tail = "0]," + preset.mid(1);
        // Each element before the tail is "0,", two bytes; halving the room left after head and
        // tail gives how many fit, and the list then has zeros + 1 elements.
        const int zeros = int((PresetFile::maxFileSize - 1 - head.size() - tail.size()) / 2);
        QByteArray content = head + QByteArray(zeros * 2, ',');
        for (int i = 0; i < zeros; ++i)
            content[head.size() + 2 * i] = '0';
        content += tail;
        // When that room is odd, the halving rounds down and one byte is short; spaces after the
        // bracket fill the file to exactly maxFileSize - 1 bytes.
        content.insert(head.size(), QByteArray(PresetFile::maxFileSize - 1 - content.size(), ' '));
        QCOMPARE(content.size(), int(PresetFile::maxFileSize - 1));
        writeFile(folder.path(), content);

        PresetInterface store;
        readAtStart(store);
        QCOMPARE(store.jsonMap.value("Other").toList().size(), zeros + 1);
        edit(store, QStringLiteral("Keyboard_CC_00_Gain"), 127);
        // An indented rewrite gives each of the many elements its own line and would pass the
        // limit, so saving succeeds only if the text comes out compact.
        QCOMPARE(store.save(), QString());
        QVERIFY(QFileInfo(folder.path()).size() <= PresetFile::maxFileSize);
        // The size bound is checked on documentText as well as on disk, so the writer picks the
        // compact form itself.
        QVERIFY(PresetFile::documentText(store.jsonMap).size() <= PresetFile::maxFileSize);

        // Reading the saved file back through the same reader gives no problem and the same
        // document, so what is saved can be loaded again.
        const PresetFile::Reading reading = PresetFile::read(folder.path());
        QCOMPARE(reading.problem, PresetFile::Problem::None);
        QCOMPARE(reading.document, store.jsonMap);
    }

    // A document that not even compact writing brings under the limit is not written: the file
    // stays readable, and the save says why.
    void aDocumentTooLargeToBeReadAgainIsNotWritten()
    {
        PresetFolder folder;
        writeFile(folder.path(), kStoredFile);
        PresetInterface store;
        readAtStart(store);
        // A single string of maxFileSize characters keeps the document over the limit even in
        // compact form.
        store.jsonMap.insert("Other", QString(PresetFile::maxFileSize, QLatin1Char('x')));
        QVERIFY(!store.save().isEmpty());
        // The refused save leaves the earlier file readable and unchanged.
        QCOMPARE(readFile(folder.path()), kStoredFile);
    }

    // Storing edits

    void storeJsonSetsOneKeyOfThePreset_data()
    {
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariantMap>("after");
        // With no "Preset" member, storing a key creates it holding just that key.
        QTest::newRow("empty document")
            << QVariantMap() << "Keyboard_Velocity_Curve" << QVariant(QStringLiteral("Sine"))
            << QVariantMap{{"Preset", QVariantMap{{"Keyboard_Velocity_Curve", QStringLiteral("Sine")}}}};
        // The stored value keeps its own type: text replaced by int 2 is an int afterwards, and
        // other members and keys are untouched.
        QTest::newRow("text replaced by an int")
            << QVariantMap{{"Other", 1}, {"Preset", QVariantMap{{"A", 2.0}, {"Keyboard_Global_Key_Selection_Criteria", QStringLiteral("Latest")}}}}
            << "Keyboard_Global_Key_Selection_Criteria" << QVariant(2)
            << QVariantMap{{"Other", 1}, {"Preset", QVariantMap{{"A", 2.0}, {"Keyboard_Global_Key_Selection_Criteria", 2}}}};
        QTest::newRow("document without preset")
            << QVariantMap{{"Other", 1}} << "Keyboard_CC_00_Gain" << QVariant(90)
            << QVariantMap{{"Other", 1}, {"Preset", QVariantMap{{"Keyboard_CC_00_Gain", 90}}}};
    }
    void storeJsonSetsOneKeyOfThePreset()
    {
        QFETCH(QVariantMap, before);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QVariantMap, after);
        PresetFolder folder;
        PresetInterface store;
        QSignalSpy sent(&store, &PresetInterface::signalSendEncodedJson);
        store.jsonMap = before;
        store.slotStoreJson(key, value);
        QCOMPARE(store.jsonMap, after);
        QCOMPARE(presetOf(store).value(key).userType(), value.userType());
        // Storing alone neither sends nor writes; both wait for the send delay.
        QCOMPARE(sent.count(), 0);
        QVERIFY(folder.files().isEmpty());
    }

    // Sending

    void sendPresetEmitsThePresetMap_data()
    {
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<QVariantMap>("preset");
        const QVariantMap preset{{"Keyboard_CC_00_Gain", 90}, {"Preset_Name", QStringLiteral("Mine")}};
        QTest::newRow("preset") << QVariantMap{{"Preset", preset}, {"Other", 1}} << preset;
        // Without a "Preset" object, whether it is missing or not a map, the send still happens,
        // with an empty map.
        QTest::newRow("no preset") << QVariantMap{{"Other", 1}} << QVariantMap();
        QTest::newRow("preset not a map") << QVariantMap{{"Preset", QStringLiteral("x")}} << QVariantMap();
    }
    void sendPresetEmitsThePresetMap()
    {
        QFETCH(QVariantMap, document);
        QFETCH(QVariantMap, preset);
        PresetInterface store;
        QSignalSpy sent(&store, &PresetInterface::signalSendEncodedJson);
        store.jsonMap = document;
        store.slotSendPreset();
        QCOMPARE(sent.count(), 1);
        // The signal's first argument is the preset map alone, without the document's other
        // members.
        QCOMPARE(sent.first().first().toMap(), preset);
    }

    // Ticks run between edits, then the quiet after the last edit: the preset goes out on
    // exactly its 501st tick, once.
    void sendsOnTheTickAfterFiveHundredQuietOnes_data()
    {
        QTest::addColumn<QList<int>>("ticksBetweenEdits");
        QTest::addColumn<int>("earlierSends");
        QTest::newRow("one edit") << QList<int>{} << 0;
        // Each edit restarts the count, so with 100 quiet ticks between edits nothing has been
        // sent yet.
        QTest::newRow("burst of three, 100 ticks apart") << QList<int>{100, 100} << 0;
        // An edit after 500 ticks restarts the count just before the 501st tick would have sent,
        // so there is still no send.
        QTest::newRow("edit on the last quiet tick") << QList<int>{500} << 0;
        // 501 ticks complete a send, the timer stops, and the tick loop ends early because it
        // checks isActive; one earlier send is expected.
        QTest::newRow("edit after a send") << QList<int>{501} << 1;
        QTest::newRow("edit right after the first") << QList<int>{0, 499} << 0;
    }
    void sendsOnTheTickAfterFiveHundredQuietOnes()
    {
        QFETCH(QList<int>, ticksBetweenEdits);
        QFETCH(int, earlierSends);
        PresetInterface store;
        QSignalSpy sent(&store, &PresetInterface::signalSendEncodedJson);
        edit(store, QStringLiteral("Key_0"), 0);
        for (int i = 0; i < ticksBetweenEdits.size(); ++i) {
            // Ticks are only run while the timer is active, as a stopped QTimer would deliver no
            // timeouts.
            for (int tick = 0; tick < ticksBetweenEdits[i] && store.sendTimer->isActive(); ++tick)
                store.slotSendTimeout();
            edit(store, QStringLiteral("Key_%1").arg(i + 1), i + 1);
        }
        QCOMPARE(sent.count(), earlierSends);
        // Restarting keeps the short tick interval; the delay is counted in ticks, not in one long
        // interval.
        QCOMPARE(store.sendTimer->interval(), PresetInterface::sendTickMs);

        for (int tick = 1; tick <= 500; ++tick)
            store.slotSendTimeout();
        QCOMPARE(sent.count(), earlierSends);
        QVERIFY(store.sendTimer->isActive());

        store.slotSendTimeout();
        QCOMPARE(sent.count(), earlierSends + 1);
        QVERIFY(!store.sendTimer->isActive());
        // The counter stops at 501, the tick that sent, and the timer has stopped.
        QCOMPARE(store.sendCounter, 501);
        QCOMPARE(sent.last().first().toMap(), presetOf(store));
        // Each edit used a distinct key, so the preset holds one key per edit.
        QCOMPARE(presetOf(store).size(), ticksBetweenEdits.size() + 1);
    }

    void timerDrivesTheSend()
    {
        PresetInterface store;
        // The timer is a child of the store, so it is destroyed with it.
        QCOMPARE(store.sendTimer->parent(), &store);
        QVERIFY(!store.sendTimer->isActive());
        QSignalSpy sent(&store, &PresetInterface::signalSendEncodedJson);
        edit(store, QStringLiteral("Keyboard_CC_00_Gain"), 90);
        // Here the real event loop drives the ticks; up to 30 seconds are allowed for the delay to
        // run out.
        QVERIFY(sent.wait(30000));
        QVERIFY(!store.sendTimer->isActive());
        // The short extra wait would catch a second send if the timer kept running after the
        // first.
        QTest::qWait(20);
        QCOMPARE(sent.count(), 1);
    }
};

// Runs the cases without a GUI application, as none of them need a window.
QTEST_GUILESS_MAIN(TestPresetInterface)
#include "tst_presetinterface.moc"
