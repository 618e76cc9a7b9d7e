#include "fileFaults.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"
#include "testFiles.h"

#include <QJsonDocument>

#include <sys/stat.h>

namespace {

using Problem = PresetFile::Problem;

const QByteArray kValidPreset = PresetFile::documentText({{"Preset", FactoryPreset::values()}});

// The factory preset with some keys changed, and one the factory set does not know.
QVariantMap changedPreset()
{
    QVariantMap preset = FactoryPreset::values();
    preset["Keyboard_CC_00_Gain"] = 90;
    preset["Keyboard_Velocity_Curve"] = QStringLiteral("Sine");
    preset["Unknown_Key"] = 3;
    return preset;
}

// The first half of the factory keys, with values no factory key has.
QVariantMap halfPreset()
{
    QVariantMap half;
    const QVariantMap defaults = FactoryPreset::values();
    for (auto it = defaults.cbegin(); it != defaults.cend() && half.size() < defaults.size() / 2; ++it)
        half.insert(it.key(), it.value().userType() == QMetaType::QString ? QVariant("Changed") : QVariant(-7));
    return half;
}

// What a reading's preset must hold: the file's own values, then the factory's for the rest.
QVariantMap completedWith(const QVariantMap &own)
{
    QVariantMap preset = FactoryPreset::values();
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        preset.insert(it.key(), it.value());
    return preset;
}

// Integers read from JSON are doubles; the comparison is of what the numbers and texts say.
void compareValues(const QVariantMap &actual, const QVariantMap &expected)
{
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const bool isText = it.value().userType() == QMetaType::QString;
        QVERIFY2((actual.value(it.key()).userType() == QMetaType::QString) == isText, qPrintable(it.key()));
        QVERIFY2(isText ? actual.value(it.key()) == it.value() : actual.value(it.key()).toInt() == it.value().toInt(),
                 qPrintable(it.key()));
    }
}

}

