/*
 * Takes a file's device, inode, size and nanosecond modification time from stat, and compares
 * stamps field by field. If stat fails, the stamp stays empty.
 */
#include "preset/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace {

qint64 nanoseconds(const struct timespec &time)
{
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

FileStamp FileStamp::of(const QString &path)
{
    FileStamp stamp;
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return stamp;
    stamp.present = true;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modifiedNs = nanoseconds(status.st_mtim);
    return stamp;
}

bool FileStamp::operator==(const FileStamp &other) const
{
    return present == other.present && device == other.device && inode == other.inode && size == other.size
           && modifiedNs == other.modifiedNs;
}
