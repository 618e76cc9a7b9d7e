/*
 * Reads and writes preset files. A read maps the regular-file answer to a Problem, then checks the
 * bytes for emptiness, JSON, an object and an object "Preset". It always ends by completing
 * "Preset" through PresetSchema and FactoryPreset, so even a failed read yields a full preset with
 * a reason. A write refuses a path that holds no regular file. It then either replaces the file
 * through QSaveFile or, when the file exists and its folder takes no new file, rewrites it in
 * place after keeping its last good copy through KeptCopy.
 */
#include "preset/PresetFile.h"

#include "preset/FactoryPreset.h"
#include "preset/KeptCopy.h"
#include "preset/PresetSchema.h"
#include "preset/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

#include <unistd.h>

namespace {

using Problem = PresetFile::Problem;

struct ProblemText
{
    Problem problem;
    const char *reason;
};

// reasonFor() gives an empty reason for any Problem missing here. Unreadable's text has no full
// stop because read() appends the file's reason in brackets and one.
const ProblemText kProblemTexts[] = {
    {Problem::None, ""},
    {Problem::Missing, "It does not exist."},
    {Problem::NotAFile, "It is a folder, a pipe or a device, not a file."},
    {Problem::Unreadable, "It cannot be read"},
    {Problem::TooLarge, "It is far too large for a preset file."},
    {Problem::Empty, "It is empty."},
    {Problem::NotJson, "It is damaged: it is not valid JSON."},
    {Problem::NotAnObject, "It is damaged: it holds no JSON object."},
    {Problem::NoPreset, "It holds no preset."},
    {Problem::PresetNotAnObject, "It is damaged: its \"Preset\" is not an object."},
};

const char kShortWrite[] = "Not all of it could be written.";
const char kTooLargeToRead[] = "It would be too large to be read again.";

// This is set only through setInPlacePause(). writeInPlace() calls it after truncating, so a test
// sees the file empty.
void (*inPlacePause)() = nullptr;

QString reasonFor(Problem problem)
{
    for (const ProblemText &text : kProblemTexts)
        if (text.problem == problem)
            return QString::fromLatin1(text.reason);
    return QString();
}

// The document's own members, its "Preset" within the keys' domains and with every factory key
// it lacks; the reading notes what was changed.
QVariantMap completed(QVariantMap document, PresetFile::Reading &reading)
{
    const QVariantMap own = document.value(PresetFile::presetMember).toMap();
    // withinDomains appends each key it changed to reading.broughtIntoDomain. Completion then adds
    // every factory key the file lacked, so a removed or absent "Preset" becomes the factory
    // preset.
    const QVariantMap within = PresetSchema::instance().withinDomains(own, &reading.broughtIntoDomain);
    document.insert(PresetFile::presetMember, FactoryPreset::completed(within));
    return document;
}

bool isJson(const QByteArray &content)
{
    QJsonParseError error{};
    QJsonDocument::fromJson(content, &error);
    return error.error == QJsonParseError::NoError;
}

bool folderTakesNewFile(const QString &path)
{
    // Write and search rights on the folder decide whether QSaveFile's temporary file could be
    // made beside the file.
    return ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK | X_OK) == 0;
}

// The last good content is kept elsewhere first (KeptCopy), and dropped once the new text is
// whole: a write cut short leaves that copy for the next start to offer. A copy already there
// (from a write cut short) gives way to no content that is not even JSON, nor to none. A write
// that fails puts the former content back where it can.
QString writeInPlace(const QString &path, const QByteArray &text)
{
    const RegularFile current = RegularFile::read(path, PresetFile::maxFileSize);
    if (current.problem != RegularFile::Problem::None)
        return QStringLiteral("Its present content could not be kept before rewriting it in place.");
    // After a write cut short, for example, the file holds broken text and a copy exists, so
    // keeping is false and the earlier good copy survives this rewrite.
    const bool keeping = !current.bytes.isEmpty() && (!QFileInfo::exists(KeptCopy::lastGoodPath(path)) || isJson(current.bytes));
    if (keeping) {
        const QString notKept = KeptCopy::keepLastGood(path, current.bytes);
        if (!notKept.isEmpty())
            return QStringLiteral("No copy of it could be kept before rewriting it in place: %1").arg(notKept);
    }
    QFile file(path);
    // Truncation empties the file before any new byte is written; until the fsync, a cut leaves
    // only the kept copy to restore from.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    if (inPlacePause)
        inPlacePause();
    // Success needs every byte written, the buffer flushed and the data synced; only then is the
    // last good copy dropped.
    if (file.write(text) == text.size() && file.flush() && ::fsync(file.handle()) == 0) {
        file.close();
        if (keeping)
            QFile::remove(KeptCopy::lastGoodPath(path));
        return QString();
    }
    const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : QString::fromLatin1(kShortWrite);
    file.close();
    QFile back(path);
    // The kept copy is removed only when the restore wrote and flushed every former byte, so a
    // failed restore leaves it for the next start.
    if (back.open(QIODevice::WriteOnly | QIODevice::Truncate) && back.write(current.bytes) == current.bytes.size()
        && back.flush() && keeping)
        QFile::remove(KeptCopy::lastGoodPath(path));
    return reason;
}

