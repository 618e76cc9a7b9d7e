// One editor per preset file: the claim, a later start handed over to the holder, a holder that
// does not answer, a claim left by an editor that ended, and the claim following the file.

#include "app/PresetFileClaim.h"

#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWaitMs = 10000;

}

class TestPresetFileClaim : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> runtime;

    QString preset(const char *name) const { return runtime->filePath(name); }

    // A later start on the file, on a thread of its own, so that this thread's event loop can
    // let the holder answer.
    PresetFileClaim::Outcome laterStart(const QString &path)
    {
        PresetFileClaim::Outcome outcome = PresetFileClaim::Outcome::Claimed;
        std::unique_ptr<QThread> start(QThread::create([&outcome, path] { outcome = PresetFileClaim().claim(path); }));
        QSignalSpy finished(start.get(), &QThread::finished);
        start->start();
        if (!finished.wait(kWaitMs))
            qFatal("the later start never ended");
        return outcome;
    }

private slots:
    // The lock and the socket lie in the user's runtime folder: a scratch one here.
    void init()
    {
        runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(runtime->isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }

    void aLaterStartBringsTheHolderToTheFront()
    {
        PresetFileClaim holder;
        QCOMPARE(holder.claim(preset("nplank.json")), PresetFileClaim::Outcome::Claimed);
        QSignalSpy asked(&holder, &PresetFileClaim::anotherStartAsked);
        QCOMPARE(laterStart(preset("nplank.json")), PresetFileClaim::Outcome::HandedOver);
        QCOMPARE(asked.count(), 1);
        // Another file is another editor's to claim.
        QCOMPARE(laterStart(preset("other.json")), PresetFileClaim::Outcome::Claimed);
        QCOMPARE(asked.count(), 1);
    }

    // The same file by another name is the same file.
    void theFileIsKnownByItsAbsolutePath()
    {
        PresetFileClaim holder;
        QCOMPARE(holder.claim(preset("nplank.json")), PresetFileClaim::Outcome::Claimed);
        QDir::setCurrent(runtime->path());
        QCOMPARE(laterStart("nplank.json"), PresetFileClaim::Outcome::HandedOver);
    }

    // An editor holds the lock but cannot be reached (it listens on no socket, or it hangs):
    // the later start opens nothing.
    void aHolderThatDoesNotAnswerHoldsTheFile_data()
    {
        QTest::addColumn<bool>("hungSocket");
        QTest::newRow("no socket") << false;
        QTest::newRow("a socket that never answers") << true;
    }
    void aHolderThatDoesNotAnswerHoldsTheFile()
    {
        QFETCH(bool, hungSocket);
        const QString path = preset("nplank.json");
        QLockFile held(PresetFileClaim::lockPath(path));
        QVERIFY(held.tryLock(0));
        QLocalServer hung;
        if (hungSocket)
            QVERIFY(hung.listen(PresetFileClaim::socketPath(path)));
        QCOMPARE(PresetFileClaim().claim(path), PresetFileClaim::Outcome::HeldElsewhere);
        held.unlock();
        hung.close();
        QCOMPARE(PresetFileClaim().claim(path), PresetFileClaim::Outcome::Claimed);
    }

    // An editor killed leaves its lock and its socket behind: the next start claims the file
    // and listens in its place.
    void aClaimLeftByAnEndedEditorIsTakenOver()
    {
        const QString path = preset("nplank.json");
        QProcess ended;
        ended.start("true", QStringList());
        QVERIFY(ended.waitForStarted(kWaitMs));
        const qint64 endedId = ended.processId();
        QVERIFY(ended.waitForFinished(kWaitMs));
        // A lock as this system writes it, but for the ended process.
        QLockFile own(runtime->filePath("own.lock"));
        QVERIFY(own.tryLock(0));
        QFile ownFile(runtime->filePath("own.lock"));
        QVERIFY(ownFile.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = ownFile.readAll().split('\n');
        QVERIFY(lines.size() > 2);
        lines[0] = QByteArray::number(endedId);
        QFile lock(PresetFileClaim::lockPath(path));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(lines.join('\n'));
        lock.close();
        // Its socket's file is there, as a killed editor leaves it.
        QLocalServer left;
        QVERIFY(left.listen(PresetFileClaim::socketPath(path)));

        PresetFileClaim next;
        QCOMPARE(next.claim(path), PresetFileClaim::Outcome::Claimed);
        QCOMPARE(laterStart(path), PresetFileClaim::Outcome::HandedOver);
    }

    // Once the preset lives in another file, the claim moves there and the old file is free;
    // unless another editor holds the new one, and then it stays.
    void theClaimFollowsThePreset()
    {
        PresetFileClaim holder;
        QCOMPARE(holder.claim(preset("nplank.json")), PresetFileClaim::Outcome::Claimed);
        holder.follow(preset("mine.json"));
        QCOMPARE(laterStart(preset("mine.json")), PresetFileClaim::Outcome::HandedOver);
        PresetFileClaim other;
        QCOMPARE(other.claim(preset("nplank.json")), PresetFileClaim::Outcome::Claimed);

        holder.follow(preset("nplank.json"));
        QCOMPARE(laterStart(preset("mine.json")), PresetFileClaim::Outcome::HandedOver);
    }
};

QTEST_GUILESS_MAIN(TestPresetFileClaim)
#include "tst_presetfileclaim.moc"
