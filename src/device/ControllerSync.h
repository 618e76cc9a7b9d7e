#pragma once

#include "device/FirmwareUpdate.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

class PresetInterface;
class QSettings;
class SysexManager;

// Whether the attached N-Plank holds the preset the window shows, as far as the editor can know:
// the controller cannot be asked for its settings, so the editor goes by what it has sent.
//
// Edits are pending from the moment the store takes them until a preset carrying them has been
// handed to the port of an N-Plank that has said, in its identity reply, that it runs the
// expected firmware in application mode: only then is a controller known to be there that takes
// presets. A send that fails, or that cannot go anywhere, leaves them pending. Pending is kept
// in the user's settings, so it outlives the editor.
//
// When such a controller answers with edits pending, the current preset is sent once through
// the store's ordinary send; with nothing pending it gets nothing, so a controller set up
// elsewhere is left as it is. A firmware update restores the controller's factory settings:
// once it is back with the expected firmware, the current preset is sent to it.
class ControllerSync : public QObject
{
    Q_OBJECT

public:
    ControllerSync(PresetInterface *store, SysexManager *link, QSettings *settings, QObject *parent = nullptr);

    bool isPending() const { return pending; }
    // What the editor knows of the controller, a line each: its port, its firmware, the settings.
    QStringList statusLines() const;

    // The notice of a send that failed.
    static const char failureHeadline[];
    static const char failureMessage[];
    // The update-complete dialog's second sentence when the settings could not be sent back.
    static const char settingsNotRestored[];

signals:
    void statusChanged();
    // A send to a connected controller failed. Told once until the controller connects again
    // or takes a preset: further failures meanwhile are the same trouble.
    void sendFailed();

private:
    void presetChanged();
    void connectionChanged(bool nowConnected);
    void firmwareReported(const QString &version);
    void controllerReady();
    void updateStageChanged(FirmwareUpdate::Stage stage);
    void updateComplete();
    void sendResult(bool sent);
    void setPending(bool nowPending);
    QStringList settingsLines() const;
    QString notReadyReason() const;

    PresetInterface *store;
    SysexManager *link;
    QSettings *settings;
    bool pending;
    QDateTime lastSent;
    QDateTime lastFailure; // of a send that failed since the last one that went through
    bool failureTold = false;
    bool connected = false;
    bool ready = false;
    QString port;     // the MIDI service's name for the controller's output port
    QString firmware; // as the controller reported it since it connected
};
