/*
 * Runs the nplank-syx companion as its own process through runCompanion and checks its standard
 * output, standard error and exit code for the commands that need no device: defaults, help,
 * version and the refusals of bad arguments. Several tests check where the output lands: a folder
 * that is missing, a write cut short by a file size limit, a FIFO and /dev/null, each checked
 * afterwards on disk. The expected defaults text is made in this process by letting
 * PresetInterface write its default JSON and reading the file back, so the companion must match
 * what the store writes byte for byte. The last test compares the shipped preset file's keys with
 * FactoryPreset::values().
 */
#include "companion.h"
#include "fileFaults.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetInterface.h"
#include "testFiles.h"

#include <QJsonDocument>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The preset file the store itself writes from the factory defaults.
QByteArray storesFactoryFile()
{
    // The folder object is made before the store and read from after slotWriteDefaultJson returns,
    // so the text given back is whatever the store wrote at folder.path().
    PresetFolder folder;
    PresetInterface store;
    store.slotWriteDefaultJson();
    return readFile(folder.path());
}

} // namespace

class TestNplankSyx : public QObject
{
    Q_OBJECT

private slots:
    void defaultsWritesTheStoresFactoryFile()
    {
        const QByteArray expected = storesFactoryFile();
        // Checks that the expected text is a real preset document, so an empty or unrelated file
        // cannot make the comparisons below pass by matching an equally wrong companion.
        QVERIFY(expected.contains("\"Preset_Name\": \"Default Preset\""));

        // Without -o the whole document goes to standard output and nothing goes to standard
        // error.
        const Run toStdout = runCompanion({QStringLiteral("defaults")});
        QCOMPARE(toStdout.err, QByteArray());
        QCOMPARE(toStdout.exitCode, 0);
        QCOMPARE(toStdout.out, expected);

        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.json"));
        // The file already holds "former", so the comparison below shows that the old content is
        // replaced as a whole, not kept in part or appended to.
        writeFile(out, "former");
        const Run toFile = runCompanion({QStringLiteral("defaults"), QStringLiteral("-o"), out});
        QCOMPARE(toFile.err, QByteArray());
        QCOMPARE(toFile.exitCode, 0);
        // With -o, standard output stays empty: the document goes only to the file.
        QCOMPARE(toFile.out, QByteArray());
        QCOMPARE(readFile(out), expected);
    }

