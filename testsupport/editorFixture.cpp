/*
 * Builds the editor's test world and waits on it in real event loops, polling conditions or signal
 * spies. Tests plug in the simulated controller, wait for the window's identity requests, then for
 * its preset messages to arrive. Waits that count things ask for an exact total, so extra messages
 * fail a check as surely as missing ones.
 */
#include "editorFixture.h"

#include "preset/PresetFile.h"
#include "preset/PresetInterface.h"
#include "window/EditorMenus.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Longer than the delayed send takes in a real event loop: 501 ticks of 1 ms.
constexpr int kQuietMs = 700;

}

bool EditorFixture::runUntil(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    // A nested loop lets the editor's timers, such as the 1 ms send tick, fire on time while the
    // condition is checked each millisecond.
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    look.start(1);
    loop.exec();
    // Checked once more, so a condition that came true just as the timeout fired still counts.
    return condition();
}

bool EditorFixture::waitForSignals(QSignalSpy &spy, int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (spy.count() < count && !deadline.hasExpired() && spy.wait(int(deadline.remainingTime()))) {
    }
    // Stops waiting once enough have come, but more may already have arrived: five signals against
    // a count of four gives false.
    return spy.count() == count;
}

void EditorFixture::makeHome(bool withPresetsFolder)
{
    home = std::make_unique<TemporaryHome>(withPresetsFolder);
    // A failed QVERIFY returns only from this helper, so the calling test goes on running.
    QVERIFY(home->isValid());
}

QString EditorFixture::presetPath() const
{
    return home->resource(QStringLiteral("presets/nplank.json"));
}

void EditorFixture::writePresetFile(const QVariantMap &preset)
{
    writeFile(presetPath(), PresetFile::documentText({{PresetFile::presetMember, preset}}));
}

void EditorFixture::startEditor(Show show)
{
    // One editor at a time, as on a desktop.
    window.reset();
    // The old window is destroyed above before this one is made, so two editors never coexist.
    window = std::make_unique<MainWindow>();
    if (show == Show::Hidden)
        return;
    if (show == Show::Active) {
        WindowChecks::showActive(window.get());
    } else {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
}

void EditorFixture::restartEditor()
{
    window->close();
    startEditor();
}

SimulatedController::Options EditorFixture::usbController(std::array<uint8_t, 3> version)
{
    SimulatedController::Options options;
    options.layout = SimulatedController::Layout::UsbCable;
    options.version = version;
    return options;
}

void EditorFixture::plugIn(const SimulatedController::Options &options)
{
    controller = std::make_unique<SimulatedController>(options);
    QVERIFY(controller->plugIn());
}

void EditorFixture::waitForConnection(int requests)
{
    runUntil([this, requests] { return controller->identityRequests() >= requests; });
    // The wait's own result is ignored; the comparison fails when fewer, or more, requests have
    // arrived.
    QCOMPARE(controller->identityRequests(), requests);
    QVERIFY(runUntil([this] { return window->menus()->updateAction()->isEnabled(); }));
}

void EditorFixture::connectController(std::array<uint8_t, 3> version)
{
    plugIn(usbController(version));
    waitForConnection();
}

bool EditorFixture::waitForDelayedSend()
{
    PresetInterface *store = window->presetInterface();
    QSignalSpy sent(store, &PresetInterface::signalSendEncodedJson);
    // With no send timer running there is nothing to wait for, and true comes back at once.
    return !store->sendDelayRunning() || sent.wait(kWaitMs);
}

bool EditorFixture::waitForPresets(size_t count)
{
    return runUntil([this, count] { return controller->presets().size() >= count; })
           && controller->presets().size() == count;
}

// No send is pending, which a late timer could hold back past the wait.
bool EditorFixture::receivesNoMorePresets(size_t count)
{
    // The condition is meant to stay false for the whole quiet time, which this call then waits
    // out in full.
    return !runUntil([this, count] { return controller->presets().size() > count; }, kQuietMs)
           && controller->presets().size() == count && !window->presetInterface()->sendDelayRunning();
}

void EditorFixture::tearDown()
{
    // The window goes first, while the controller it talks to and the home it saves into still
    // exist.
    window.reset();
    controller.reset();
    home.reset();
}
