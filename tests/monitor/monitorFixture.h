#pragma once

#include "connectedController.h"
#include "device/SysexManager.h"
#include "monitor/MidiMonitor.h"
#include "temporaryHome.h"
#include "testBytes.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The editor's window, shown offscreen, with its MIDI monitor made and a simulated N-Plank
// plugged in that has answered; what the device link forwards from it is counted. Each test
// starts one in its init() and stops it in its cleanup().
class MonitorFixture
{
public:
    static constexpr int waitMs = 10000;

    void start()
    {
        home = std::make_unique<TemporaryHome>();
        QVERIFY(home->isValid());
        window = std::make_unique<MainWindow>();
        WindowChecks::showActive(window.get());
        monitor = window->midiMonitor();
        QVERIFY(monitor);

        QSignalSpy version(window->sysexManager, &SysexManager::signalFWVersionNum);
        controller = plugInCurrentController();
        QVERIFY(version.wait(waitMs));
        arrived = std::make_unique<QSignalSpy>(window->sysexManager, &SysexManager::signalControllerMessage);
    }

    void stop()
    {
        arrived.reset();
        controller.reset();
        window.reset();
        home.reset();
    }

    // Plays the messages and waits until the device link has forwarded them all.
    void play(const QList<QByteArray> &messages)
    {
        const int expected = arrived->count() + messages.size();
        for (const QByteArray &message : messages)
            controller->sendMessage(toVector(message));
        while (arrived->count() < expected)
            QVERIFY(arrived->wait(waitMs));
    }

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SimulatedController> controller;
    MidiMonitor *monitor = nullptr;
    std::unique_ptr<QSignalSpy> arrived; // what the device link forwarded
};
