#include "fileFaults.h"
#include "preset/RegularFile.h"
#include "testFiles.h"

#include <csignal>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Problem = RegularFile::Problem;

constexpr qint64 kLimit = 16;
const QByteArray kContent = "sixteen bytes...";

// Ends the test program with a failure when a read does not return: a FIFO opened for reading
// without O_NONBLOCK waits for a writer for ever, and must fail the suite rather than hang it.
// The process ends instead of the read being interrupted, which would hide the fault.
class Watchdog
{
public:
    Watchdog()
    {
        std::signal(SIGALRM, [](int) {
            const char message[] = "FAIL: a read blocked\n";
            (void)!::write(STDERR_FILENO, message, sizeof message - 1);
            _exit(EXIT_FAILURE);
        });
        alarm(kSeconds);
    }
    ~Watchdog()
    {
        alarm(0);
        std::signal(SIGALRM, SIG_DFL);
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    static constexpr unsigned kSeconds = 20;
};

void makeFifo(const QString &path)
{
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

void setMode(const QString &path, mode_t mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Puts the kind of file the row names at `path` (or names another path) and returns the path to read.
QString make(const QString &kind, const QString &folder)
{
    const QString path = folder + QStringLiteral("/file");
    if (kind == "regular file" || kind == "unreadable" || kind == "unreadable and too large")
        writeFile(path, kind == "unreadable and too large" ? kContent + '!' : kContent);
    else if (kind == "empty")
        writeFile(path, QByteArray());
    else if (kind == "at the limit")
        writeFile(path, QByteArray(kLimit, 'x'));
    else if (kind == "over the limit")
        writeFile(path, QByteArray(kLimit + 1, 'x'));
    else if (kind == "folder" || kind == "unreadable folder")
        QDir().mkpath(path);
    else if (kind == "fifo" || kind == "unreadable fifo")
        makeFifo(path);
    else if (kind == "link to a fifo") {
        makeFifo(folder + QStringLiteral("/pipe"));
        QFile::link(folder + QStringLiteral("/pipe"), path);
    } else if (kind == "device")
        return QStringLiteral("/dev/zero");
    else if (kind == "under a file") {
        writeFile(path, kContent);
        return path + QStringLiteral("/file");
    } else if (kind == "behind a closed folder") {
        QDir().mkpath(path);
        writeFile(path + QStringLiteral("/file"), kContent);
        setMode(path, 0600);
        return path + QStringLiteral("/file");
    }
    if (kind.startsWith("unreadable"))
        setMode(path, 0);
    return path;
}

} // namespace

class TestRegularFile : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("unprivileged");
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<int>("error"); // errno whose text is the reason; 0 for none
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("regular file") << "regular file" << false << Problem::None << 0 << kContent;
        QTest::newRow("empty") << "empty" << false << Problem::None << 0 << QByteArray();
        QTest::newRow("at the limit") << "at the limit" << false << Problem::None << 0 << QByteArray(kLimit, 'x');
        QTest::newRow("over the limit") << "over the limit" << false << Problem::TooLarge << 0 << QByteArray();
        QTest::newRow("missing") << "missing" << false << Problem::Missing << ENOENT << QByteArray();
        QTest::newRow("under a file") << "under a file" << false << Problem::Missing << ENOTDIR << QByteArray();
        QTest::newRow("folder") << "folder" << false << Problem::Folder << 0 << QByteArray();
        QTest::newRow("fifo") << "fifo" << false << Problem::NotRegular << 0 << QByteArray();
        QTest::newRow("link to a fifo") << "link to a fifo" << false << Problem::NotRegular << 0 << QByteArray();
        QTest::newRow("/dev/zero") << "device" << false << Problem::NotRegular << 0 << QByteArray();
        QTest::newRow("unreadable") << "unreadable" << true << Problem::Unreadable << EACCES << QByteArray();
        // What is there is told before whether it may be opened.
        QTest::newRow("unreadable fifo") << "unreadable fifo" << true << Problem::NotRegular << 0 << QByteArray();
        QTest::newRow("unreadable folder") << "unreadable folder" << true << Problem::Folder << 0 << QByteArray();
        QTest::newRow("unreadable and too large") << "unreadable and too large" << true << Problem::TooLarge << 0
                                                  << QByteArray();
        QTest::newRow("behind a closed folder") << "behind a closed folder" << true << Problem::Missing << EACCES
                                                << QByteArray();
    }
    void read()
    {
        QFETCH(QString, kind);
        QFETCH(bool, unprivileged);
        QFETCH(Problem, problem);
        QFETCH(int, error);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        // Open to others, so that the unprivileged user reaches what is inside.
        setMode(dir.path(), 0755);
        const QString path = make(kind, dir.path());

        RegularFile file;
        {
            std::optional<UnprivilegedScope> scope;
            if (unprivileged && !scope.emplace().isUnprivileged())
                QSKIP("Cannot leave root here, and root may read any file");
            Watchdog watchdog;
            file = RegularFile::read(path, kLimit);
        }
        // The temporary folder can be removed again.
        QFile::setPermissions(dir.path() + QStringLiteral("/file"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(file.problem, problem);
        QCOMPARE(file.reason, error ? QString::fromLocal8Bit(std::strerror(error)) : QString());
        QCOMPARE(file.bytes, bytes);
    }

    // The status of a file the system fills as it is read says nothing of its length.
    void readsPastTheStatedSize()
    {
        struct stat status;
        QCOMPARE(::stat("/proc/self/status", &status), 0);
        QCOMPARE(status.st_size, off_t(0));
        const RegularFile file = RegularFile::read(QStringLiteral("/proc/self/status"), 1024 * 1024);
        QCOMPARE(file.problem, Problem::None);
        QVERIFY(file.bytes.startsWith("Name:"));
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
