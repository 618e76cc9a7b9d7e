#include "preset/PresetInterface.h"

#include "preset/FactoryPreset.h"
#include "preset/KeptCopy.h"
#include "preset/PresetFile.h"
#include "preset/PresetLocation.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPresetFile, "nplank.presetfile")

namespace {

const QString &kPresetEntry = PresetFile::presetMember;

// The kinds of file kept aside, as their copies are named (KeptCopy).
const QString kUnreadable = QStringLiteral("unreadable");
const QString kOutOfRange = QStringLiteral("out-of-range");
const QString kTheirs = QStringLiteral("theirs");

const char kNotKept[] = "Its former content could not be kept beside it.";
const char kChangedElsewhere[] = "Another program has changed it since the editor read it.";

}

PresetInterface::PresetInterface(QObject *parent)
    : QObject(parent)
    , sendTimer(new QTimer(this))
{
    connect(sendTimer, &QTimer::timeout, this, &PresetInterface::slotSendTimeout);
}

void PresetInterface::setLocationMemory(QSettings *locationMemory)
{
    memory = locationMemory;
}

void PresetInterface::slotSetJsonPath()
{
    QString movedFrom;
    QString keptAside;
    jsonPath = PresetLocation::prepare(memory, &movedFrom, &keptAside);
    known.reset();
    changedElsewhere = false;
    toKeep.clear();
    if (!movedFrom.isEmpty())
        emit signalLocationChanged(movedFrom, jsonPath, keptAside);
}

// Missing and empty files are what a first start finds: the factory preset is loaded without
// a word, unless a good copy of an emptied file is at hand. Anything else that gives no preset
// is told; a damaged file is set aside at once and the factory preset written in its place.
// Values outside their domains are brought in and told, the file as it was kept aside.
void PresetInterface::slotReadJson()
{
    // Taken before the read: a change while reading shows as a change at the next save.
    known = FileStamp::of(jsonPath);
    changedElsewhere = changedAtLoad = false;
    toKeep.clear();
    keptCopy.clear();
    const PresetFile::Reading reading = PresetFile::read(jsonPath);
    using Problem = PresetFile::Problem;
    const bool found = reading.problem != Problem::Missing && reading.problem != Problem::NotAFile
                       && reading.problem != Problem::Unreadable;
    qDebug() << (found ? "JSON Found" : "WARNING: JSON not found");
    jsonMap = reading.document;
    if (reading.mustBeKept())
        toKeep = kUnreadable;
    if (reading.problem == Problem::None) {
        if (reading.broughtIntoDomain.isEmpty())
            return;
        changedAtLoad = true;
        toKeep = kOutOfRange;
        slotWriteJson();
        emit signalBroughtIntoDomain(jsonPath, reading.broughtIntoDomain, keptCopy);
        return;
    }
    const QString copy = KeptCopy::lastGoodPath(jsonPath);
    if (found && PresetFile::read(copy).problem == Problem::None) {
        emit signalGoodCopyFound(jsonPath, reading.reason, copy);
        return;
    }
    if (reading.problem == Problem::Missing || reading.problem == Problem::Empty)
        return;
    if (reading.mustBeKept())
        slotWriteJson();
    emit signalFactoryPresetLoaded(jsonPath, reading.reason, keptCopy);
}

void PresetInterface::slotWriteJson()
{
    const bool alreadyAsking = changedElsewhere;
    const QString reason = save();
    if (reason.isEmpty() || alreadyAsking)
        return;
    if (changedElsewhere) {
        qCInfo(lcPresetFile) << "not saved:" << jsonPath << "was changed by another program";
        return;
    }
    qCWarning(lcPresetFile) << "cannot write" << jsonPath << "-" << reason;
    emit signalSaveFailed(jsonPath, reason);
}

QString PresetInterface::save()
{
    if (jsonPath.isEmpty())
        return QString();
    if (changedElsewhere)
        return QString::fromLatin1(kChangedElsewhere);
    const FileStamp now = FileStamp::of(jsonPath);
    if (!known) {
        adoptFile(now);
    } else if (now != *known && QFileInfo(jsonPath).isFile()) {
        changedElsewhere = true;
        setBehind(true);
        emit signalChangedElsewhere(jsonPath);
        return QString::fromLatin1(kChangedElsewhere);
    }
    if (!keepFormerContent()) {
        setBehind(true);
        return QString::fromLatin1(kNotKept);
    }
    const QString reason = PresetFile::writeDocument(jsonPath, jsonMap);
    if (!reason.isEmpty()) {
        setBehind(true);
        return reason;
    }
    saved();
    return QString();
}