// What each answer of a regular-file read means for a preset file.
const struct
{
    RegularFile::Problem file;
    Problem problem;
} kFileProblems[] = {
    {RegularFile::Problem::None, Problem::None},
    {RegularFile::Problem::Missing, Problem::Missing},
    {RegularFile::Problem::Folder, Problem::NotAFile},
    {RegularFile::Problem::NotRegular, Problem::NotAFile},
    {RegularFile::Problem::TooLarge, Problem::TooLarge},
    {RegularFile::Problem::Unreadable, Problem::Unreadable},
};

// Any RegularFile answer not listed in kFileProblems is taken as Unreadable.
Problem problemOf(RegularFile::Problem fileProblem)
{
    for (const auto &entry : kFileProblems)
        if (entry.file == fileProblem)
            return entry.problem;
    return Problem::Unreadable;
}

Problem problemOf(const QByteArray &content, QJsonDocument &json)
{
    // The checks stop at the first failure. White space alone is Empty before the parser sees it,
    // so "  \n" is Empty, not NotJson. json holds an object only when parsing succeeded.
    if (content.trimmed().isEmpty())
        return Problem::Empty;
    QJsonParseError error{};
    json = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        return Problem::NotJson;
    if (!json.isObject())
        return Problem::NotAnObject;
    const QJsonObject top = json.object();
    if (!top.contains(PresetFile::presetMember))
        return Problem::NoPreset;
    if (!top.value(PresetFile::presetMember).isObject())
        return Problem::PresetNotAnObject;
    return Problem::None;
}

} // namespace

const QString PresetFile::presetMember = QStringLiteral("Preset");

QByteArray PresetFile::documentText(const QVariantMap &document)
{
    const QJsonDocument json = QJsonDocument::fromVariant(document);
    const QByteArray indented = json.toJson(QJsonDocument::Indented);
    // Compact text is chosen only when indentation pushes past maxFileSize. writeDocument() still
    // refuses text that is too large even when compact.
    return indented.size() <= maxFileSize ? indented : json.toJson(QJsonDocument::Compact);
}

QVariantMap PresetFile::Reading::preset() const
{
    return document.value(presetMember).toMap();
}

bool PresetFile::Reading::mustBeKept() const
{
    // TooLarge is listed although its bytes were never read: they never reach the document, so a
    // write would lose them.
    return problem == Problem::TooLarge || problem == Problem::NotJson || problem == Problem::NotAnObject
           || problem == Problem::PresetNotAnObject;
}

PresetFile::Reading PresetFile::read(const QString &path)
{
    Reading reading;
    QJsonDocument json;
    const RegularFile file = RegularFile::read(path, maxFileSize);
    reading.problem = problemOf(file.problem);
    if (reading.problem == Problem::None)
        reading.problem = problemOf(file.bytes, json);

    reading.reason = reasonFor(reading.problem);
    // Only Unreadable gets the file's own reason appended, as " (reason)."; for None the reason
    // stays empty.
    if (reading.problem == Problem::Unreadable)
        reading.reason += QStringLiteral(" (%1).").arg(file.reason);
    // A "Preset" that is no object is dropped: the factory preset takes its place.
    QVariantMap document = json.isObject() ? json.toVariant().toMap() : QVariantMap();
    if (reading.problem == Problem::PresetNotAnObject)
        document.remove(presetMember);
    // This runs on every path, so a missing, empty or damaged file still leaves a full preset in
    // reading.document.
    reading.document = completed(document, reading);
    return reading;
}

QString PresetFile::write(const QString &path, const QByteArray &text)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return reasonFor(Problem::NotAFile);
    // An existing file in a folder that takes no new file is rewritten in place. Every other path
    // goes through replaceWhole().
    if (info.exists() && !folderTakesNewFile(path))
        return writeInPlace(path, text);
    return replaceWhole(path, text);
}

QString PresetFile::writeDocument(const QString &path, const QVariantMap &document)
{
    const QByteArray text = documentText(document);
    if (text.size() > maxFileSize)
        return QString::fromLatin1(kTooLargeToRead);
    return write(path, text);
}

QString PresetFile::replaceWhole(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A short write (a full disk) need not report an error of its own, but must not replace the file.
    if (file.write(text) != text.size()) {
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : QString::fromLatin1(kShortWrite);
        // The temporary file is discarded, so the old file stays untouched.
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

void PresetFile::setInPlacePause(void (*pause)())
{
    // This is one global for the process: the pause applies to every rewrite in place until it is
    // reset with null.
    inPlacePause = pause;
}
