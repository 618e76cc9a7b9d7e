#include "commands.h"

#include <QFile>
#include <QFileInfo>

bool readInput(const QString &path, QByteArray &bytes)
{
    QFile in(path);
    if (QFileInfo(path).isDir()) {
        fail(QStringLiteral("cannot read %1: it is a folder").arg(path));
        return false;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1: %2").arg(path, in.errorString()));
        return false;
    }
    bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        fail(QStringLiteral("cannot read %1: %2").arg(path, in.errorString()));
        return false;
    }
    return true;
}
