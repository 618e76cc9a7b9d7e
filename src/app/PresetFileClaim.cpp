#include "app/PresetFileClaim.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcClaim, "nplank.claim")

namespace {

// What a later start says, and what the holder answers once it has come to the front.
const QByteArray kRequest = "front\n";
const QByteArray kAnswer = "here\n";
// How long a later start waits for the holder, in milliseconds.
constexpr int kAnswerWaitMs = 3000;

QString runtimeName(const QString &presetPath, const char *suffix)
{
    const QByteArray file = QFileInfo(presetPath).absoluteFilePath().toUtf8();
    const QString key = QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha1).toHex().left(16));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("nplank-editor-%1.%2").arg(key, QLatin1String(suffix)));
}

}

PresetFileClaim::PresetFileClaim(QObject *parent)
    : QObject(parent)
    , server(std::make_unique<QLocalServer>())
{
    connect(server.get(), &QLocalServer::newConnection, this, &PresetFileClaim::answer);
}

PresetFileClaim::~PresetFileClaim() = default;

QString PresetFileClaim::lockPath(const QString &presetPath)
{
    return runtimeName(presetPath, "lock");
}

QString PresetFileClaim::socketPath(const QString &presetPath)
{
    return runtimeName(presetPath, "socket");
}

PresetFileClaim::Outcome PresetFileClaim::claim(const QString &presetPath)
{
    if (lockAndListen(presetPath))
        return Outcome::Claimed;
    QLocalSocket holder;
    holder.connectToServer(socketPath(presetPath));
    if (holder.waitForConnected(kAnswerWaitMs) && holder.write(kRequest) == kRequest.size()
        && holder.waitForBytesWritten(kAnswerWaitMs)) {
        QByteArray answered;
        while (!answered.endsWith('\n') && holder.waitForReadyRead(kAnswerWaitMs))
            answered += holder.readAll();
        if (answered == kAnswer)
            return Outcome::HandedOver;
    }
    qCWarning(lcClaim) << "another editor has" << presetPath << "open, and does not answer";
    return Outcome::HeldElsewhere;
}

// The lock stays held for as long as this object lives; the system frees it when the process
// ends, and a lock whose process is gone is taken over (QLockFile), however old it is.
bool PresetFileClaim::lockAndListen(const QString &presetPath)
{
    auto newLock = std::make_unique<QLockFile>(lockPath(presetPath));
    newLock->setStaleLockTime(0);
    if (!newLock->tryLock(0))
        return false;
    server->close();
    lock = std::move(newLock);
    claimed = presetPath;
    // A socket left by an editor that did not end cleanly is in the way.
    QLocalServer::removeServer(socketPath(presetPath));
    if (server->listen(socketPath(presetPath)))
        qCInfo(lcClaim) << "this editor holds" << presetPath << "and listens for later starts";
    else
        qCWarning(lcClaim) << "cannot listen for later starts on" << presetPath << "-" << server->errorString();
    return true;
}

void PresetFileClaim::follow(const QString &presetPath)
{
    if (presetPath == claimed)
        return;
    std::unique_ptr<QLockFile> previous = std::move(lock);
    if (!lockAndListen(presetPath)) {
        lock = std::move(previous);
        qCWarning(lcClaim) << "another editor has" << presetPath << "open: this one keeps its claim on" << claimed;
    }
}

void PresetFileClaim::answer()
{
    while (QLocalSocket *later = server->nextPendingConnection()) {
        connect(later, &QLocalSocket::disconnected, later, &QObject::deleteLater);
        connect(later, &QLocalSocket::readyRead, this, [this, later] {
            if (!later->readAll().endsWith('\n'))
                return;
            qCInfo(lcClaim) << "another start on" << claimed << "- this editor comes to the front";
            emit anotherStartAsked();
            later->write(kAnswer);
            later->flush();
        });
    }
}
