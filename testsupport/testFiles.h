#pragma once

#include "preset/ResourceFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Makes the file's folder where it is missing.
inline void writeFile(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// A temporary application folder, with its Resources/presets folder unless asked not to, that the
// editor's classes use for as long as it lives; its UserData folder (not made) stands for the
// user's data folder, so that no test reads or writes the user's own files.
class PresetFolder
{
public:
    explicit PresetFolder(bool withPresetsFolder = true)
    {
        ResourceFolder::setOverride(dir.path());
        ResourceFolder::setUserDataOverride(userData());
        if (withPresetsFolder)
            QDir(dir.path()).mkpath(QStringLiteral("Resources/presets"));
    }
    ~PresetFolder()
    {
        ResourceFolder::setOverride(QString());
        ResourceFolder::setUserDataOverride(QString());
    }
    PresetFolder(const PresetFolder &) = delete;
    PresetFolder &operator=(const PresetFolder &) = delete;

    QString path(const QString &name = QStringLiteral("nplank.json")) const
    {
        return dir.path() + QStringLiteral("/Resources/presets/") + name;
    }
    // A file in the Resources/ folder (presets/nplank.json, N-Plank.syx, ...).
    QString resource(const QString &name) const { return dir.path() + QStringLiteral("/Resources/") + name; }
    void writeResource(const QString &name, const QByteArray &content) const { writeFile(resource(name), content); }
    QString userData(const QString &name = QString()) const { return dir.path() + QStringLiteral("/UserData/") + name; }
    QStringList files() const
    {
        return QDir(dir.path() + QStringLiteral("/Resources/presets")).entryList(QDir::Files);
    }

    QTemporaryDir dir;
};

// The whole content of a file; empty when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