QString PresetInterface::saveAs(const QString &path)
{
    const QString reason = PresetFile::writeDocument(path, jsonMap);
    if (!reason.isEmpty())
        return reason;
    jsonPath = path;
    changedElsewhere = false;
    toKeep.clear();
    saved();
    return QString();
}

void PresetInterface::saved()
{
    known = FileStamp::of(jsonPath);
    PresetLocation::remember(memory, jsonPath);
    setBehind(false);
    emit signalSaved(jsonPath);
}

// A store that did not read the file takes it as it finds it at its first save.
void PresetInterface::adoptFile(const FileStamp &now)
{
    known = now;
    if (!now.isEmpty() && PresetFile::read(jsonPath).mustBeKept())
        toKeep = kUnreadable;
}

// What the file holds that a write would lose is kept aside first, once, however often the
// write fails after that. False when it could not be kept: the file must not be replaced.
bool PresetInterface::keepFormerContent()
{
    if (toKeep.isEmpty() || !QFileInfo::exists(jsonPath)) {
        toKeep.clear();
        return true;
    }
    const QString kept = KeptCopy::keep(jsonPath, toKeep);
    if (kept.isEmpty()) {
        qCWarning(lcPresetFile).noquote() << "cannot keep" << toKeep << "preset file" << jsonPath;
        return false;
    }
    qCInfo(lcPresetFile).noquote() << "kept" << toKeep << "preset file as" << kept;
    keptCopy = kept;
    toKeep.clear();
    return true;
}

void PresetInterface::setBehind(bool nowBehind)
{
    if (behind == nowBehind)
        return;
    behind = nowBehind;
    emit signalFileBehindChanged(behind);
}

void PresetInterface::reloadFromFile()
{
    slotReadJson();
    setBehind(false);
    emit signalPresetChanged();
    emit signalSaved(jsonPath);
}

QString PresetInterface::keepMine()
{
    changedElsewhere = false;
    const FileStamp now = FileStamp::of(jsonPath);
    known = now;
    toKeep = now.isEmpty() ? QString() : PresetFile::read(jsonPath).mustBeKept() ? kUnreadable : kTheirs;
    const QString reason = save();
    if (!reason.isEmpty())
        emit signalSaveFailed(jsonPath, reason);
    return reason;
}

void PresetInterface::dropGoodCopy()
{
    QFile::remove(KeptCopy::lastGoodPath(jsonPath));
}

void PresetInterface::slotWriteDefaultJson()
{
    slotSetJsonPath();
    slotConstructDefaultMap();
    jsonMap.insert(kPresetEntry, defaultMap);
    slotWriteJson();
}

void PresetInterface::slotStoreJson(QString name, QVariant value)
{
    QVariantMap preset = jsonMap.value(kPresetEntry).toMap();
    preset.insert(name, value);
    jsonMap.insert(kPresetEntry, preset);
    emit signalPresetChanged();
}

QVariantMap PresetInterface::preset() const
{
    return jsonMap.value(kPresetEntry).toMap();
}

void PresetInterface::storePreset(const QVariantMap &preset)
{
    jsonMap.insert(kPresetEntry, preset);
    emit signalPresetChanged();
}

void PresetInterface::slotConstructDefaultMap()
{
    const QVariantMap defaults = FactoryPreset::values();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        defaultMap.insert(it.key(), it.value());
}

void PresetInterface::restartSendDelay()
{
    if (!sendTimer->isActive())
        sendTimer->start(sendTickMs);
    sendCounter = 0;
}

bool PresetInterface::sendDelayRunning() const
{
    return sendTimer->isActive();
}

void PresetInterface::slotSendTimeout()
{
    if (sendCounter++ >= quietTicks) {
        slotSendPreset();
        sendTimer->stop();
        // What was just sent is saved, so that a crash loses at most the edits since.
        slotWriteJson();
    }
}

void PresetInterface::slotSendPreset()
{
    emit signalSendEncodedJson(jsonMap.value(kPresetEntry).toMap());
}
