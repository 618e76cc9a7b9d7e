#include "preset/PresetInterface.h"

#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"
#include "preset/PresetLocation.h"

#include <QDebug>
#include <QFile>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPresetFile, "nplank.presetfile")

namespace {

const QString &kPresetEntry = PresetFile::presetMember;

}

PresetInterface::PresetInterface(QObject *parent)
    : QObject(parent)
    , sendTimer(new QTimer(this))
{
    connect(sendTimer, &QTimer::timeout, this, &PresetInterface::slotSendTimeout);
}

void PresetInterface::slotSetJsonPath()
{
    jsonPath = PresetLocation::prepare();
    written = keptFrom = FileStamp();
}

// Missing and empty files are what a first start finds: the factory preset is loaded without
// a word. Anything else that gives no preset is told; a damaged file is set aside at once and
// the factory preset written in its place.
void PresetInterface::slotReadJson()
{
    const PresetFile::Reading reading = PresetFile::read(jsonPath);
    using Problem = PresetFile::Problem;
    const bool found = reading.problem != Problem::Missing && reading.problem != Problem::NotAFile
                       && reading.problem != Problem::Unreadable;
    qDebug() << (found ? "JSON Found" : "WARNING: JSON not found");
    jsonMap = reading.document;
    if (reading.problem == Problem::None || reading.problem == Problem::Missing || reading.problem == Problem::Empty)
        return;
    keptCopy.clear();
    if (reading.mustBeKept())
        slotWriteJson();
    emit signalFactoryPresetLoaded(jsonPath, reading.reason, keptCopy);
}

void PresetInterface::slotWriteJson()
{
    const QString reason = save();
    if (!reason.isEmpty())
        qCWarning(lcPresetFile) << "cannot write" << jsonPath << "-" << reason;
}

QString PresetInterface::save()
{
    if (jsonPath.isEmpty())
        return QString();
    if (!keepUnreadableFile())
        return QStringLiteral("Its former content could not be kept beside it.");
    const QString reason = PresetFile::write(jsonPath, PresetFile::documentText(jsonMap));
    if (reason.isEmpty())
        written = FileStamp::of(jsonPath);
    return reason;
}

// A file whose content a write would lose is the user's only copy of whatever it held: it is
// kept beside itself, under a name no earlier copy has, before it is replaced; once, however
// often a replacement fails. False when it could not be kept, and must not be replaced. The file
// is read for this only when it is neither the one this store last wrote nor the one it last set
// aside: at the first save, and after anything else has changed it.
bool PresetInterface::keepUnreadableFile()
{
    const FileStamp now = FileStamp::of(jsonPath);
    if ((!written.isEmpty() && now == written) || (!keptFrom.isEmpty() && now == keptFrom))
        return true;
    if (!PresetFile::read(jsonPath).mustBeKept())
        return true;
    const QString kept = jsonPath + QStringLiteral(".unreadable");
    QString keptPath = kept;
    for (int n = 1; QFile::exists(keptPath); ++n)
        keptPath = kept + QLatin1Char('.') + QString::number(n);
    if (!QFile::copy(jsonPath, keptPath)) {
        qCWarning(lcPresetFile) << "cannot keep unreadable preset file as" << keptPath;
        return false;
    }
    qCInfo(lcPresetFile) << "kept unreadable preset file as" << keptPath;
    keptCopy = keptPath;
    keptFrom = now;
    return true;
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