    void answersHelpAndVersion_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("answer");
        // Both patterns are anchored at the start and the end; (.|\n) is used because a plain dot
        // does not match a newline in QRegularExpression by default.
        QTest::newRow("help") << "--help" << "^usage: nplank-syx COMMAND \\[ARGUMENTS\\]\n(.|\n)*\nExit status:\n(.|\n)+$";
        QTest::newRow("version") << "--version" << "^nplank-syx \\d+\\.\\d+\\.\\d+\n$";
        // This row is not anchored, so the update usage line and exit status 7 may appear anywhere
        // in the help text.
        QTest::newRow("help, the update and its exit status")
            << "--help"
            << "\n  nplank-syx update BOOTLOADER.syx FIRMWARE.syx \\[--timeout MS\\] \\[--rate BYTES_PER_MS\\]\n(.|\n)*\n"
               "  7  the firmware update failed";
    }
    void answersHelpAndVersion()
    {
        QFETCH(QString, option);
        QFETCH(QString, answer);
        const Run run = runCompanion({option});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QVERIFY2(QRegularExpression(answer).match(QString::fromUtf8(run.out)).hasMatch(), run.out.constData());
    }

    void refusesWhatItCannotDo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("firstLine");
        // Every usage error exits with 2 and prints nothing on standard output; only the first
        // line of standard error is compared, so usage text may follow it.
        QTest::newRow("no command") << QStringList() << 2 << "usage: nplank-syx COMMAND [ARGUMENTS]";
        QTest::newRow("unknown command") << QStringList{"default"} << 2 << "nplank-syx: unknown command 'default'";
        QTest::newRow("unknown option") << QStringList{"defaults", "-x"} << 2 << "nplank-syx: defaults: Unknown option 'x'.";
        QTest::newRow("no output name") << QStringList{"defaults", "-o"} << 2 << "nplank-syx: defaults: Missing value after '-o'.";
        QTest::newRow("stray argument") << QStringList{"defaults", "more"} << 2
                                        << "nplank-syx: defaults: expected 0 argument(s), got 1";
        QTest::newRow("encode without a file") << QStringList{"encode"} << 2
                                               << "nplank-syx: encode: expected 1 argument(s), got 0";
        QTest::newRow("inspect with two files") << QStringList{"inspect", "a.syx", "b.syx"} << 2
                                                << "nplank-syx: inspect: expected 1 argument(s), got 2";
        // inspect accepts no -o at all, so "-o" is refused as an unknown option rather than as one
        // that lacks its value.
        QTest::newRow("inspect has no output") << QStringList{"inspect", "a.syx", "-o", "b"} << 2
                                               << "nplank-syx: inspect: Unknown option 'o'.";
        QTest::newRow("update with one file") << QStringList{"update", "N-Plank.syx"} << 2
                                              << "nplank-syx: update: expected 2 argument(s), got 1";
    }
    void refusesWhatItCannotDo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, firstLine);
        const Run run = runCompanion(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QByteArray());
        // section with 0, 0 takes the text up to the first newline, or all of it when there is
        // none.
        QCOMPARE(QString::fromUtf8(run.err).section(QLatin1Char('\n'), 0, 0), firstLine);
    }

    void unwritableOutputFailsWithOneLineAndNoFile()
    {
        QTemporaryDir dir;
        // The folder "missing" does not exist, so the companion cannot create the file there.
        const QString out = dir.filePath(QStringLiteral("missing/out.json"));
        const Run run = runCompanion({QStringLiteral("defaults"), QStringLiteral("-o"), out});
        QCOMPARE(run.exitCode, 1);
        // The reason after the colon is left open; only the prefix, a single line and the final
        // newline are fixed.
        QVERIFY(run.err.startsWith("nplank-syx: cannot write " + out.toUtf8() + ": "));
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.endsWith('\n'));
        // A failed write must not create the folder that was missing.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing"))));
    }

    // A full disk (a file size cap) part way through leaves the former file as it was.
    void failedWriteLeavesTheFormerFile()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.json"));
        writeFile(out, "former");

        // The factory file is about 24 KB, so a 1000-byte file size cap stops the write part way
        // through and the companion must report an incomplete write.
        const Run run = runCompanion({QStringLiteral("defaults"), QStringLiteral("-o"), out}, new FileSizeLimit(1000));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, "nplank-syx: cannot write " + out.toUtf8() + ": incomplete write\n");
        // The former content survives the failed write.
        QCOMPARE(readFile(out), QByteArray("former"));
        // Only out.json is left in the folder, so no partial or temporary file remains beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.json"});
    }

    // A FIFO named with -o is written into, not replaced by a file of its own (root may rename
    // over it). The reader opens first, without waiting, so a writer that never comes fails the
    // test instead of hanging it; the factory file (about 24 KB) fits the pipe's buffer.
    void writesIntoAFifo_data()
    {
        QTest::addColumn<bool>("throughALink");
        QTest::newRow("named") << false;
        QTest::newRow("through a symbolic link") << true;
    }
    void writesIntoAFifo()
    {
        QFETCH(bool, throughALink);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        // Mode 0600 lets only the owner use the FIFO.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString out = throughALink ? dir.filePath(QStringLiteral("link")) : fifo;
        if (throughALink)
            QVERIFY(QFile::link(fifo, out));
        // Opening the reading end with O_NONBLOCK returns at once even with no writer, and because
        // it is open before the run, the companion's open for writing finds a reader.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);

        const Run run = runCompanion({QStringLiteral("defaults"), QStringLiteral("-o"), out});
        QByteArray arrived;
        char buffer[4096];
        // The run has ended by now, so the writer is closed and read returns 0 once the pipe is
        // drained, which ends the loop with everything the companion wrote.
        for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
            arrived.append(buffer, int(got));
        ::close(reader);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(arrived, storesFactoryFile());
        // The FIFO is still there and is still not a regular file, so the companion wrote into it
        // instead of replacing it.
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
        // System is needed for the FIFO and the link to be listed; one entry, or two with the
        // link, means nothing else was left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(),
                 throughALink ? 2 : 1);
    }

    // An ordinary user may write to /dev/null but not replace it: the companion writes into it.
    // Run as root, a companion that replaced nodes would replace the machine's /dev/null, so
    // root leaves its privileges for the run.
    void writesIntoDevNull()
    {
        QTemporaryDir dir;
        // Others may only pass through this folder, not list it or write into it, so the run after
        // leaving root can start the copied program but cannot create files beside it.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ExeOther));
        const QString program = dir.filePath(QStringLiteral("nplank-syx"));
        // The copy is readable and executable by others, so it can still run once the process has
        // left root.
        QVERIFY(QFile::copy(QStringLiteral(NPLANK_SYX), program));
        QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadOther | QFileDevice::ExeOther));
        struct stat before;
        QCOMPARE(::stat("/dev/null", &before), 0);
        // The device numbers read here are compared after the run to show that /dev/null is still
        // the same character device.
        QVERIFY(S_ISCHR(before.st_mode));

        Run run;
        {
            // The scope ends at the closing brace, before the checks below; when privileges cannot
            // be dropped the test is skipped instead of run as root.
            UnprivilegedScope unprivileged;
            if (!unprivileged.isUnprivileged())
                QSKIP("cannot leave root: the run could replace the machine's /dev/null");
            // nullptr means no file fault; the program path given is the copy in the folder made
            // above.
            run = runCompanion({QStringLiteral("defaults"), QStringLiteral("-o"), QStringLiteral("/dev/null")},
                               nullptr, program);
        }
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        struct stat after;
        QCOMPARE(::stat("/dev/null", &after), 0);
        QVERIFY(S_ISCHR(after.st_mode));
        // Equal st_rdev means the same device node is still in place, not a new file or another
        // device.
        QCOMPARE(after.st_rdev, before.st_rdev);
    }

    // The build writes the shipped file; the editor may since have saved edits into it, but
    // never drops a key.
    void applicationFolderShipsTheFactoryPreset()
    {
        // Reads the preset file installed at NPLANK_PRESET_FILE and takes its "Preset" object;
        // text that is not valid JSON yields an empty map, which fails the key comparison.
        const QByteArray text = readFile(QStringLiteral(NPLANK_PRESET_FILE));
        const QVariantMap preset = QJsonDocument::fromJson(text).toVariant().toMap().value(QStringLiteral("Preset")).toMap();
        // QVariantMap keys come sorted, so only the set of keys is compared: values may differ
        // from the factory ones, but no key may be missing or added.
        QCOMPARE(preset.keys(), FactoryPreset::values().keys());
    }
};

QTEST_GUILESS_MAIN(TestNplankSyx)
#include "tst_nplanksyx.moc"
