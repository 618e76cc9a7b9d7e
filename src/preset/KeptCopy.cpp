/*
 * Keeps copies of preset files. keep copies a file beside itself, under a free name ending in the
 * given kind, and falls back to the kept/ folder under the user data folder when that fails. An
 * empty result means neither copy was made. keepLastGood writes the given content to a last-good
 * file in kept/, named from the file's absolute path.
 */
#include "preset/KeptCopy.h"

#include "preset/PresetFile.h"
#include "preset/ResourceFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A free name in the folder: the base itself, or the base with ".1", ".2", ...
QString freeName(const QString &folder, const QString &base)
{
    const QString first = folder + base;
    QString name = first;
    // A dangling symbolic link fails QFileInfo::exists yet still holds the name, so it is checked
    // separately. With a.ini.bad and a.ini.bad.1 taken, the result is a.ini.bad.2.
    for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = first + QLatin1Char('.') + QString::number(n);
    return name;
}

QString copied(const QString &path, const QString &folder, const QString &kind)
{
    if (!QDir().mkpath(folder))
        return QString();
    const QString name = freeName(folder, QFileInfo(path).fileName() + QLatin1Char('.') + kind);
    // QFile::copy does not overwrite, so a name taken between the check and the copy gives an
    // empty result.
    return QFile::copy(path, name) ? name : QString();
}

}

QString KeptCopy::keptFolder()
{
    return ResourceFolder::userDataFolder() + QStringLiteral("kept/");
}

QString KeptCopy::keep(const QString &path, const QString &kind)
{
    // The folder beside the file is tried first; kept/ is used only when that copy fails.
    const QString beside = copied(path, QFileInfo(path).absolutePath() + QLatin1Char('/'), kind);
    return beside.isEmpty() ? copied(path, keptFolder(), kind) : beside;
}

// Named after the file and its whole path, so that two preset files of the same name never
// share one.
QString KeptCopy::lastGoodPath(const QString &path)
{
    const QByteArray where = QCryptographicHash::hash(QFileInfo(path).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1);
    // The name is the file name, the first 8 hex digits of the SHA-1 of the absolute path, then
    // ".lastgood".
    return keptFolder() + QStringLiteral("%1.%2.lastgood").arg(QFileInfo(path).fileName(), QString::fromLatin1(where.toHex().left(8)));
}

QString KeptCopy::keepLastGood(const QString &path, const QByteArray &content)
{
    const QString copy = lastGoodPath(path);
    if (!QDir().mkpath(QFileInfo(copy).path()))
        return QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(QFileInfo(copy).path()));
    // When the folder cannot be made, a message text is returned; otherwise the result is whatever
    // replaceWhole returns.
    return PresetFile::replaceWhole(copy, content);
}
