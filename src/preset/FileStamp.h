#pragma once

#include <QString>
#include <QtGlobal>

// One state of a file's content on disk, as its status tells it: a file replaced or rewritten
// since has another inode, size or modification time (to the nanosecond); a change of its
// permissions alone is none. Far cheaper than reading the file again to learn whether it is
// still the one last written.
class FileStamp
{
public:
    // An empty stamp when nothing is at the path.
    static FileStamp of(const QString &path);

    bool isEmpty() const { return !present; }
    bool operator==(const FileStamp &other) const;
    bool operator!=(const FileStamp &other) const { return !(*this == other); }

private:
    bool present = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
};
