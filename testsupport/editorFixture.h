#pragma once

#include "simulatedController.h"
#include "temporaryHome.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>

class MainWindow;
class QSignalSpy;

// What the tests of the whole editor set up: a temporary home (the resource folder and the
// settings store), the editor's window, and a simulated N-Plank on the virtual sequencer; with
// the waits they share. A test class derives from it, makes what it needs in init() and calls
// tearDown() in cleanup(), which ends them in this order: the window, the controller, the home.
class EditorFixture
{
public:
    // Generous against a loaded machine; a passing test never waits this long.
    static constexpr int kWaitMs = 10000;

    // Runs a real event loop, in which the editor's timers tick on time (the send timer every
    // millisecond), until the condition holds; false if it still does not after the time given.
    static bool runUntil(const std::function<bool()> &condition, int timeoutMs = kWaitMs);
    // Waits on the spy's signal, in a real event loop, until it has come this many times in all;
    // false if it has not, or has come more often.
    static bool waitForSignals(QSignalSpy &spy, int count, int timeoutMs = kWaitMs);

    // The options of an N-Plank on USB as Linux lists it, running this firmware.
    static SimulatedController::Options usbController(std::array<uint8_t, 3> version = {1, 0, 0});

protected:
    // With withPresetsFolder, the preset file's folder exists and the editor keeps its file there.
    void makeHome(bool withPresetsFolder);
    QString presetPath() const;
    // The preset file, holding this preset.
    void writePresetFile(const QVariantMap &preset);

    enum class Show {
        Hidden,  // made, not shown
        Exposed, // shown
        Active,  // shown and active: focus and keys behave as on a desktop
    };
    // A new window, in place of the one before.
    void startEditor(Show show = Show::Exposed);
    // Closed as the musician closes it, which saves the preset, and started again.
    void restartEditor();

    void plugIn(const SimulatedController::Options &options = usbController());
    // The window has found the controller and asked it who it is; `requests` identity requests
    // have reached it.
    void waitForConnection(int requests = 1);
    // Plugged in, found and asked.
    void connectController(std::array<uint8_t, 3> version = {1, 0, 0});

    // Until the delayed send an edit started has gone out, if one is pending.
    bool waitForDelayedSend();
    // Until the controller has received this many preset messages in all.
    bool waitForPresets(size_t count);
    // Nothing more reaches the controller in longer than the delayed send would take, and none
    // is on its way.
    bool receivesNoMorePresets(size_t count);

    void tearDown();

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<SimulatedController> controller;
    std::unique_ptr<MainWindow> window;
};
