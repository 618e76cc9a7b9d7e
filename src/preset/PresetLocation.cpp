#include "preset/PresetLocation.h"

#include "preset/KeptCopy.h"
#include "preset/PresetFile.h"
#include "preset/RegularFile.h"
#include "preset/ResourceFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSettings>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcPresetLocation, "nplank.presetlocation")

namespace {

// The file last saved, by application folder (its shipped folder).
const char kLastSavedKey[] = "presetFile/lastSaved";

bool writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

}

bool PresetLocation::inUserDataFolder()
{
    if (ResourceFolder::isInstalled())
        return true;
    // A missing presets folder is left to the store to report, as it always was.
    const QFileInfo shippedPresets(QFileInfo(ResourceFolder::shippedFolder() + relativePath).path());
    return shippedPresets.isDir() && !shippedPresets.isWritable();
}

QString PresetLocation::standardPath()
{
    return (inUserDataFolder() ? ResourceFolder::userDataFolder() : ResourceFolder::shippedFolder()) + relativePath;
}

QString PresetLocation::lastSaved(const QSettings *memory)
{
    return memory ? memory->value(kLastSavedKey).toMap().value(ResourceFolder::shippedFolder()).toString() : QString();
}

void PresetLocation::remember(QSettings *memory, const QString &path)
{
    if (!memory || lastSaved(memory) == path)
        return;
    QVariantMap lastSavedByFolder = memory->value(kLastSavedKey).toMap();
    lastSavedByFolder.insert(ResourceFolder::shippedFolder(), path);
    memory->setValue(kLastSavedKey, lastSavedByFolder);
}

// A file that is there and can be written, as a whole or in place.
bool PresetLocation::takesSaves(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && (writable(file.absolutePath()) || writable(path));
}

QString PresetLocation::decide(const QSettings *memory)
{
    const QString last = lastSaved(memory);
    return !last.isEmpty() && takesSaves(last) ? last : standardPath();
}

QString PresetLocation::prepare(QSettings *memory, QString *movedFrom, QString *keptAside)
{
    const QString last = lastSaved(memory);
    const QString standard = standardPath();
    if (last.isEmpty() || last == standard)
        return prepareStandard();
    if (takesSaves(last))
        return last;
    if (!QDir().mkpath(QFileInfo(standard).path()) || !moveTo(standard, last, keptAside))
        return last;
    remember(memory, standard);
    if (movedFrom)
        *movedFrom = last;
    return standard;
}

QString PresetLocation::prepareStandard()
{
    if (!inUserDataFolder())
        return ResourceFolder::shippedFolder() + relativePath;

    const QString path = ResourceFolder::userDataFolder() + relativePath;
    if (!QDir().mkpath(QFileInfo(path).path()))
        qCWarning(lcPresetLocation) << "Cannot create the folder of" << path;
    else if (!QFileInfo::exists(path))
        copyFactoryPreset(path);
    return path;
}

// The content of the file last saved goes to the new place; a different file already there is
// kept aside first. A file last saved that is gone leaves the new place as it is, or gives it
// the factory preset. False when the content could not be moved: the file last saved stays.
bool PresetLocation::moveTo(const QString &to, const QString &from, QString *keptAside)
{
    if (!QFileInfo(from).isFile()) {
        prepareStandard();
        return true;
    }
    const RegularFile content = RegularFile::read(from, PresetFile::maxFileSize);
    if (content.problem != RegularFile::Problem::None)
        return false;
    const RegularFile there = RegularFile::read(to, PresetFile::maxFileSize);
    if (QFileInfo::exists(to) && there.bytes != content.bytes) {
        const QString kept = KeptCopy::keep(to, QStringLiteral("older"));
        if (kept.isEmpty())
            return false;
        if (keptAside)
            *keptAside = kept;
    }
    const QString reason = PresetFile::write(to, content.bytes);
    if (!reason.isEmpty())
        qCWarning(lcPresetLocation) << "Cannot move the preset from" << from << "to" << to << "-" << reason;
    return reason.isEmpty();
}

// Written through a temporary file, so that a copy cut short never stands as the preset.
void PresetLocation::copyFactoryPreset(const QString &to)
{
    const QString from = ResourceFolder::shippedFolder() + relativePath;
    QFile factory(from);
    if (!factory.open(QIODevice::ReadOnly)) {
        qCWarning(lcPresetLocation) << "Cannot read the factory preset" << from << factory.errorString();
        return;
    }
    const QByteArray content = factory.readAll();
    QSaveFile copy(to);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(content) != content.size())
        copy.cancelWriting();
    if (!copy.commit())
        qCWarning(lcPresetLocation) << "Cannot write" << to << copy.errorString();
}