class TestPresetFile : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryStateOfTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<QVariantMap>("preset");
        QTest::addColumn<bool>("mustBeKept");
        const QVariantMap factory = FactoryPreset::values();
        QTest::newRow("empty") << QByteArray() << Problem::Empty << factory << false;
        QTest::newRow("blank lines") << QByteArray("\n \n") << Problem::Empty << factory << false;
        QTest::newRow("junk") << QByteArray("\x01\xff junk") << Problem::NotJson << factory << true;
        QTest::newRow("cut short") << kValidPreset.left(kValidPreset.size() / 2) << Problem::NotJson << factory << true;
        QTest::newRow("stray comma") << QByteArray("{\"Preset\": {\"A\": 1,}}") << Problem::NotJson << factory << true;
        QTest::newRow("top-level array") << QByteArray("[1,2,3]") << Problem::NotAnObject << factory << true;
        QTest::newRow("no Preset") << QByteArray("{\"Other\": 1}") << Problem::NoPreset << factory << false;
        QTest::newRow("Preset a list") << QByteArray("{\"Preset\": [1]}") << Problem::PresetNotAnObject << factory << true;
        QTest::newRow("Preset a number") << QByteArray("{\"Preset\": 5}") << Problem::PresetNotAnObject << factory << true;
        QTest::newRow("half the keys") << PresetFile::documentText({{"Preset", halfPreset()}}) << Problem::None
                                       << completedWith(halfPreset()) << false;
        QTest::newRow("complete") << PresetFile::documentText({{"Preset", changedPreset()}}) << Problem::None
                                  << changedPreset() << false;
    }
    void readsEveryStateOfTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(Problem, problem);
        QFETCH(QVariantMap, preset);
        QFETCH(bool, mustBeKept);
        PresetFolder folder;
        writeFile(folder.path(), content);
        const PresetFile::Reading reading = PresetFile::read(folder.path());
        QCOMPARE(reading.problem, problem);
        QCOMPARE(reading.reason.isEmpty(), problem == Problem::None);
        QVERIFY(!reading.reason.contains('\n'));
        QCOMPARE(reading.mustBeKept(), mustBeKept);
        compareValues(reading.preset(), preset);
        QCOMPARE(readFile(folder.path()), content);
    }

    // A complete file reads as the plain JSON reading of it: nothing is added or converted.
    void completeFileReadsAsItsJson()
    {
        PresetFolder folder;
        const QByteArray text = PresetFile::documentText({{"Preset", changedPreset()}, {"Other", QVariantList{1, "x"}}});
        writeFile(folder.path(), text);
        const PresetFile::Reading reading = PresetFile::read(folder.path());
        QCOMPARE(reading.document, QJsonDocument::fromJson(text).toVariant().toMap());
        QCOMPARE(PresetFile::documentText(reading.document), text);
    }

    void otherMembersAreKeptWhenThePresetIsNot()
    {
        PresetFolder folder;
        writeFile(folder.path(), "{\"Other\": \"x\", \"Preset\": \"not a map\"}");
        const PresetFile::Reading reading = PresetFile::read(folder.path());
        QCOMPARE(reading.document.value("Other").toString(), QStringLiteral("x"));
        QCOMPARE(reading.preset(), FactoryPreset::values());
    }

    // Wrong types reach the preset as they are: the controls and the encoder clamp them.
    void valuesOfTheWrongKindAreNotReplaced()
    {
        PresetFolder folder;
        writeFile(folder.path(), "{\"Preset\": {\"Keyboard_CC_00_Gain\": \"loud\", \"Globals_Gain\": 1e300, "
                                 "\"Keyboard_Pitch_Bend_Gain\": 2147483647, \"Globals_On_Thresh\": null}}");
        const QVariantMap preset = PresetFile::read(folder.path()).preset();
        QCOMPARE(preset.value("Keyboard_CC_00_Gain").toString(), QStringLiteral("loud"));
        QCOMPARE(preset.value("Globals_Gain").toDouble(), 1e300);
        QCOMPARE(preset.value("Keyboard_Pitch_Bend_Gain").toDouble(), 2147483647.0);
        QVERIFY(preset.contains("Globals_On_Thresh"));
        QCOMPARE(preset.size(), FactoryPreset::values().size());
    }

    void refusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Problem>("problem");
        QTest::newRow("missing") << "missing" << Problem::Missing;
        QTest::newRow("folder") << "folder" << Problem::NotAFile;
        QTest::newRow("fifo") << "fifo" << Problem::NotAFile;
        QTest::newRow("device node") << "device" << Problem::NotAFile;
        QTest::newRow("link to a fifo") << "link" << Problem::NotAFile;
    }
    // A FIFO without a writer would block any open for reading for ever.
    void refusesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(Problem, problem);
        PresetFolder folder;
        const QString path = kind == "device" ? QStringLiteral("/dev/zero") : folder.path();
        if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        if (kind == "fifo")
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        if (kind == "link") {
            QCOMPARE(mkfifo(QFile::encodeName(folder.path("pipe")).constData(), 0644), 0);
            QVERIFY(QFile::link(folder.path("pipe"), path));
        }
        const PresetFile::Reading reading = PresetFile::read(path);
        QCOMPARE(reading.problem, problem);
        QVERIFY(!reading.mustBeKept());
        QCOMPARE(reading.preset(), FactoryPreset::values());

        if (kind == "device")
            return;
        const bool wasFolder = QFileInfo(path).isDir();
        QCOMPARE(PresetFile::write(path, kValidPreset).isEmpty(), kind == "missing");
        QCOMPARE(QFileInfo(path).isFile(), kind == "missing");
        QCOMPARE(QFileInfo(path).isDir(), wasFolder);
    }

    void tooLargeFileIsNotRead()
    {
        PresetFolder folder;
        writeFile(folder.path(), QByteArray(5 * 1024 * 1024, ' ') + kValidPreset);
        const PresetFile::Reading reading = PresetFile::read(folder.path());
        QCOMPARE(reading.problem, Problem::TooLarge);
        QVERIFY(reading.mustBeKept());
        QCOMPARE(reading.preset(), FactoryPreset::values());
    }

    void unreadableFileSaysWhy()
    {
        PresetFolder folder;
        writeFile(folder.path(), kValidPreset);
        QFile::setPermissions(folder.path(), QFile::WriteOwner);
        QFile::setPermissions(folder.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
        UnprivilegedScope unprivileged;
        if (!unprivileged.isUnprivileged())
            QSKIP("Cannot leave root here, and root may read any file");
        const PresetFile::Reading reading = PresetFile::read(folder.path());
        QCOMPARE(reading.problem, Problem::Unreadable);
        QVERIFY(reading.reason.contains("ermission"));
    }

    // Writing

    void writesTheWholeText()
    {
        PresetFolder folder;
        writeFile(folder.path(), "old and longer than the new text");
        QCOMPARE(PresetFile::write(folder.path(), "{\n}\n"), QString());
        QCOMPARE(readFile(folder.path()), QByteArray("{\n}\n"));
        QCOMPARE(folder.files(), QStringList{"nplank.json"});
    }

    // A file prepared for the musician in a folder they cannot write to is still saved, in place.
    void writableFileInReadOnlyFolderIsSaved()
    {
        PresetFolder folder;
        const QString presets = QFileInfo(folder.path()).path();
        writeFile(folder.path(), "{}");
        QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x6666));
        QFile::setPermissions(presets, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(folder.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
        QString reason;
        {
            UnprivilegedScope unprivileged;
            if (!unprivileged.isUnprivileged())
                QSKIP("Cannot leave root here, and root may write in any folder");
            reason = PresetFile::write(folder.path(), kValidPreset);
        }
        QFile::setPermissions(presets, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(reason, QString());
        QCOMPARE(readFile(folder.path()), kValidPreset);
        QCOMPARE(folder.files(), QStringList{"nplank.json"});
    }

    void failingWriteSaysWhyAndKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no folder") << "no folder";
        QTest::newRow("disk full") << "disk full";
    }
    void failingWriteSaysWhyAndKeepsTheOldFile()
    {
        QFETCH(QString, fault);
        PresetFolder folder;
        writeFile(folder.path(), "{}");
        QString reason;
        if (fault == "no folder") {
            reason = PresetFile::write(folder.path("missing/nplank.json"), kValidPreset);
        } else {
            FileSizeLimit limit(1000);
            reason = PresetFile::write(folder.path(), kValidPreset);
        }
        QVERIFY(!reason.isEmpty());
        QVERIFY(!reason.contains('\n'));
        QCOMPARE(readFile(folder.path()), QByteArray("{}"));
        QCOMPARE(folder.files(), QStringList{"nplank.json"});
    }
};

QTEST_GUILESS_MAIN(TestPresetFile)
#include "tst_presetfile.moc"
