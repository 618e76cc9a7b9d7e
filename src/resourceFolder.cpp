/*
 * Resolves the folder that holds the shipped files: the override when one is set, otherwise the
 * parent of the executable's folder, both absolute with a trailing slash.
 */
#include "resourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString overrideFolder;
}

QString ResourceFolder::path()
{
    if (!overrideFolder.isEmpty())
        return overrideFolder;
    const QString parent = QFileInfo(QCoreApplication::applicationDirPath()).path();
    return QDir(parent).absolutePath() + QLatin1Char('/');
}

void ResourceFolder::setOverride(const QString &folder)
{
    if (folder.isEmpty())
        overrideFolder.clear();
    else
        overrideFolder = QDir(folder).absolutePath() + QLatin1Char('/');
}
