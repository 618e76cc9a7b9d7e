#pragma once

#include "testFiles.h"

#include <QSettings>
#include <QStandardPaths>

// A temporary resource folder that is also the settings store's home, for as long as it lives,
// so that a window built by a test never reads or writes the user's own files. With
// withPresetsFolder, the preset file's folder exists and the editor creates its file there.
class TemporaryHome
{
public:
    explicit TemporaryHome(bool withPresetsFolder = false)
        : folder(withPresetsFolder)
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.dir.path());
    }

    bool isValid() const { return folder.dir.isValid(); }
    QString path() const { return folder.dir.path(); }
    QString resource(const QString &name) const { return folder.resource(name); }
    void writeResource(const QString &name, const QByteArray &content) const { folder.writeResource(name, content); }

private:
    PresetFolder folder;
};
