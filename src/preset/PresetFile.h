#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One preset file on disk: a JSON object whose member "Preset" holds the preset map. Reading
// never trusts the file: anything but a regular file is refused unread (a pipe would block
// for ever), and whatever it lacks is taken from the factory preset, so a reading always gives
// a complete preset. Writing replaces the file as a whole, or in place where its folder allows
// no new file.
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

        QVariantMap preset() const;
        // The file holds something a write would lose (it is not a JSON object, or its "Preset"
        // is no object): it should be kept elsewhere before it is replaced.
        bool mustBeKept() const;
    };

    static const QString presetMember;

    // The file's text for a document: Qt's indented JSON, members in key order.
    static QByteArray documentText(const QVariantMap &document);

    static Reading read(const QString &path);
    // Writes the text as the whole file. Returns why it failed, for the musician; empty on
    // success. A path that holds something other than a regular file is left alone.
    static QString write(const QString &path, const QByteArray &text);
};
