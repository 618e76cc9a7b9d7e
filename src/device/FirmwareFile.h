#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

// One of the two SysEx files of a firmware update. They come from the controller's maker and
// ship beside the editor or are put into the user's data folder; the editor sends their bytes
// unchanged, so a file must be one or more complete SysEx messages (F0, data bytes, F7) back to
// back, and nothing else.
class FirmwareFile
{
    Q_GADGET

public:
    enum class Problem {
        None,
        Missing,
        Unreadable, // not a plain file, far too large, or it cannot be opened or read
        Empty,
        NotSysEx,   // does not begin with F0, or is not made of complete F0 ... F7 messages
    };
    Q_ENUM(Problem)

    // Far beyond any firmware of the controller: a larger file is no firmware, and is not read
    // into memory.
    static constexpr qint64 maxSize = 64 * 1024 * 1024;

    static constexpr char bootloaderName[] = "N-Plank_EnterBootloader.syx";
    static constexpr char firmwareName[] = "N-Plank.syx";

    // The folders the files are looked for in, in that order, each with a trailing separator:
    // the user's data folder, where a musician can put them without installing anything, then
    // the shipped folder.
    static QStringList folders();
    // The first of the folders that holds a file of that name; the shipped folder when none does.
    static QString pathOf(const QString &name);

    static FirmwareFile read(const QString &path);

    QString path;
    QByteArray bytes; // empty unless problem is None
    Problem problem = Problem::Missing;
};
