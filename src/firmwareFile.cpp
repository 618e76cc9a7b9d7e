/*
 * Finds a firmware file in the user's data folder or else the shipped one, and reads it whole,
 * returning either its bytes or the single problem that keeps it from being sent.
 */
#include "firmwareFile.h"

#include "resourceFolder.h"
#include "sysExBlock.h"

#include <QFile>
#include <QFileInfo>

QStringList FirmwareFile::folders()
{
    return {ResourceFolder::userDataFolder(), ResourceFolder::shippedFolder()};
}

QString FirmwareFile::pathOf(const QString &name)
{
    const QStringList searched = folders();
    // Folders are tried in folders() order, user data first. The name is joined on directly, so
    // each folder must end in a separator.
    for (const QString &folder : searched)
        if (QFileInfo::exists(folder + name))
            return folder + name;
    // Found nowhere: the path in the shipped folder where the file should have been, so reading it
    // reports Missing.
    return searched.constLast() + name;
}

FirmwareFile FirmwareFile::read(const QString &path)
{
    FirmwareFile file;
    file.path = path;
    const QFileInfo info(path);
    if (!info.exists()) {
        file.problem = Problem::Missing;
        return file;
    }
    // A folder, a pipe or a device in its place is no file to send (a pipe would never end).
    QFile in(path);
    if (!info.isFile() || !in.open(QIODevice::ReadOnly)) {
        file.problem = Problem::Unreadable;
        return file;
    }
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        file.problem = Problem::Unreadable;
    else if (bytes.isEmpty())
        file.problem = Problem::Empty;
    else if (!SysExBlock::isWhole(bytes))
        file.problem = Problem::NotSysEx;
    else
        file.problem = Problem::None;
    // Bytes are kept only for a file with no problem; every other result carries none.
    if (file.problem == Problem::None)
        file.bytes = std::move(bytes);
    return file;
}
