#pragma once

#include "device/SysexManager.h"
#include "editorFixture.h"
#include "monitor/MidiMonitor.h"
#include "testBytes.h"
#include "window/MainWindow.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The editor's window, shown offscreen, with its MIDI monitor made and a simulated N-Plank
// plugged in that has answered; what the device link forwards from it is counted. A test class
// derives from it, calls startMonitor() in its init() and stopMonitor() in its cleanup().
class MonitorFixture : protected EditorFixture
{
protected:
    void startMonitor()
    {
        makeHome(false);
        startEditor(Show::Active);
        monitor = window->midiMonitor();
        QVERIFY(monitor);

        QSignalSpy version(window->sysexManager(), &SysexManager::signalFWVersionNum);
        plugIn();
        QVERIFY(waitForSignals(version, 1));
        arrived = std::make_unique<QSignalSpy>(window->sysexManager(), &SysexManager::signalControllerMessage);
    }

    void stopMonitor()
    {
        arrived.reset();
        monitor = nullptr;
        tearDown();
    }

    // Plays the messages and waits until the device link has forwarded them all.
    void play(const QList<QByteArray> &messages)
    {
        const int before = arrived->count();
        for (const QByteArray &message : messages)
            controller->sendMessage(toVector(message));
        QVERIFY(waitForSignals(*arrived, before + messages.size()));
    }

    MidiMonitor *monitor = nullptr;
    std::unique_ptr<QSignalSpy> arrived; // what the device link forwarded
};
