/*
 * Tests PresetFile's reading and writing of the preset file against every state the file can be
 * in. Each reading is checked for its Problem, its reason text, whether the file must be kept, and
 * the preset it gives: the file's values, completed from the factory set and brought into each
 * key's domain. Each reading must also leave the file untouched. Writing is checked for whole
 * replacement, for failing without harming the old file, and for the in-place rewrite of a
 * read-only folder, including a second run of this executable that is killed mid-rewrite and that
 * main starts when an environment variable names the file.
 */
#include "fileFaults.h"
#include "preset/FactoryPreset.h"
#include "preset/KeptCopy.h"
#include "preset/PresetFile.h"
#include "preset/PresetSchema.h"
#include "preset/ResourceFolder.h"
#include "testFiles.h"

#include <QJsonDocument>
#include <QProcess>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Problem = PresetFile::Problem;

// The full text written for the factory preset; several tests write it and expect the same bytes
// back.
const QByteArray kValidPreset = PresetFile::documentText({{"Preset", FactoryPreset::values()}});

// The factory preset with some keys changed, and one the factory set does not know.
QVariantMap changedPreset()
{
    QVariantMap preset = FactoryPreset::values();
    preset["Keyboard_CC_00_Gain"] = 90;
    preset["Keyboard_Velocity_Curve"] = QStringLiteral("Sine");
    // A key outside the factory set, which a reading must keep as it is.
    preset["Unknown_Key"] = 3;
    return preset;
}

// The content the file holds before an in-place rewrite, so a refused rewrite can be seen to leave
// it untouched.
const QByteArray kFormerPreset = "{}";

// The child side of killedDuringARewriteInPlaceLeavesTheLastGoodContent: rewrites the file in
// place, says so once it is emptied, and waits there to be killed.
const char kRewriteInPlace[] = "NPLANK_TEST_REWRITE_IN_PLACE";
// Names the user data folder for the child process, so its kept copy lands where the parent looks
// for it.
const char kUserDataFolder[] = "NPLANK_TEST_USER_DATA";
// Lines the child prints for the parent: kEmptied once the file is emptied and the child waits,
// kSkipped when it cannot drop root and has written nothing.
const char kEmptied[] = "emptied";
const char kSkipped[] = "still root";
// Every wait on the child, for its start, its output and its end, gives up after ten seconds.
constexpr int kWaitMs = 10000;

int rewriteUntilKilled(const QString &path)
{
    ResourceFolder::setUserDataOverride(qEnvironmentVariable(kUserDataFolder));
    UnprivilegedScope unprivileged;
    // As root the folder's permissions would not stop a normal write, so the child reports this
    // and the parent skips the test.
    if (!unprivileged.isUnprivileged()) {
        std::printf("%s\n", kSkipped);
        return 0;
    }
    // The hook reports the emptied file, flushes so the line reaches the parent's pipe at once,
    // and then sleeps until a signal ends the process.
    PresetFile::setInPlacePause([] {
        std::printf("%s\n", kEmptied);
        std::fflush(stdout);
        ::pause();
    });
    PresetFile::write(path, kValidPreset);
    return 0;
}

