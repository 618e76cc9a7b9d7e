/*
 * Reads a command's input into memory under a size limit. The path standardInput is read from
 * stdin in pieces, and any other path goes through RegularFile. Each failure prints one line that
 * gives the path and the reason.
 */
#include "commands.h"

#include "preset/RegularFile.h"

#include <QFile>

#include <cstdio>

namespace {

// Read in pieces until its end or one byte past the limit: a stream without end (/dev/zero)
// stops there.
bool readStandardInput(qint64 limit, QByteArray &bytes)
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read standard input: %1").arg(in.errorString()));
        return false;
    }
    // Each read asks for at most the bytes left up to limit + 1. With limit 100, at most 101 bytes
    // are read, and 101 proves the input too large without reading the rest of the stream.
    constexpr qint64 kPiece = 64 * 1024;
    bytes.clear();
    while (bytes.size() <= limit) {
        const QByteArray piece = in.read(qMin(kPiece, limit + 1 - bytes.size()));
        // An empty piece ends the loop both at the end of input and on a read error, so the error
        // is told apart after the loop.
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (in.error() != QFileDevice::NoError) {
        fail(QStringLiteral("cannot read standard input: %1").arg(in.errorString()));
        return false;
    }
    if (bytes.size() > limit) {
        fail(QStringLiteral("standard input is larger than %1 bytes: too large to be read").arg(limit));
        return false;
    }
    return true;
}

} // namespace

bool readInput(const QString &path, qint64 limit, QByteArray &bytes)
{
    if (path == standardInput)
        return readStandardInput(limit, bytes);
    RegularFile file = RegularFile::read(path, limit);
    QString reason;
    switch (file.problem) {
    case RegularFile::Problem::None:
        // The bytes are moved out of the RegularFile result instead of being copied.
        bytes = std::move(file.bytes);
        return true;
    case RegularFile::Problem::Folder:
        reason = QStringLiteral("it is a folder");
        break;
    case RegularFile::Problem::NotRegular:
        reason = QStringLiteral("it is not a regular file, but a pipe, a device or a socket");
        break;
    case RegularFile::Problem::TooLarge:
        reason = QStringLiteral("it is larger than %1 bytes, too large to be read").arg(limit);
        break;
    // Any other problem carries RegularFile's own reason text.
    default:
        reason = file.reason;
    }
    fail(QStringLiteral("cannot read %1: %2").arg(path, reason));
    return false;
}
