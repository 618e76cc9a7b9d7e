// The MIDI monitor in the real window, offscreen, listing what a simulated N-Plank plays.

#include "dialogs/DialogHosts.h"
#include "monitorFixture.h"
#include "ui_MainWindow.h"
#include "ui_midiMonitorForm.h"
#include "windowChecks.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

// A way of closing the monitor.
using Closing = std::function<void(MidiMonitor *)>;
Q_DECLARE_METATYPE(Closing)

namespace {

// Long enough never to come during a test: the test refreshes the list itself.
constexpr int kNeverMs = 3600 * 1000;

QString line(const QString &channel, const QString &message, const QString &note, const QString &value)
{
    return QStringList{channel, message, note, value}.join('\t');
}

}

class TestMidiMonitor : public QObject, private MonitorFixture
{
    Q_OBJECT

private:
    QStringList lines() const { return monitor->ui->messages->toPlainText().split('\n', Qt::SkipEmptyParts); }

    void openMonitor()
    {
        QAction *item = nullptr;
        for (QAction *entry : window->findChild<QMenu *>("HardwareMenu")->actions()) {
            if (entry->text() == "MIDI Monitor...")
                item = entry;
        }
        QVERIFY(item);
        item->trigger();
        QVERIFY(monitor->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(monitor));
    }

private slots:
    void init()
    {
        startMonitor();
        monitor->setRefreshInterval(1);
    }

    void cleanup() { stopMonitor(); }

    // A window of its own: nothing dims the panel, which still takes the musician's edits.
    void opensBesideThePanel()
    {
        // Room on the offscreen screen for both.
        window->move(0, 0);
        openMonitor();
        QVERIFY(monitor->isWindow());
        QVERIFY(!window->geometry().intersects(monitor->geometry()));
        QCOMPARE(WindowChecks::visibleDialogs(window.get()), QStringList());
        QCOMPARE(window->dialogs()->topmost(), nullptr);

        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->form()->midi_channel->setFocus();
        QTest::keyClick(window->form()->midi_channel, Qt::Key_Up);
        QCOMPARE(window->form()->midi_channel->value(), 2);
        QVERIFY(monitor->isVisible());
    }

