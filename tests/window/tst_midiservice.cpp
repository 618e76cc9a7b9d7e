// The editor on a machine without a MIDI service, and then with one: it says so once, in the
// connection indicator's tool tip and on the console, and finds the controller once the service
// is there.

#include "device/SysexManager.h"
#include "ports/MidiManager.h"
#include "editorFixture.h"
#include "simulatedController.h"
#include "ui_MainWindow.h"
#include "virtualSequencer.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QtTest>

#include <memory>

namespace {

// Long enough for several port polls, which look for a missing service once a second.
constexpr int kSeveralPollsMs = 3500;

int noServiceLines = 0;
QtMessageHandler passOn = nullptr;

void countNoServiceLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(MidiManager::noServiceMessage))
        ++noServiceLines;
    passOn(type, context, text);
}

}

class TestMidiService : public QObject, EditorFixture
{
    Q_OBJECT

private slots:
    // Qt Test installs its own handler as it starts: this one passes on to it.
    void initTestCase() { passOn = qInstallMessageHandler(countNoServiceLines); }
    void cleanupTestCase() { qInstallMessageHandler(passOn); }

    void init()
    {
        VirtualSequencer::reset();
        VirtualSequencer::setAvailable(false);
        noServiceLines = 0;
        makeHome(false);
        startEditor(Show::Hidden);
    }

    void cleanup()
    {
        tearDown();
        VirtualSequencer::reset();
    }

    void toldOnceWhileTheServiceIsMissing()
    {
        QTest::qWait(kSeveralPollsMs);
        QCOMPARE(noServiceLines, 1);
        QCOMPARE(indicatorTip().count(MidiManager::noServiceMessage), 1);
        QVERIFY(!window->sysexManager()->isConnected());
    }

    void controllerFoundWhenTheServiceAppears()
    {
        QTest::qWait(kSeveralPollsMs);
        VirtualSequencer::setAvailable(true);
        SimulatedController::Options options;
        options.layout = SimulatedController::Layout::UsbCable;
        plugIn(options);
        QVERIFY(runUntil([this] { return window->sysexManager()->isConnected(); }));
        QVERIFY2(!indicatorTip().contains(MidiManager::noServiceMessage), qPrintable(indicatorTip()));
        QCOMPARE(noServiceLines, 1);
    }

    void saysNothingWhenTheServiceIsThere()
    {
        window.reset();
        VirtualSequencer::setAvailable(true);
        noServiceLines = 0;
        startEditor(Show::Hidden);
        QTest::qWait(kSeveralPollsMs);
        QCOMPARE(noServiceLines, 0);
        QVERIFY2(!indicatorTip().contains(MidiManager::noServiceMessage), qPrintable(indicatorTip()));
    }

private:
    QString indicatorTip() const { return window->form()->label->toolTip(); }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestMidiService test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_midiservice.moc"
