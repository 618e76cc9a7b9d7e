#include "fileFaults.h"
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
    store.restartSendDelay();
    store.slotStoreJson(key, value);
}

QVariantMap presetOf(const QVariantMap &document)
{
    return document.value(QStringLiteral("Preset")).toMap();
}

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

class TestPresetInterface : public QObject
{
    Q_OBJECT

private slots:
    // Factory defaults

    void factoryMapHasEveryBlock_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("keys");
        QTest::newRow("all") << "" << 494;
        QTest::newRow("preset name") << "Preset_" << 1;
        QTest::newRow("globals") << "Globals_" << 5;
        QTest::newRow("keyboard globals") << "Keyboard_Global_" << 22;
        QTest::newRow("velocity") << "Keyboard_Velocity_" << 6;
        QTest::newRow("pitch bend") << "Keyboard_Pitch_Bend_" << 7;
        QTest::newRow("channel pressure") << "Keyboard_Channel_Pressure_" << 7;
        QTest::newRow("poly aftertouch") << "Keyboard_Poly_Aftertouch_" << 7;
        QTest::newRow("4 CC blocks") << "Keyboard_CC_" << 32;
        QTest::newRow("25 keys") << "Controller_Key_" << 350;
        QTest::newRow("one key") << "Controller_Key_7_" << 14;
        QTest::newRow("bend pad") << "Controller_Bend_Pad_00_" << 10;
        QTest::newRow("3 CV outputs") << "CV_Out_CV_" << 24;
        QTest::newRow("2 CV inputs") << "CV_In_CV_" << 16;
        QTest::newRow("CV gate") << "CV_Gate_" << 2;
    }
    void factoryMapHasEveryBlock()
    {
        QFETCH(QString, prefix);
        QFETCH(int, keys);
        const QStringList all = PresetInterface::factoryDefaults().keys();
        QCOMPARE(all.filter(QRegularExpression('^' + QRegularExpression::escape(prefix))).size(), keys);
    }

    void factoryValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        const auto row = [](const char *key, const QVariant &value) { QTest::newRow(key) << key << value; };
        row("Preset_Name", QStringLiteral("Default Preset"));
        row("Globals_Tilt_Sensitivity", 40);
        row("Keyboard_Global_Key_Selection_Criteria", QStringLiteral("Latest"));
        row("Keyboard_Global_Polyphony_Number", 10);
        row("Keyboard_Global_Program_Change_A", -1);
        row("Keyboard_Global_Program_Change_D", -1);
        row("Keyboard_Velocity_Curve", QStringLiteral("Linear"));
        row("Keyboard_Pitch_Bend_Source", QStringLiteral("None"));
        row("Keyboard_CC_00_Control_Number", 1);
        row("Keyboard_CC_03_Control_Number", 1);
        row("Keyboard_CC_02_Max", 127);
        row("Controller_Key_0_Note_Number", 60);
        row("Controller_Key_24_Note_Number", 84);
        row("Controller_Key_0_Pressure_Control_Number", 60);
        row("Controller_Key_1_Pressure_Control_Number", 62);
        row("Controller_Key_24_Pressure_Control_Number", 108);
        row("Controller_Key_24_Tilt_Control_Number", 109);
        row("Controller_Key_1_Toggle_Control_Number", 62);
        row("Controller_Key_24_Toggle_Control_Number", 62);
        row("Controller_Key_13_Note_Velocity", -1);
        row("Controller_Key_13_Tilt_Return_Value", 63);
        row("Controller_Bend_Pad_00_Note_Number", 127);
        row("Controller_Bend_Pad_00_Pressure_Control_Number", 110);
        row("Controller_Bend_Pad_00_Tilt_Control_Number", 111);
        row("Controller_Bend_Pad_00_Keyboard_Layer_Enable_Disable", 1);
        row("Controller_Bend_Pad_00_Mode_Pressure_Note", QStringLiteral("Normal"));
        row("CV_Out_CV_3_MIDI_Input_Type", QStringLiteral("Note CV Out"));
        row("CV_In_CV_1_CC_Number", 126);
        row("CV_In_CV_2_CC_Number", 127);
        row("CV_Pitch_Scaling_Scheme", QStringLiteral("1 Volt/Octave"));
    }
    void factoryValues()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        const QVariant actual = PresetInterface::factoryDefaults().value(key);
        QCOMPARE(actual.userType(), value.userType());
        QCOMPARE(actual, value);
    }

    void factoryMapHasNoOtherKeys_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key : {"Controller_Key_25_Channel", "Controller_Key_00_Channel",
                                "Controller_Key_07_Note_Number", "Controller_Bend_Pad_0_Channel",
                                "Controller_Bend_Pad_00_Toggle_On_Off", "Keyboard_CC_0_Gain",
                                "Keyboard_CC_04_Gain", "Keyboard_Velocity_Source",
                                "Keyboard_Velocity_Control_Number", "Keyboard_Pitch_Bend_Control_Number",
                                "CV_Out_CV_0_Gain", "CV_Out_CV_4_Gain", "CV_In_CV_3_Channel",
                                "CV_Out_CV_1_MIDI_Output_Device"})
            QTest::newRow(key) << key;
    }
    void factoryMapHasNoOtherKeys()
    {
        QFETCH(QString, key);
        QVERIFY(!PresetInterface::factoryDefaults().contains(key));
    }

    void factoryValuesAreIntsOrTexts()
    {
        const QVariantMap defaults = PresetInterface::factoryDefaults();
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            const int type = it.value().userType();
            QVERIFY2(type == QMetaType::Int || type == QMetaType::QString, qPrintable(it.key()));
            if (it.key().endsWith(QLatin1String("_Note_Velocity")))
                QCOMPARE(it.value().toInt(), -1);
            if (it.key().endsWith(QLatin1String("_MIDI_Output_Device"))) {
                const bool cvInput = it.key().startsWith(QLatin1String("CV_In_CV_"));
                QCOMPARE(it.value().toString(), cvInput ? QStringLiteral("USB 3") : QStringLiteral("USB 1"));
            }
        }
    }

    // The preset file

    void writesQtIndentedLayoutInKeyOrder_data()
    {
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty document") << QVariantMap() << QByteArray("{\n}\n");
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
        store.jsonMap = document;
        store.slotWriteJson();
        QCOMPARE(readFile(folder.path()), text);
    }

    void writesTheFactoryPreset()
    {
        PresetFolder folder;
        PresetInterface store;
        store.jsonMap.insert(QStringLiteral("Other"), 5);
        store.slotWriteDefaultJson();

        const QByteArray text = readFile(folder.path());
        QVERIFY(text.startsWith("{\n    \"Other\": 5,\n    \"Preset\": {\n        \"CV_Gate_Articulation\": 1,\n"));
        QVERIFY(text.endsWith("        \"Preset_Name\": \"Default Preset\"\n    }\n}\n"));
        QCOMPARE(text.count('\n'), 494 + 5);

        const QVariantMap document = QJsonDocument::fromJson(text).toVariant().toMap();
        QCOMPARE(document.value(QStringLiteral("Other")).toInt(), 5);
        const QVariantMap preset = document.value(QStringLiteral("Preset")).toMap();
        const QVariantMap defaults = PresetInterface::factoryDefaults();
        QCOMPARE(preset.keys(), defaults.keys());
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            const QVariant read = preset.value(it.key());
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
        QVariantMap document = QJsonDocument::fromJson(kStoredFile).toVariant().toMap();
        QVariantMap completed = PresetInterface::factoryDefaults();
        const QVariantMap own = presetOf(document);
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            completed.insert(it.key(), it.value());
        document.insert(QStringLiteral("Preset"), completed);
        const QByteArray complete = PresetInterface::documentText(document);
        QTest::newRow("complete") << complete << complete;
        QTest::newRow("three keys") << kStoredFile << complete;
    }
    void readWriteRoundTripKeepsTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, written);
        PresetFolder folder;
        writeFile(folder.path(), content);
        PresetInterface store;
        store.slotSetJsonPath();
        store.slotReadJson();

        store.slotWriteJson();
        QCOMPARE(readFile(folder.path()), written);

        store.slotStoreJson(QStringLiteral("Keyboard_CC_00_Gain"), 127);
        store.slotWriteJson();
        QCOMPARE(readFile(folder.path()), QByteArray(written).replace("\"Keyboard_CC_00_Gain\": 90,", "\"Keyboard_CC_00_Gain\": 127,"));
        QVERIFY(readFile(folder.path()) != written);
    }

    void readReplacesTheDocument_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QVariantMap>("document");
        const QVariantMap factory{{"Preset", PresetInterface::factoryDefaults()}};
        QVariantMap completed = PresetInterface::factoryDefaults();
        completed.insert("A", 1.0);
        QTest::newRow("empty file") << QByteArray() << factory;
        QTest::newRow("array at the top") << QByteArray("[{\"Preset\": {}}]") << factory;
        QTest::newRow("stray comma") << QByteArray("{\"Preset\": {\"A\": 1,}}") << factory;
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
        store.jsonMap.insert(QStringLiteral("Earlier"), 1);
        store.slotSetJsonPath();
        QTest::ignoreMessage(QtDebugMsg, "JSON Found");
        store.slotReadJson();
        QCOMPARE(store.jsonMap, document);
    }

    // A first start: nothing is created until the preset is saved, and then it is the factory's.
    void startsWithoutFileFromTheFactoryPreset()
    {
        PresetFolder folder;
        PresetInterface store;
        QSignalSpy told(&store, &PresetInterface::signalFactoryPresetLoaded);
        store.slotSetJsonPath();
        QTest::ignoreMessage(QtDebugMsg, "WARNING: JSON not found");
        store.slotReadJson();
        QVERIFY(!QFile::exists(folder.path()));
        QCOMPARE(presetOf(store), PresetInterface::factoryDefaults());
        QCOMPARE(told.count(), 0);

        store.slotWriteJson();
        QCOMPARE(readFile(folder.path()), PresetInterface::documentText({{"Preset", PresetInterface::factoryDefaults()}}));
    }

    void missingFolderIsReportedAndLeftAlone()
    {
        PresetFolder folder(false);
        PresetInterface store;
        store.slotSetJsonPath();
        QTest::ignoreMessage(QtDebugMsg, "WARNING: JSON not found");
        store.slotReadJson();
        QCOMPARE(presetOf(store), PresetInterface::factoryDefaults());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot write "));
        store.slotWriteJson();
        QVERIFY(!store.save().isEmpty());
        QVERIFY(!QDir(folder.dir.path() + QStringLiteral("/Resources")).exists());
    }

    void readOnlyFileIsReadButNotWritten()
    {
        PresetFolder folder;
        writeFile(folder.path(), kStoredFile);
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile::setPermissions(folder.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                     | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        PresetInterface store;
        store.slotSetJsonPath();

        UnprivilegedScope unprivileged;
        if (!unprivileged.isUnprivileged())
            QSKIP("Cannot leave root here, and root may write any file");
        QTest::ignoreMessage(QtDebugMsg, "JSON Found");
        store.slotReadJson();
        QCOMPARE(presetOf(store).value(QStringLiteral("Keyboard_Velocity_Curve")).toString(), QStringLiteral("Sine"));

        store.slotStoreJson(QStringLiteral("Keyboard_CC_00_Gain"), 127);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot write "));
        store.slotWriteJson();
        QCOMPARE(readFile(folder.path()), kStoredFile);
    }

    // A write that fails part way (here: a file size cap, as a full disk) leaves the old file.
    void failedWriteLeavesTheOldFileWhole()
    {
        PresetFolder folder;
        writeFile(folder.path(), kStoredFile);
        PresetInterface store;
        store.slotSetJsonPath();
        store.jsonMap.insert(QStringLiteral("Preset"), PresetInterface::factoryDefaults());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot write "));
        {
            FileSizeLimit limit(1000);
            store.slotWriteJson();
        }
        QCOMPARE(readFile(folder.path()), kStoredFile);
        QCOMPARE(folder.files(), QStringList{"nplank.json"});
    }

    void unreadableFileIsKeptBeforeItIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("kept");
        QTest::newRow("stray comma") << QByteArray("{\"Preset\": {\"A\": 1,}}") << true;
        QTest::newRow("cut short") << kStoredFile.left(kStoredFile.size() / 2) << true;
        QTest::newRow("array at the top") << QByteArray("[1, 2]\n") << true;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("blank lines") << QByteArray("\n\n") << false;
        QTest::newRow("preset file") << kStoredFile << false;
    }
    void unreadableFileIsKeptBeforeItIsReplaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, kept);
        PresetFolder folder;
        writeFile(folder.path(), content);
        PresetInterface store;
        store.slotSetJsonPath();
        store.slotReadJson();
        store.slotStoreJson(QStringLiteral("Keyboard_Velocity_Curve"), QStringLiteral("Sine"));
        store.slotWriteJson();
        store.slotWriteJson();

        const QByteArray written = readFile(folder.path());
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
        store.slotSetJsonPath();
        store.slotReadJson();
        QCOMPARE(loaded.count(), told ? 1 : 0);
        if (told) {
            QCOMPARE(loaded.first().at(0).toString(), folder.path());
            QVERIFY(!loaded.first().at(1).toString().isEmpty());
            QCOMPARE(loaded.first().at(2).toString(), kept ? folder.path("nplank.json.unreadable") : QString());
        }
        if (kept) {
            QCOMPARE(readFile(folder.path("nplank.json.unreadable")), content);
            QCOMPARE(readFile(folder.path()), PresetInterface::documentText(store.jsonMap));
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
        store.slotSetJsonPath();
        store.slotReadJson();
        QSignalSpy sent(&store, &PresetInterface::signalSendEncodedJson);
        const auto savedGain = [&folder] {
            return QJsonDocument::fromJson(readFile(folder.path())).toVariant().toMap().value("Preset").toMap().value("Keyboard_CC_00_Gain");
        };
        int saved = 90;
        for (int value : {100, 101}) {
            edit(store, QStringLiteral("Keyboard_CC_00_Gain"), value);
            for (int tick = 0; tick < PresetInterface::quietTicks; ++tick)
                store.slotSendTimeout();
            QCOMPARE(savedGain().toInt(), saved);
            store.slotSendTimeout();
            QCOMPARE(sent.count(), value - 99);
            QCOMPARE(savedGain().toInt(), value);
            QCOMPARE(readFile(folder.path()), PresetInterface::documentText(store.jsonMap));
            saved = value;
        }
    }

    // Another program may damage the file while the editor runs: the next save keeps it first.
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
        store.slotSetJsonPath();
        store.slotReadJson();
        store.slotWriteJson();

        const QByteArray damaged = "{\"Preset\": ";
        if (inPlace) {
            writeFile(folder.path(), damaged);
        } else {
            writeFile(folder.path("other"), damaged);
            QCOMPARE(::rename(QFile::encodeName(folder.path("other")).constData(), QFile::encodeName(folder.path()).constData()), 0);
        }
        edit(store, QStringLiteral("Keyboard_CC_00_Gain"), 100);
        store.slotWriteJson();
        QCOMPARE(folder.files(), (QStringList{"nplank.json", "nplank.json.unreadable"}));
        QCOMPARE(readFile(folder.path("nplank.json.unreadable")), damaged);
        QCOMPARE(readFile(folder.path()), PresetInterface::documentText(store.jsonMap));
    }

    void earlierKeptFileIsNotOverwritten()
    {
        PresetFolder folder;
        writeFile(folder.path("nplank.json.unreadable"), "first");
        writeFile(folder.path(), "second");
        PresetInterface store;
        store.slotSetJsonPath();
        store.slotWriteJson();
        QCOMPARE(readFile(folder.path("nplank.json.unreadable")), QByteArray("first"));
        QCOMPARE(readFile(folder.path("nplank.json.unreadable.1")), QByteArray("second"));
        QCOMPARE(readFile(folder.path()), QByteArray("{\n}\n"));
    }

    void unreadableFileThatCannotBeKeptIsNotReplaced()
    {
        PresetFolder folder;
        const QByteArray content = "{\"Preset\": " + QByteArray(4000, ' ');
        writeFile(folder.path(), content);
        PresetInterface store;
        store.slotSetJsonPath();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot keep unreadable preset file "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot write "));
        {
            FileSizeLimit limit(1000);
            store.slotWriteJson();
        }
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
        QCOMPARE(readFile(folder.path()), content);
    }

    // Storing edits

    void storeJsonSetsOneKeyOfThePreset_data()
    {
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariantMap>("after");
        QTest::newRow("empty document")
            << QVariantMap() << "Keyboard_Velocity_Curve" << QVariant(QStringLiteral("Sine"))
            << QVariantMap{{"Preset", QVariantMap{{"Keyboard_Velocity_Curve", QStringLiteral("Sine")}}}};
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
        QCOMPARE(sent.first().first().toMap(), preset);
    }

    // Ticks run between edits, then the quiet after the last edit: the preset goes out on
    // exactly its 501st tick, once.
    void sendsOnTheTickAfterFiveHundredQuietOnes_data()
    {
        QTest::addColumn<QList<int>>("ticksBetweenEdits");
        QTest::addColumn<int>("earlierSends");
        QTest::newRow("one edit") << QList<int>{} << 0;
        QTest::newRow("burst of three, 100 ticks apart") << QList<int>{100, 100} << 0;
        QTest::newRow("edit on the last quiet tick") << QList<int>{500} << 0;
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
            for (int tick = 0; tick < ticksBetweenEdits[i] && store.sendTimer->isActive(); ++tick)
                store.slotSendTimeout();
            edit(store, QStringLiteral("Key_%1").arg(i + 1), i + 1);
        }
        QCOMPARE(sent.count(), earlierSends);
        QCOMPARE(store.sendTimer->interval(), PresetInterface::sendTickMs);

        for (int tick = 1; tick <= 500; ++tick)
            store.slotSendTimeout();
        QCOMPARE(sent.count(), earlierSends);
        QVERIFY(store.sendTimer->isActive());

        store.slotSendTimeout();
        QCOMPARE(sent.count(), earlierSends + 1);
        QVERIFY(!store.sendTimer->isActive());
        QCOMPARE(store.sendCounter, 501);
        QCOMPARE(sent.last().first().toMap(), presetOf(store));
        QCOMPARE(presetOf(store).size(), ticksBetweenEdits.size() + 1);
    }

    void timerDrivesTheSend()
    {
        PresetInterface store;
        QCOMPARE(store.sendTimer->parent(), &store);
        QVERIFY(!store.sendTimer->isActive());
        QSignalSpy sent(&store, &PresetInterface::signalSendEncodedJson);
        edit(store, QStringLiteral("Keyboard_CC_00_Gain"), 90);
        QVERIFY(sent.wait(30000));
        QVERIFY(!store.sendTimer->isActive());
        QTest::qWait(20);
        QCOMPARE(sent.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPresetInterface)
#include "tst_presetinterface.moc"