// The presets folder read-only, its file writable by anyone, as an unprivileged user meets them;
// with room for a copy in the user's data folder, or none.
void closePresetsFolder(PresetFolder &folder, bool roomForACopy)
{
    writeFile(folder.path(), kFormerPreset);
    // 0x6666 is the Qt flag set for read and write by owner, user, group and others, so the file
    // stays writable to the unprivileged user.
    QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x6666));
    if (roomForACopy) {
        QVERIFY(QDir().mkpath(folder.userData()));
        // 0x7777 also grants execute to everyone, so the unprivileged user can create the kept
        // copy in the user data folder.
        QFile::setPermissions(folder.userData(), QFileDevice::Permissions(0x7777));
    }
    // The file's folder loses all write permission, so nothing new can be created beside the file
    // and only a rewrite in place remains.
    QFile::setPermissions(QFileInfo(folder.path()).path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // Others keep only execute on the test's root folder: they can reach the paths below it but
    // cannot list it.
    QFile::setPermissions(folder.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
}

// A value its key can hold, other than the factory's.
QVariant otherValue(const QString &key, const QVariant &factory)
{
    // The schema lookup is used without a check, so the key must be one the schema knows;
    // halfPreset passes only factory keys.
    const ParameterDomain &domain = PresetSchema::instance().find(key)->domain;
    if (domain.kind() == ParameterDomain::Kind::Text)
        return QStringLiteral("Changed");
    if (domain.kind() == ParameterDomain::Kind::Label) {
        const QStringList labels = domain.labelTexts();
        // Takes the first label unless the factory already uses it, and then the last.
        return labels.first() == factory.toString() ? labels.last() : labels.first();
    }
    // A number goes to the domain's maximum, or to its minimum when the factory value already sits
    // at the maximum, so it moves away from the factory value while staying in the domain.
    return factory.toInt() == domain.maximum() ? domain.minimum() : domain.maximum();
}

// The first half of the factory keys, with values no factory key has.
QVariantMap halfPreset()
{
    QVariantMap half;
    const QVariantMap defaults = FactoryPreset::values();
    // Stops at half the factory count, rounded down; QVariantMap iterates in key order, so each
    // call takes the same first half, which the "half the keys" row relies on.
    for (auto it = defaults.cbegin(); it != defaults.cend() && half.size() < defaults.size() / 2; ++it)
        half.insert(it.key(), otherValue(it.key(), it.value()));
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
    // QVariantMap gives its keys sorted, so this compares the two key sets.
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const bool isText = it.value().userType() == QMetaType::QString;
        QVERIFY2((actual.value(it.key()).userType() == QMetaType::QString) == isText, qPrintable(it.key()));
        // Numbers are compared after toInt, so a double 90.0 read from JSON matches an int 90;
        // texts must match exactly.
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
        // mustBeKept is expected for broken JSON and for a top level or Preset of the wrong kind,
        // and not for empty files, a missing Preset member or usable presets.
        QTest::addColumn<bool>("mustBeKept");
        const QVariantMap factory = FactoryPreset::values();
        QTest::newRow("empty") << QByteArray() << Problem::Empty << factory << false;
        // Whitespace alone counts as empty, not as broken JSON.
        QTest::newRow("blank lines") << QByteArray("\n \n") << Problem::Empty << factory << false;
        QTest::newRow("junk") << QByteArray("\x01\xff junk") << Problem::NotJson << factory << true;
        QTest::newRow("cut short") << kValidPreset.left(kValidPreset.size() / 2) << Problem::NotJson << factory << true;
        QTest::newRow("stray comma") << QByteArray("{\"Preset\": {\"A\": 1,}}") << Problem::NotJson << factory << true;
        QTest::newRow("top-level array") << QByteArray("[1,2,3]") << Problem::NotAnObject << factory << true;
        QTest::newRow("no Preset") << QByteArray("{\"Other\": 1}") << Problem::NoPreset << factory << false;
        QTest::newRow("Preset a list") << QByteArray("{\"Preset\": [1]}") << Problem::PresetNotAnObject << factory << true;
        QTest::newRow("Preset a number") << QByteArray("{\"Preset\": 5}") << Problem::PresetNotAnObject << factory << true;
        // A file holding half the keys has no problem; the factory fills in the other half.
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
        // A reason is given exactly when there is a problem, and it is always a single line.
        QCOMPARE(reading.reason.isEmpty(), problem == Problem::None);
        QVERIFY(!reading.reason.contains('\n'));
        QCOMPARE(reading.mustBeKept(), mustBeKept);
        compareValues(reading.preset(), preset);
        // Reading must leave the file byte for byte as it was, whatever state it is in.
        QCOMPARE(readFile(folder.path()), content);
    }

    // A complete file reads as the plain JSON reading of it: nothing is added or converted.
    void completeFileReadsAsItsJson()
    {
        PresetFolder folder;
        const QByteArray text = PresetFile::documentText({{"Preset", changedPreset()}, {"Other", QVariantList{1, "x"}}});
        writeFile(folder.path(), text);
        const PresetFile::Reading reading = PresetFile::read(folder.path());
        // The whole document, including the member beside Preset, matches Qt's own JSON reading,
        // and writing it again gives the same text.
        QCOMPARE(reading.document, QJsonDocument::fromJson(text).toVariant().toMap());
        QCOMPARE(PresetFile::documentText(reading.document), text);
    }

    void otherMembersAreKeptWhenThePresetIsNot()
    {
        PresetFolder folder;
        writeFile(folder.path(), "{\"Other\": \"x\", \"Preset\": \"not a map\"}");
        const PresetFile::Reading reading = PresetFile::read(folder.path());
        QCOMPARE(reading.document.value("Other").toString(), QStringLiteral("x"));
        // A Preset member that is not an object gives the factory map, while the members beside it
        // stay in the document.
        QCOMPARE(reading.preset(), FactoryPreset::values());
    }

    // What the reading gives is what the controller gets: a value its key cannot hold is brought
    // to the nearest it can (the factory's, for a value of the wrong kind), and named.
    void valuesOutsideTheirDomainsAreBroughtIn_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("written"); // as the file holds it
        QTest::addColumn<QVariant>("read");
        const QVariantMap factory = FactoryPreset::values();
        // The file counts channels from 0, so 16 means channel 17 and is brought down to 15, the
        // highest.
        QTest::newRow("channel 17, stored as 16") << "Keyboard_Global_USB_1_Channel" << QByteArray("16") << QVariant(15);
        QTest::newRow("CC 200") << "Keyboard_CC_00_Control_Number" << QByteArray("200") << QVariant(127);
        QTest::newRow("-1 where it means nothing") << "Controller_Key_3_Note_Number" << QByteArray("-1") << QVariant(0);
        QTest::newRow("256 in a byte") << "Globals_On_Thresh" << QByteArray("256") << QVariant(255);
        QTest::newRow("65536 in two bytes") << "Keyboard_CC_00_Gain" << QByteArray("65536") << QVariant(65535);
        // Numbers too large for an int, and 1e300 beyond any 64-bit integer, are clamped to the
        // top of the domain.
        QTest::newRow("largest 64-bit number") << "Keyboard_Global_USB_1_Channel" << QByteArray("9223372036854775807")
                                               << QVariant(15);
        QTest::newRow("beyond 64 bits") << "Globals_Gain" << QByteArray("1e300") << QVariant(255);
        // 63.6 is rounded to 64, the nearest integer, not cut down to 63.
        QTest::newRow("a fraction") << "Globals_Gain" << QByteArray("63.6") << QVariant(64);
        QTest::newRow("a text in a number") << "Keyboard_CC_00_Gain" << QByteArray("\"loud\"")
                                            << factory.value("Keyboard_CC_00_Gain");
        QTest::newRow("nothing") << "Globals_On_Thresh" << QByteArray("null") << factory.value("Globals_On_Thresh");
        // A number in a label key is not treated as the wrong kind: 2 reads as Sine, not as the
        // factory's value.
        QTest::newRow("a number for a label") << "Keyboard_Velocity_Curve" << QByteArray("2") << QVariant("Sine");
    }
    void valuesOutsideTheirDomainsAreBroughtIn()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, written);
        QFETCH(QVariant, read);
        PresetFolder folder;
        // Unknown_Key holding 1e300 sits beside each tested key to show that keys outside the
        // schema are neither clamped nor named.
        writeFile(folder.path(), "{\"Preset\": {\"" + key.toLatin1() + "\": " + written + ", \"Unknown_Key\": 1e300}}");
        const PresetFile::Reading reading = PresetFile::read(folder.path());
        QCOMPARE(reading.problem, Problem::None);
        QCOMPARE(reading.preset().value(key), read);
        // Only the tested key is named, and only once.
        QCOMPARE(reading.broughtIntoDomain, QStringList{key});
        QCOMPARE(reading.preset().value("Unknown_Key"), QVariant(1e300));
        // The factory map plus the one unknown key.
        QCOMPARE(reading.preset().size(), FactoryPreset::values().size() + 1);
    }

    void valuesWithinTheirDomainsAreTakenAsTheyAre()
    {
        PresetFolder folder;
        writeFile(folder.path(), PresetFile::documentText({{"Preset", changedPreset()}}));
        const PresetFile::Reading reading = PresetFile::read(folder.path());
        QCOMPARE(reading.broughtIntoDomain, QStringList());
        compareValues(reading.preset(), changedPreset());
    }

    void refusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Problem>("problem");
        QTest::newRow("missing") << "missing" << Problem::Missing;
        QTest::newRow("folder") << "folder" << Problem::NotAFile;
        QTest::newRow("fifo") << "fifo" << Problem::NotAFile;
        QTest::newRow("device node") << "device" << Problem::NotAFile;
        // A symbolic link is judged by what it points to, here a FIFO.
        QTest::newRow("link to a fifo") << "link" << Problem::NotAFile;
    }
    // A FIFO without a writer would block any open for reading for ever.
    void refusesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(Problem, problem);
        PresetFolder folder;
        // /dev/zero is a device the test must not create or remove, so that row reads it where it
        // is and stops before writing.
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
        // A write succeeds only where nothing stood before; over a folder, FIFO or link it fails,
        // and a folder stays a folder.
        QCOMPARE(PresetFile::write(path, kValidPreset).isEmpty(), kind == "missing");
        QCOMPARE(QFileInfo(path).isFile(), kind == "missing");
        QCOMPARE(QFileInfo(path).isDir(), wasFolder);
    }

    void tooLargeFileIsNotRead()
    {
        PresetFolder folder;
        // Five MiB of spaces ahead of a valid preset make the file too large even though its JSON
        // is sound.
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
        // The owner has write permission only, so the file cannot be opened for reading.
        QFile::setPermissions(folder.path(), QFile::WriteOwner);
        QFile::setPermissions(folder.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
        // Root may read any file, so the test drops to an unprivileged user or is skipped.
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
        // The old text is longer than the new, so a write that did not truncate would leave its
        // tail behind.
        writeFile(folder.path(), "old and longer than the new text");
        QCOMPARE(PresetFile::write(folder.path(), "{\n}\n"), QString());
        QCOMPARE(readFile(folder.path()), QByteArray("{\n}\n"));
        // No temporary or spare file may remain beside the preset.
        QCOMPARE(folder.files(), QStringList{"nplank.json"});
    }

    // A file prepared for the musician in a folder they cannot write to is still saved, in place,
    // its last good content kept in the user's data folder while it is rewritten.
    void writableFileInReadOnlyFolderIsSaved()
    {
        PresetFolder folder;
        closePresetsFolder(folder, true);
        QString reason;
        {
            // Privileges are dropped for this block only; the checks after it run as the starting
            // user.
            UnprivilegedScope unprivileged;
            if (!unprivileged.isUnprivileged())
                QSKIP("Cannot leave root here, and root may write in any folder");
            reason = PresetFile::write(folder.path(), kValidPreset);
        }
        QCOMPARE(reason, QString());
        QCOMPARE(readFile(folder.path()), kValidPreset);
        QCOMPARE(folder.files(), QStringList{"nplank.json"});
        // Once the rewrite has succeeded, the kept copy is removed.
        QVERIFY(!QFileInfo::exists(KeptCopy::lastGoodPath(folder.path())));
    }

    // Without a place for that copy, the file is not emptied for a rewrite that could be cut short.
    void inPlaceRewriteWithoutRoomForACopyIsRefused()
    {
        PresetFolder folder;
        closePresetsFolder(folder, false);
        QString reason;
        {
            UnprivilegedScope unprivileged;
            if (!unprivileged.isUnprivileged())
                QSKIP("Cannot leave root here, and root may write in any folder");
            reason = PresetFile::write(folder.path(), kValidPreset);
        }
        QVERIFY(reason.startsWith("No copy of it could be kept"));
        // A refused rewrite leaves the file's former content in place.
        QCOMPARE(readFile(folder.path()), kFormerPreset);
    }

    // A rewrite in place killed where a slow disk takes its time, just after the file was
    // emptied: each time, the last good content is there to be offered at the next start.
    void killedDuringARewriteInPlaceLeavesTheLastGoodContent()
    {
        PresetFolder folder;
        closePresetsFolder(folder, true);
        // Each round writes a different Globals_Gain, so a kept copy left from an earlier round
        // would not match.
        for (int round = 0; round < 3; ++round) {
            const QByteArray before = PresetFile::documentText({{"Preset", QVariantMap{{"Globals_Gain", round}}}});
            QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x6666));
            writeFile(folder.path(), before);
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(kRewriteInPlace, folder.path());
            environment.insert(kUserDataFolder, folder.userData());
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The child is this same test binary; the environment variable makes main run
            // rewriteUntilKilled instead of the tests.
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY(child.waitForStarted(kWaitMs));
            QByteArray output;
            // Output is gathered until the child reports the file emptied, or until ten seconds
            // pass with no new output.
            while (!output.contains(kEmptied) && child.waitForReadyRead(kWaitMs))
                output += child.readAllStandardOutput();
            if (output.contains(kSkipped))
                QSKIP("Cannot leave root here, and root may write in any folder");
            QVERIFY2(output.contains(kEmptied), output.constData());
            // Killed while paused after the emptying, the child never writes the new text.
            child.kill();
            QVERIFY(child.waitForFinished(kWaitMs));

            // The file is left empty, yet the kept copy holds exactly this round's content.
            QCOMPARE(PresetFile::read(folder.path()).problem, Problem::Empty);
            QCOMPARE(readFile(KeptCopy::lastGoodPath(folder.path())), before);
        }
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
            // With the file size limited, the long preset text cannot be written in full.
            FileSizeLimit limit(1000);
            reason = PresetFile::write(folder.path(), kValidPreset);
        }
        QVERIFY(!reason.isEmpty());
        QVERIFY(!reason.contains('\n'));
        // After either failure the old content is unchanged and is still the folder's only file.
        QCOMPARE(readFile(folder.path()), QByteArray("{}"));
        QCOMPARE(folder.files(), QStringList{"nplank.json"});
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Checked before any test runs: a child started by the kill test finds the file path here and
    // does only the rewrite.
    const QString rewritten = qEnvironmentVariable(kRewriteInPlace);
    if (!rewritten.isEmpty())
        return rewriteUntilKilled(rewritten);
    TestPresetFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_presetfile.moc"
