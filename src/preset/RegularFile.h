#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// A file's whole content, read only when it is a regular file no larger than a limit: a FIFO or
// a device could block the caller or never end, and a huge file would fill the memory. The file
// is opened without blocking and checked on the open descriptor, so nothing swapped in between
// a check and the open is ever read.
class RegularFile
{
    Q_GADGET

public:
    enum class Problem {
        None,
        Missing,    // nothing there, or a folder on the way cannot be searched
        Folder,
        NotRegular, // a FIFO, a device node or a socket
        TooLarge,
        Unreadable, // it cannot be opened or read
    };
    Q_ENUM(Problem)

    static RegularFile read(const QString &path, qint64 limit);

    Problem problem = Problem::Missing;
    // The system's reason, without a full stop, when problem is Missing or Unreadable.
    QString reason;
    QByteArray bytes; // empty unless problem is None
};
