#pragma once

#include "preset/FileStamp.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QTimer;

Q_DECLARE_LOGGING_CATEGORY(lcPresetFile)

// The preset store: holds the document of the JSON preset file, stores the window's edits into
// its "Preset" map, hands the whole preset to the encoder once edits have paused, and reads and
// writes the file where PresetLocation puts it: at start-up, after each delayed send and on
// close. A file that gives no preset leaves the factory preset (FactoryPreset) in the store.
class PresetInterface : public QObject
{
    Q_OBJECT

public:
    explicit PresetInterface(QObject *parent = nullptr);

    // Interval of sendTimer, in milliseconds, with which an edit starts the delayed send.
    static constexpr int sendTickMs = 1;
    // Ticks without an edit after which the preset is sent: it goes out on the next tick.
    static constexpr int quietTicks = 500;

    // Every edit (re)starts the quiet period: the preset is sent on the 501st tick of 1 ms after
    // the last call. A running timer keeps running; only the count starts again.
    void restartSendDelay();
    // True from an edit until its delayed send has gone out.
    bool sendDelayRunning() const;

    // The preset the window shows, as stored.
    QVariantMap preset() const;
    // Replaces the whole preset, as one change.
    void storePreset(const QVariantMap &preset);

    QString filePath() const { return jsonPath; }
    // Writes the document to the file. Returns why it failed, for the musician; empty on
    // success. A store that was given no file keeps its document in memory only.
    QString save();

    QTimer *sendTimer;
    int sendCounter = 0;
    QVariantMap jsonMap;

signals:
    void signalSendEncodedJson(QVariantMap preset);
    // A value of the preset was stored: what the controller holds is now behind.
    void signalPresetChanged();
    // The file read gave no usable preset, so the factory preset was loaded. keptCopy is where
    // the damaged file was set aside, empty when it was not.
    void signalFactoryPresetLoaded(const QString &path, const QString &reason, const QString &keptCopy);

public slots:
    void slotSetJsonPath();
    void slotReadJson();
    void slotWriteJson();
    void slotWriteDefaultJson();
    void slotStoreJson(QString name, QVariant value);
    void slotConstructDefaultMap();
    void slotSendTimeout();
    void slotSendPreset();

private:
    bool keepUnreadableFile();

    QVariantMap defaultMap;
    QString jsonPath;
    // Where keepUnreadableFile() last set a damaged file aside.
    QString keptCopy;
    // The file as save() last wrote it: while it is still that, it holds nothing a write would lose.
    FileStamp written;
    // The file as it was when last set aside: while it is still that, it is kept already.
    FileStamp keptFrom;
};
