#include "preset/PresetFile.h"

#include "preset/FactoryPreset.h"
#include "preset/RegularFile.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

namespace {

using Problem = PresetFile::Problem;

struct ProblemText
{
    Problem problem;
    const char *reason;
};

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

// A complete preset file is about 30 KB.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

const char kShortWrite[] = "Not all of it could be written.";

QString reasonFor(Problem problem)
{
    for (const ProblemText &text : kProblemTexts)
        if (text.problem == problem)
            return QString::fromLatin1(text.reason);
    return QString();
}

// The document's own members, its "Preset" with every factory key it lacks.
QVariantMap completed(QVariantMap document)
{
    document.insert(PresetFile::presetMember, FactoryPreset::completed(document.value(PresetFile::presetMember).toMap()));
    return document;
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

Problem problemOf(RegularFile::Problem fileProblem)
{
    for (const auto &entry : kFileProblems)
        if (entry.file == fileProblem)
            return entry.problem;
    return Problem::Unreadable;
}

Problem problemOf(const QByteArray &content, QJsonDocument &json)
{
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
    return QJsonDocument::fromVariant(document).toJson(QJsonDocument::Indented);
}

QVariantMap PresetFile::Reading::preset() const
{
    return document.value(presetMember).toMap();
}

bool PresetFile::Reading::mustBeKept() const
{
    return problem == Problem::TooLarge || problem == Problem::NotJson || problem == Problem::NotAnObject
           || problem == Problem::PresetNotAnObject;
}

PresetFile::Reading PresetFile::read(const QString &path)
{
    Reading reading;
    QJsonDocument json;
    const RegularFile file = RegularFile::read(path, kMaxFileSize);
    reading.problem = problemOf(file.problem);
    if (reading.problem == Problem::None)
        reading.problem = problemOf(file.bytes, json);

    reading.reason = reasonFor(reading.problem);
    if (reading.problem == Problem::Unreadable)
        reading.reason += QStringLiteral(" (%1).").arg(file.reason);
    // A "Preset" that is no object is dropped: the factory preset takes its place.
    QVariantMap document = json.isObject() ? json.toVariant().toMap() : QVariantMap();
    if (reading.problem == Problem::PresetNotAnObject)
        document.remove(presetMember);
    reading.document = completed(document);
    return reading;
}

// Through a temporary file renamed over the old one, so that a failure part way leaves the old
// file whole. In a folder where no file can be created, the file itself is rewritten instead.
QString PresetFile::write(const QString &path, const QByteArray &text)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return reasonFor(Problem::NotAFile);
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A short write (a full disk) need not report an error of its own, but must not replace the file.
    if (file.write(text) != text.size()) {
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : QString::fromLatin1(kShortWrite);
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
