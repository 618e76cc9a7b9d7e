/*
 * Finds firmware files across the searched folders and reads one, sorting it into exactly one
 * problem or into usable bytes.
 */
#include "device/FirmwareFile.h"

#include "device/SysExBlock.h"
#include "preset/RegularFile.h"
#include "preset/ResourceFolder.h"

#include <QFileInfo>

QStringList FirmwareFile::folders()
{
    return {ResourceFolder::userDataFolder(), ResourceFolder::shippedFolder()};
}

QString FirmwareFile::pathOf(const QString &name)
{
    const QStringList searched = folders();
    // Plain concatenation relies on each folder ending in a separator.
    for (const QString &folder : searched)
        if (QFileInfo::exists(folder + name))
            return folder + name;
    // With no copy found, the shipped path is returned, so reading it reports Missing with that
    // path.
    return searched.constLast() + name;
}

FirmwareFile FirmwareFile::read(const QString &path)
{
    FirmwareFile file;
    file.path = path;
    // A folder, a pipe or a device in its place is no file to send (a pipe would never end).
    RegularFile in = RegularFile::read(path, maxSize);
    // Only a missing file keeps its own problem; every other failure of the read collapses into
    // Unreadable.
    if (in.problem == RegularFile::Problem::Missing)
        file.problem = Problem::Missing;
    else if (in.problem != RegularFile::Problem::None)
        file.problem = Problem::Unreadable;
    else if (in.bytes.isEmpty())
        file.problem = Problem::Empty;
    else if (!SysExBlock::isWhole(in.bytes))
        file.problem = Problem::NotSysEx;
    else
        file.problem = Problem::None;
    // Bytes are kept only for a usable file, so a caller never sees data from a rejected one.
    if (file.problem == Problem::None)
        file.bytes = std::move(in.bytes);
    return file;
}
