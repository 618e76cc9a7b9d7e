#include "firmwareFile.h"

#include "resourceFolder.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr char kSysExStart = char(0xF0);
constexpr char kSysExEnd = char(0xF7);

}

QStringList FirmwareFile::folders()
{
    return {ResourceFolder::userDataFolder(), ResourceFolder::shippedFolder()};
}

QString FirmwareFile::pathOf(const QString &name)
{
    const QStringList searched = folders();
    for (const QString &folder : searched)
        if (QFileInfo::exists(folder + name))
            return folder + name;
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
    else if (!isSysEx(bytes))
        file.problem = Problem::NotSysEx;
    else
        file.problem = Problem::None;
    if (file.problem == Problem::None)
        file.bytes = std::move(bytes);
    return file;
}

// F0, any number of 7-bit data bytes, F7; again and again to the last byte.
bool FirmwareFile::isSysEx(const QByteArray &bytes)
{
    bool inMessage = false;
    for (const char byte : bytes) {
        if (byte == kSysExStart && !inMessage)
            inMessage = true;
        else if (byte == kSysExEnd && inMessage)
            inMessage = false;
        else if ((byte & 0x80) || !inMessage)
            return false;
    }
    return !bytes.isEmpty() && !inMessage;
}
