#pragma once

#include "preset/FileStamp.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QSettings;
class QTimer;

Q_DECLARE_LOGGING_CATEGORY(lcPresetFile)

// The preset store: holds the document of the JSON preset file, stores the window's edits into
// its "Preset" map, hands the whole preset to the encoder once edits have paused, and reads and
// writes the file where PresetLocation puts it: at start-up, after each delayed send and on
// close. A file that gives no preset leaves the factory preset (FactoryPreset) in the store.
//
// It never writes over anything without keeping it or asking first. What a save would lose (a
// damaged file, values brought into their range at load) is kept aside (KeptCopy). A file that
// another program has changed since the store read or saved it is not written at all: the store
// says so and waits until it is told whose preset counts (reloadFromFile, keepMine, saveAs).
// While the file lacks what the store holds, because a save failed or waits for that answer,
// the file is behind.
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

    // Where the file last saved is remembered (the user's settings), so that the editor keeps
    // using it (PresetLocation). Given before slotSetJsonPath(); without it nothing is remembered.
    void setLocationMemory(QSettings *memory);

    QString filePath() const { return jsonPath; }
    // Writes the document to the file. Returns why it failed, for the musician; empty on
    // success. A store that was given no file keeps its document in memory only.
    QString save();
    // Writes the document to another file, which is the preset file from then on. Returns why it
    // failed; empty on success.
    QString saveAs(const QString &path);

    // The file lacks what the store holds: a save failed, or waits for an answer.
    bool isFileBehind() const { return behind; }
    // Another program changed the file: nothing is written to it until one of these is called.
    bool isChangedElsewhere() const { return changedElsewhere; }
    // Takes the other program's file, read as at start-up, for the preset.
    void reloadFromFile();
    // Keeps the other program's file aside, then writes the store's preset in its place. Returns
    // why it failed; empty on success.
    QString keepMine();
    // Where the store last kept a file aside; empty when it has kept none.
    QString keptCopyPath() const { return keptCopy; }

    // The read brought values into their domains: the controller may hold them as they were.
    bool presetChangedAtLoad() const { return changedAtLoad; }
    // Removes the last good copy of the file (KeptCopy) once it has been used or its content
    // saved anew.
    void dropGoodCopy();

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
    // The file read held values outside their keys' domains; they were brought in, the file as
    // it was kept at keptCopy (empty when it could not be kept yet).
    void signalBroughtIntoDomain(const QString &path, const QStringList &keys, const QString &keptCopy);
    // The file read is empty or damaged, and a good copy of it was kept before a rewrite in place
    // was cut short. The factory preset is loaded meanwhile; nothing is written yet.
    void signalGoodCopyFound(const QString &path, const QString &reason, const QString &copy);
    // The file last saved could no longer be used: the preset is now at `to`, with its content.
    // keptAside: where a different file found at `to` was kept, if any.
    void signalLocationChanged(const QString &from, const QString &to, const QString &keptAside);
    // A save while the editor runs failed: the file is behind.
    void signalSaveFailed(const QString &path, const QString &reason);
    // The file holds the store's preset.
    void signalSaved(const QString &path);
    // A save found the file changed by another program since the store read or saved it, and
    // wrote nothing.
    void signalChangedElsewhere(const QString &path);
    void signalFileBehindChanged(bool behind);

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
    void adoptFile(const FileStamp &now);
    bool keepFormerContent();
    void setBehind(bool nowBehind);
    void saved();

    QVariantMap defaultMap;
    QString jsonPath;
    QSettings *memory = nullptr;
    // Where keepFormerContent() last set a file aside.
    QString keptCopy;
    // The file as the store last read or wrote it: anything else is another program's doing.
    // None yet: the first save adopts the file as it finds it.
    std::optional<FileStamp> known;
    // What the file holds that a write would lose, named as its copy is (KeptCopy); empty: nothing.
    QString toKeep;
    bool changedElsewhere = false;
    bool behind = false;
    bool changedAtLoad = false;
};