    void showsWhatTheControllerSends_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("note on") << QByteArray::fromHex("90 3C 64") << line("1", "Note on", "C4 (60)", "100");
        QTest::newRow("note off") << QByteArray::fromHex("86 48 40") << line("7", "Note off", "C5 (72)", "64");
        QTest::newRow("poly pressure") << QByteArray::fromHex("A0 3E 2A") << line("1", "Poly pressure", "D4 (62)", "42");
        QTest::newRow("channel pressure") << QByteArray::fromHex("D0 57") << line("1", "Channel pressure", "", "87");
        QTest::newRow("control change") << QByteArray::fromHex("BF 4A 0C") << line("16", "CC 74", "", "12");
        QTest::newRow("pitch bend down") << QByteArray::fromHex("E0 00 20") << line("1", "Pitch bend", "", "-4096");
        QTest::newRow("program change") << QByteArray::fromHex("C2 05") << line("3", "Program change", "", "5");
        QTest::newRow("SysEx") << QByteArray::fromHex("F0 7D 01 02 03 04 05 06 07 F7")
                               << line("", "SysEx", "10 bytes", QString::fromUtf8("F0 7D 01 02 03 04 05 06 …"));
    }

    void showsWhatTheControllerSends()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, shown);
        openMonitor();
        play({message});
        QTRY_COMPARE_WITH_TIMEOUT(lines(), QStringList{shown}, kWaitMs);
    }

    // Newest at the bottom, and a new channel, controller number or bend shows at once.
    void newestAtTheBottom()
    {
        openMonitor();
        play({QByteArray::fromHex("90 3C 64"), QByteArray::fromHex("B0 01 40")});
        QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 2, kWaitMs);
        play({QByteArray::fromHex("96 3C 64"), QByteArray::fromHex("B6 02 40"), QByteArray::fromHex("E6 7F 7F")});
        QTRY_COMPARE_WITH_TIMEOUT(lines(), (QStringList{line("1", "Note on", "C4 (60)", "100"), line("1", "CC 1", "", "64"),
                                                        line("7", "Note on", "C4 (60)", "100"), line("7", "CC 2", "", "64"),
                                                        line("7", "Pitch bend", "", "+8191")}),
                                  kWaitMs);
    }

    // The controller plugged in while the monitor is open: its identity reply is listed.
    void listsAControllerFromItsFirstMessage()
    {
        controller.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!window->sysexManager()->isConnected(), kWaitMs);
        openMonitor();
        QCOMPARE(monitor->ui->status->text(), QString("No N-Plank connected: its messages appear here when it is."));

        plugIn();
        QTRY_COMPARE_WITH_TIMEOUT(lines(), QStringList{line("", "SysEx", "19 bytes", QString::fromUtf8("F0 7E 7F 06 02 00 01 5F …"))},
                                  kWaitMs);
        QCOMPARE(monitor->ui->status->text(), QString("Listening to the N-Plank."));
    }

    void nothingIsListedWhilePaused()
    {
        openMonitor();
        QTest::mouseClick(monitor->ui->pause, Qt::LeftButton);
        QVERIFY(monitor->ui->pause->isChecked());
        QCOMPARE(monitor->ui->pause->text(), QString("RESUME"));
        QVERIFY(!monitor->isListening());

        play({QByteArray::fromHex("90 3C 64"), QByteArray::fromHex("D0 57")});
        monitor->refresh();
        QCOMPARE(lines(), QStringList());

        QTest::mouseClick(monitor->ui->pause, Qt::LeftButton);
        QCOMPARE(monitor->ui->pause->text(), QString("PAUSE"));
        play({QByteArray::fromHex("80 3C 40")});
        QTRY_COMPARE_WITH_TIMEOUT(lines(), QStringList{line("1", "Note off", "C4 (60)", "64")}, kWaitMs);
    }

    // Pausing keeps what is listed, and what came just before the pause.
    void pauseKeepsWhatCameBefore()
    {
        openMonitor();
        monitor->setRefreshInterval(kNeverMs);
        play({QByteArray::fromHex("90 3C 64")});
        QTest::mouseClick(monitor->ui->pause, Qt::LeftButton);
        monitor->refresh();
        QCOMPARE(lines(), QStringList{line("1", "Note on", "C4 (60)", "100")});
    }

    // Clear empties the list, and also what came but is not listed yet.
    void clear()
    {
        openMonitor();
        play({QByteArray::fromHex("90 3C 64")});
        QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 1, kWaitMs);

        monitor->setRefreshInterval(kNeverMs);
        play({QByteArray::fromHex("80 3C 40")});
        QTest::mouseClick(monitor->ui->clear, Qt::LeftButton);
        monitor->refresh();
        QCOMPARE(lines(), QStringList());

        play({QByteArray::fromHex("B0 07 64")});
        monitor->refresh();
        QCOMPARE(lines(), QStringList{line("1", "CC 7", "", "100")});
    }

    // However many messages come, the list shows the newest of them up to its history, in
    // order, and is not redrawn for each: the flood waits for one refresh.
    void aFloodKeepsTheNewestWithinTheHistory()
    {
        constexpr int history = 100;
        constexpr int flood = 5000;
        openMonitor();
        monitor->setHistoryLines(history);
        monitor->setRefreshInterval(kNeverMs);
        QSignalSpy redrawn(monitor->ui->messages, &QPlainTextEdit::textChanged);

        QList<QByteArray> messages;
        QStringList expected;
        for (int i = 0; i < flood; ++i) {
            // Every message another controller and value pair.
            const int number = i % 120;
            const int value = i / 120;
            messages << QByteArray::fromHex("B0") + char(number) + char(value);
            if (i >= flood - history)
                expected << line("1", QString("CC %1").arg(number), "", QString::number(value));
        }
        play(messages);
        QCOMPARE(redrawn.count(), 0);

        monitor->refresh();
        QCOMPARE(lines(), expected);

        // Later messages push the oldest out.
        monitor->setRefreshInterval(1);
        play({QByteArray::fromHex("B0 01 7F")});
        QTRY_COMPARE_WITH_TIMEOUT(lines().last(), line("1", "CC 1", "", "127"), kWaitMs);
        QCOMPARE(lines().size(), history);
        QCOMPARE(lines().first(), expected.at(1));
    }

    void closedItListsNothing_data()
    {
        QTest::addColumn<Closing>("close");
        QTest::newRow("close button") << Closing([](MidiMonitor *monitor) {
            QTest::mouseClick(monitor->ui->close, Qt::LeftButton);
        });
        QTest::newRow("Escape") << Closing([](MidiMonitor *monitor) {
            QTest::keyClick(monitor->ui->messages, Qt::Key_Escape);
        });
        QTest::newRow("Ctrl+W") << Closing([](MidiMonitor *monitor) {
            QTest::keyClick(monitor->ui->messages, Qt::Key_W, Qt::ControlModifier);
        });
        QTest::newRow("window manager") << Closing([](MidiMonitor *monitor) {
            monitor->windowHandle()->close();
        });
        QTest::newRow("closed while paused") << Closing([](MidiMonitor *monitor) {
            QTest::mouseClick(monitor->ui->pause, Qt::LeftButton);
            monitor->close();
        });
    }

    // Closed, it stops listening to the device link; opened again, it starts empty and lists.
    void closedItListsNothing()
    {
        QFETCH(Closing, close);
        openMonitor();
        play({QByteArray::fromHex("90 3C 64")});
        QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 1, kWaitMs);

        close(monitor);
        QVERIFY(!monitor->isVisible());
        QVERIFY(!monitor->isListening());
        play({QByteArray::fromHex("80 3C 40")});
        monitor->refresh();
        QCOMPARE(lines(), QStringList());

        openMonitor();
        QVERIFY(monitor->isListening());
        QCOMPARE(lines(), QStringList());
        play({QByteArray::fromHex("D0 11")});
        QTRY_COMPARE_WITH_TIMEOUT(lines(), QStringList{line("1", "Channel pressure", "", "17")}, kWaitMs);
    }

    // Never opened, it does not listen either.
    void listensOnlyOnceOpened()
    {
        QVERIFY(!monitor->isListening());
        play({QByteArray::fromHex("90 3C 64")});
        monitor->refresh();
        QCOMPARE(lines(), QStringList());
    }

    void theFocusedButtonShows()
    {
        openMonitor();
        // Focus shows only in the active window, which the monitor becomes once the menu has gone.
        QTRY_VERIFY_WITH_TIMEOUT(monitor->isActiveWindow(), kWaitMs);
        for (QWidget *button : {monitor->ui->pause, monitor->ui->clear, monitor->ui->close})
            QVERIFY2(WindowChecks::showsFocus(button), qPrintable(button->objectName()));
    }

    void toolTipsFollowTheEditorsSwitch_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("hidden") << false;
    }

    // Made on demand, after the panel: its tool tips still follow the one switch.
    void toolTipsFollowTheEditorsSwitch()
    {
        QFETCH(bool, shown);
        if (!shown)
            window->menus()->toolTipsAction()->trigger();
        openMonitor();
        QWidget *button = monitor->ui->pause;
        QVERIFY(!button->toolTip().isEmpty());
        QCOMPARE(WindowChecks::showsToolTip(button), shown);
    }
};

QTEST_MAIN(TestMidiMonitor)
#include "tst_midimonitor.moc"
