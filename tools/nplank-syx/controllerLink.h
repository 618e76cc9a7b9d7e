#pragma once

#include "device/IdentityReply.h"
#include "ports/MidiManager.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <functional>

// The N-Plank as the companion reaches it: through the editor's port layer, under the name the
// port layer lists the controller's ports by, asked with the editor's identity request, sent to
// through the same paced output. Every wait ends after a timeout; a failure leaves the exit code
// and the one line that say what happened.
class ControllerLink
{
public:
    ControllerLink();

    // The MIDI ports now present, as the editor lists them. Fails without a MIDI service.
    bool listPorts(QStringList &inputs, QStringList &outputs);

    // Opens the N-Plank's ports and asks for its identity. Fails without a MIDI service or an
    // N-Plank, or when no answer comes in time.
    bool identify(IdentityReply &reply, int timeoutMs);

    // Fails for a controller in its bootloader: it takes nothing but firmware.
    bool runsItsApplication(const IdentityReply &reply);

    // Sends one block of SysEx messages to the identified N-Plank as the editor sends firmware
    // (through its MIDI device where it can be opened, else paced through the sequencer) and
    // waits until the block is over; `route` tells which way it went. Fails when the N-Plank goes
    // away meanwhile, takes none of it for the timeout, or when a paced block is not out after
    // the time it takes at its pace and the timeout on top.
    bool send(const QByteArray &block, int timeoutMs, const DeliveryPace &pace, DeliveryRoute &route);

    int exitCode() const { return failureCode; }
    const QString &problem() const { return failure; }

private:
    bool fail(int exitCode, const QString &problem);
    bool reachesService();
    bool stillThere();
    void waitUntil(const std::function<bool()> &done, QDeadlineTimer deadline);

    const QString portName;
    MidiManager midi;
    int failureCode = 0;
    QString failure;
};
