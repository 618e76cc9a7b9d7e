#include "preset/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Problem = RegularFile::Problem;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What the status says of the file, before anything is read from it.
Problem problemOf(const struct stat &status, qint64 limit)
{
    if (S_ISDIR(status.st_mode))
        return Problem::Folder;
    if (!S_ISREG(status.st_mode))
        return Problem::NotRegular;
    return status.st_size > limit ? Problem::TooLarge : Problem::None;
}

} // namespace

RegularFile RegularFile::read(const QString &path, qint64 limit)
{
    RegularFile file;
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // What is at the path is told before whether it may be opened: a folder or a FIFO
        // without read permission is still no file to read. Nothing is opened for this.
        const int openError = errno;
        file.problem = ::stat(name.constData(), &status) != 0 ? Problem::Missing : problemOf(status, limit);
        if (file.problem == Problem::None)
            file.problem = Problem::Unreadable;
        if (file.problem == Problem::Missing || file.problem == Problem::Unreadable)
            file.reason = systemReason(openError);
        return file;
    }
    QFile in;
    in.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (::fstat(descriptor, &status) != 0) {
        file.problem = Problem::Unreadable;
        file.reason = systemReason(errno);
        return file;
    }
    file.problem = problemOf(status, limit);
    if (file.problem != Problem::None)
        return file;
    // One byte past the limit tells a file that has grown since the status was taken.
    QByteArray bytes = in.read(limit + 1);
    if (in.error() != QFileDevice::NoError) {
        file.problem = Problem::Unreadable;
        file.reason = in.errorString();
    } else if (bytes.size() > limit) {
        file.problem = Problem::TooLarge;
    } else {
        file.bytes = std::move(bytes);
    }
    return file;
}
