/*
 * Resolves the two folders the editor uses, each ending in a separator. While non-empty, the two
 * file-scope overrides replace the computed folders. shippedFolder checks for the installed
 * layout's folder under the application folder on each call and falls back to Resources/.
 */
#include "preset/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Relative to the folder above the executable's folder (the prefix once installed).
const QString kApplicationLayout = QStringLiteral("Resources/");
const QString kInstalledLayout = QStringLiteral(NPLANK_INSTALLED_SHIPPED_DIR "/");

QString overrideFolder;
QString userDataOverride;

QString withSeparator(const QString &folder)
{
    return QDir(folder).absolutePath() + QLatin1Char('/');
}

QString applicationFolder()
{
    if (!overrideFolder.isEmpty())
        return overrideFolder;
    // The parent of the executable's folder: for /opt/x/bin it gives /opt/x/.
    return withSeparator(QFileInfo(QCoreApplication::applicationDirPath()).path());
}

}

bool ResourceFolder::isInstalled()
{
    // The folder only has to exist: an application folder that holds the installed layout's folder
    // counts as installed.
    return QFileInfo(applicationFolder() + kInstalledLayout).isDir();
}

QString ResourceFolder::shippedFolder()
{
    return applicationFolder() + (isInstalled() ? kInstalledLayout : kApplicationLayout);
}

QString ResourceFolder::userDataFolder()
{
    if (!userDataOverride.isEmpty())
        return userDataOverride;
    return withSeparator(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

void ResourceFolder::setOverride(const QString &applicationFolder)
{
    overrideFolder = applicationFolder.isEmpty() ? QString() : withSeparator(applicationFolder);
}

void ResourceFolder::setUserDataOverride(const QString &folder)
{
    userDataOverride = folder.isEmpty() ? QString() : withSeparator(folder);
}
