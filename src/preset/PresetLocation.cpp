#include "preset/PresetLocation.h"

#include "preset/ResourceFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcPresetLocation, "nplank.presetlocation")

bool PresetLocation::inUserDataFolder()
{
    if (ResourceFolder::isInstalled())
        return true;
    // A missing presets folder is left to the store to report, as it always was.
    const QFileInfo shippedPresets(QFileInfo(ResourceFolder::shippedFolder() + relativePath).path());
    return shippedPresets.isDir() && !shippedPresets.isWritable();
}

QString PresetLocation::prepare()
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
