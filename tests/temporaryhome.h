#pragma once

#include "resourceFolder.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// Points the resource folder and the settings store into a temporary folder for as long as it
// lives, so that a window built by a test never reads or writes the user's own files.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        QStandardPaths::setTestModeEnabled(true);
        ResourceFolder::setOverride(dir.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    }

    ~TemporaryHome() { ResourceFolder::setOverride(QString()); }

    bool isValid() const { return dir.isValid(); }
    QString path() const { return dir.path(); }

private:
    QTemporaryDir dir;
};
