#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One preset file on disk: a JSON object whose member "Preset" holds the preset map. Reading
// never trusts the file: anything but a regular file is refused unread (a pipe would block
// for ever), whatever it lacks is taken from the factory preset, and each value outside what its
// key can hold is brought into its domain (PresetSchema), so a reading always gives a complete
// preset that means what it shows. Writing replaces the file as a whole; where its folder allows
// no new file, it rewrites the file in place, after keeping its last good content elsewhere
// (KeptCopy), so that a write cut short never leaves nothing.
class PresetFile
{
    Q_GADGET

public:
    // What is wrong with a file; Reading::reason says it to the musician in one line.
    enum class Problem {
        None,
        Missing,
        NotAFile,          // a folder, a pipe or a device node: never read
        Unreadable,        // cannot be opened or read
        TooLarge,          // far larger than any preset: not read into memory
        Empty,             // nothing but white space
        NotJson,
        NotAnObject,       // valid JSON, but an array or a single value at the top
        NoPreset,          // an object without a "Preset" member
        PresetNotAnObject, // "Preset" is there, but a list, a number or a text
    };
    Q_ENUM(Problem)

    struct Reading
    {
        // The file's top-level members, with "Preset" completed from the factory preset (or
        // the factory preset itself when the file gave none). Other members are kept as read.
        QVariantMap document;
        Problem problem = Problem::Missing;
        // For the musician, one line; empty when problem is None.
        QString reason;

        // The keys whose values were outside their domains, as the file holds them.
        QStringList broughtIntoDomain;

        QVariantMap preset() const;
        // The file holds something a write would lose (it is not a JSON object, or its "Preset"
        // is no object): it should be kept elsewhere before it is replaced.
        bool mustBeKept() const;
    };

    static const QString presetMember;
    // A complete preset file is about 30 KB: a larger file than this is no preset file, and is not
    // read into memory.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    // The file's text for a document: Qt's indented JSON, members in key order; compact JSON where
    // the indentation alone would take it past maxFileSize, so that it can be read again.
    static QByteArray documentText(const QVariantMap &document);

    static Reading read(const QString &path);
    // Writes the text as the whole file. Returns why it failed, for the musician; empty on
    // success. A path that holds something other than a regular file is left alone.
    static QString write(const QString &path, const QByteArray &text);
    // Writes the document's text, or fails when even compact it would be too large to be read again.
    static QString writeDocument(const QString &path, const QVariantMap &document);
    // Through a temporary file renamed over the old one, never in place: a failure part way
    // leaves the old file whole.
    static QString replaceWhole(const QString &path, const QByteArray &text);

    // For tests: runs once a rewrite in place has emptied the file, before its new text is
    // written, as a slow disk would take its time there. Null: none.
    static void setInPlacePause(void (*pause)());
};
