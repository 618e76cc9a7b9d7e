#pragma once

#include <QString>

// Copies of a preset file that the editor keeps before it writes over what the file holds: a
// damaged file, values it had to bring into their range, another program's version, the last
// good file before a rewrite in place. A copy goes beside its file; where the file's folder
// takes no new file, into the user's data folder (kept/), so that it can always be made.
class KeptCopy
{
public:
    // Copies the file to a name no earlier copy has: the file's name, a dot and the kind, then
    // ".1", ".2", ... Returns the copy's path; empty when no copy could be made.
    static QString keep(const QString &path, const QString &kind);

    // Where the last good content of the file is kept while it is rewritten in place: in the
    // user's data folder, since the file's own folder takes no new file then. One per file.
    static QString lastGoodPath(const QString &path);
    // Writes the content there, whole or not at all. Returns why it failed; empty on success.
    static QString keepLastGood(const QString &path, const QByteArray &content);

private:
    static QString keptFolder();
};
