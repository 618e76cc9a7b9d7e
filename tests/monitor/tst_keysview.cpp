// The MIDI monitor's Keys view in the real window, offscreen: what a simulated N-Plank plays,
// on its keys, bend pad and meters, labelled from the current preset.

#include "heapInUse.h"
#include "monitor/KeysView.h"
#include "monitor/LevelMeter.h"
#include "monitor/LiveKeyboard.h"
#include "monitorFixture.h"
#include "preset/PresetInterface.h"
#include "ui_MainWindow.h"
#include "ui_midiMonitorForm.h"
#include "widgets/EditorLook.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <array>
#include <functional>
#include <memory>

// A way of keeping the Keys view from being seen.
using Hiding = std::function<void(MidiMonitor *)>;
Q_DECLARE_METATYPE(Hiding)

namespace {

constexpr int pad = KeyMapping::bendPad;

MidiMessage message(const char *hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    return MidiMessage(bytes.constData(), bytes.size());
}

QString accessibleText(QObject *object, QAccessible::Text text)
{
    return QAccessible::queryAccessibleInterface(object)->text(text);
}

// Counts the paint events of a widget and everything in it.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget)
    {
        QList<QWidget *> widgets = widget->findChildren<QWidget *>();
        for (QWidget *each : widgets << widget)
            each->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

}

class TestKeysView : public QObject, private MonitorFixture
{
    Q_OBJECT

private:
    KeysView *keys = nullptr;
    std::unique_ptr<QSignalSpy> frames;

    const KeysState &shown() const { return keys->shown(); }

    // Plays messages given in hex.
    void play(const QStringList &messages)
    {
        QList<QByteArray> bytes;
        for (const QString &hex : messages)
            bytes << QByteArray::fromHex(hex.toLatin1());
        MonitorFixture::play(bytes);
    }

    // Waits for frames until one shows what is wanted.
    bool showsSoon(const std::function<bool()> &wanted)
    {
        while (!wanted()) {
            if (!frames->wait(kWaitMs))
                return false;
        }
        return true;
    }

    void openKeys()
    {
        window->midiMonitor()->open();
        QVERIFY(QTest::qWaitForWindowExposed(monitor));
        QTest::mouseClick(monitor->ui->showKeys, Qt::LeftButton);
        QVERIFY(keys->isVisible());
    }

    void storePreset(const QString &key, const QVariant &value)
    {
        window->presetInterface()->slotStoreJson(key, value);
    }

    // The colour drawn at a point of the keyboard picture.
    QColor drawnAt(const QPoint &point) const { return keys->keyboard()->grab().toImage().pixelColor(point); }

private slots:
    void init()
    {
        startMonitor();
        keys = monitor->ui->keys;
        frames = std::make_unique<QSignalSpy>(keys, &KeysView::frameShown);
    }

    void cleanup()
    {
        frames.reset();
        stopMonitor();
    }

    // One switch between the two views; the window makes room for the keys.
    void switchesBetweenTheListAndTheKeys()
    {
        window->midiMonitor()->open();
        QCOMPARE(monitor->ui->views->currentWidget(), monitor->ui->listPage);
        openKeys();
        QCOMPARE(monitor->ui->views->currentWidget(), keys);
        QVERIFY(monitor->ui->showKeys->isChecked());
        QVERIFY(keys->keyboard()->width() <= keys->width());
        QVERIFY(monitor->width() >= keys->keyboard()->width());

        // The list keeps listing meanwhile, and the keys what comes while the list is shown.
        play({"90 3C 64"});
        QTest::mouseClick(monitor->ui->showList, Qt::LeftButton);
        QCOMPARE(monitor->ui->views->currentWidget(), monitor->ui->listPage);
        QVERIFY(!keys->isVisible());
        play({"90 40 46"});
        monitor->refresh();
        QCOMPARE(monitor->ui->messages->toPlainText(), QString("1\tNote on\tC4 (60)\t100\n1\tNote on\tE4 (64)\t70"));
        QTest::mouseClick(monitor->ui->showKeys, Qt::LeftButton);
        QVERIFY(shown().touch(0).held);
        QVERIFY(shown().touch(4).held);
    }

    void showsAKeyWithItsPressureAndTilt_data()
    {
        QTest::addColumn<QString>("pressure");
        QTest::addColumn<QVariantMap>("preset");
        // Key 5 plays E4 (64); its own controller numbers are 68 and 69.
        QTest::newRow("poly pressure") << "A0 40 36" << QVariantMap();
        QTest::newRow("its own controller number") << "B0 44 36" << QVariantMap();
        QTest::newRow("the keyboard's pressure stream") << "B3 01 36" << QVariantMap();
        QTest::newRow("channel pressure, as the panel sets it")
            << "D0 36" << QVariantMap{{"Keyboard_CC_00_Control_Number", -1}};
    }

    void showsAKeyWithItsPressureAndTilt()
    {
        QFETCH(QString, pressure);
        QFETCH(QVariantMap, preset);
        for (auto it = preset.cbegin(); it != preset.cend(); ++it)
            storePreset(it.key(), it.value());
        openKeys();
        play({"90 40 46", pressure, "B0 45 64"});
        QVERIFY(showsSoon([&] { return shown().touch(4).tilt == 100; }));

        const KeysState::Touch &touch = shown().touch(4);
        QVERIFY(touch.held);
        QCOMPARE(touch.velocity, 70);
        QCOMPARE(touch.pressure, 54);
        for (int other : {3, 5, pad})
            QVERIFY(!shown().touch(other).touched());
        QCOMPARE(keys->touchedKey()->text(), QString("Key 5 plays E4 (64) on channel 1, pressure CC 68, tilt CC 69."));
        QCOMPARE(keys->velocity()->text(), QString("70"));
        QCOMPARE(keys->pressure()->text(), QString("54"));
        QCOMPARE(keys->tilt()->text(), QString("100"));
        QVERIFY(accessibleText(keys->keyboard(), QAccessible::Description).contains("Key 5 (E4) velocity 70, pressure 54, tilt 100"));

        // Drawn: the key lit from its foot, its bars above it; the key beside it dark.
        LiveKeyboard *picture = keys->keyboard();
        const QPoint foot = picture->keyRect(4).bottomLeft() + QPoint(picture->keyRect(4).width() / 2, -2);
        QCOMPARE(drawnAt(foot), EditorLook::marked);
        QCOMPARE(drawnAt(picture->keyRect(5).bottomLeft() + QPoint(4, -2)), EditorLook::light);
        QCOMPARE(drawnAt(picture->pressureBar(4).bottomLeft() + QPoint(1, -1)), EditorLook::marked);
        QCOMPARE(drawnAt(picture->tiltBar(4).topLeft() + QPoint(1, 1)), EditorLook::marked);
        QCOMPARE(drawnAt(picture->pressureBar(5).bottomLeft() + QPoint(1, -1)), EditorLook::light);

        // Let go: the key goes dark, its numbers stay to be compared with the next touch.
        play({"80 40 00", "A0 40 00"});
        QVERIFY(showsSoon([&] { return !shown().touch(4).held; }));
        QCOMPARE(drawnAt(foot), EditorLook::light);
        QCOMPARE(keys->velocity()->text(), QString("70"));
        QCOMPARE(keys->pressure()->text(), QString("54"));
    }

    void showsTheBendPadAndTheMeters()
    {
        openKeys();
        play({"90 7F 5A", "B0 6E 46", "B0 6F 5C", "E0 00 50", "D0 30", "B0 07 64", "B5 4A 00"});
        QVERIFY(showsSoon([&] { return shown().controller(7) == 100; }));

        QVERIFY(shown().touch(pad).held);
        QCOMPARE(keys->meter(KeysView::BendPadPressure)->value(), 70);
        QCOMPARE(keys->meter(KeysView::BendPadTilt)->value(), 92);
        QCOMPARE(keys->meter(KeysView::ChannelPressure)->value(), 48);
        QCOMPARE(keys->meter(KeysView::PitchBend)->value(), 2048);
        QCOMPARE(keys->meter(KeysView::PitchBend)->valueText(), QString("+2048"));
        QCOMPARE(keys->touchedKey()->text(), QString("Bend pad plays G9 (127) on channel 1, pressure CC 110, tilt CC 111."));
        // CC 74 is key 8's pressure: no other controller.
        QCOMPARE(keys->controllers()->toPlainText(), QString("CC 7: 100"));

        play({"E0 00 40"});
        QVERIFY(showsSoon([&] { return keys->meter(KeysView::PitchBend)->value() == 0; }));
    }

    void metersHaveAccessibleNames_data()
    {
        QTest::addColumn<int>("meter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("value");
        QTest::newRow("bend pad pressure") << int(KeysView::BendPadPressure) << "Bend pad pressure" << "B0 6E 46" << "70";
        QTest::newRow("bend pad tilt") << int(KeysView::BendPadTilt) << "Bend pad tilt" << "B0 6F 5C" << "92";
        QTest::newRow("channel pressure") << int(KeysView::ChannelPressure) << "Channel pressure" << "D0 30" << "48";
        QTest::newRow("pitch bend") << int(KeysView::PitchBend) << "Pitch bend" << "E0 00 30" << "-2048";
    }

    // A screen reader hears each meter's name, and its value as its description.
    void metersHaveAccessibleNames()
    {
        QFETCH(int, meter);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, value);
        openKeys();
        LevelMeter *shownMeter = keys->meter(KeysView::Meter(meter));
        QCOMPARE(accessibleText(shownMeter, QAccessible::Name), name);
        QCOMPARE(accessibleText(shownMeter, QAccessible::Description), QString("nothing received"));
        QVERIFY(keys->meterCaption(KeysView::Meter(meter))->text().startsWith(name));
        play({"90 7F 5A", message});
        QVERIFY(showsSoon([&] { return shownMeter->value().has_value(); }));
        QCOMPARE(accessibleText(shownMeter, QAccessible::Description), value);
    }

    // A preset that moves a key's pressure to another controller number: that number shows on
    // the key, where before it was another controller.
    void aPresetThatMapsPressureToAControllerShowsItOnThatKey()
    {
        openKeys();
        play({"B0 14 40"});
        QVERIFY(showsSoon([&] { return shown().controller(20) == 64; }));

        storePreset("Controller_Key_3_Pressure_Control_Number", 20);
        QCOMPARE(keys->keyboard()->description(3), QString("Key 4 plays D#4 (63) on channel 1, pressure CC 20, tilt CC 67."));
        play({"90 3F 64", "B0 14 4B", "B0 42 11"});
        QVERIFY(showsSoon([&] { return shown().touch(3).pressure == 75; }));
        QCOMPARE(keys->pressure()->text(), QString("75"));
        QCOMPARE(keys->touchedKey()->text(), QString("Key 4 plays D#4 (63) on channel 1, pressure CC 20, tilt CC 67."));
        // The number it had before is another controller now.
        QCOMPARE(keys->controllers()->toPlainText(), QString("CC 20: 64   CC 66: 17"));
    }

    // The labels follow the preset however it changes: the panel, another window, or while the
    // monitor is closed.
    void labelsFollowThePreset()
    {
        openKeys();
        QCOMPARE(keys->keyboard()->noteName(0), QString("C4"));
        window->form()->pressure_cc->setValue(-1);
        QCOMPARE(keys->meterCaption(KeysView::ChannelPressure)->text(), QString("Channel pressure: keyboard pressure"));
        QCOMPARE(keys->keyboardStreams()->text(),
                 QString("The keyboard plays on channel 1; its pressure goes as channel pressure, its tilt as CC 1."));
        window->form()->midi_channel->setValue(5);
        QVERIFY(keys->keyboardStreams()->text().startsWith("The keyboard plays on channel 5;"));
        storePreset("Controller_Bend_Pad_00_Pressure_Control_Number", 90);
        QCOMPARE(keys->meterCaption(KeysView::BendPadPressure)->text(), QString("Bend pad pressure, CC 90"));

        monitor->close();
        storePreset("Controller_Key_0_Note_Number", 48);
        QCOMPARE(keys->keyboard()->noteName(0), QString("C4"));
        openKeys();
        QCOMPARE(keys->keyboard()->noteName(0), QString("C3"));
        QCOMPARE(keys->keyboard()->description(0), QString("Key 1 plays C3 (48) on channel 1, pressure CC 60, tilt CC 61."));
    }

    void nothingIsDrawnUnseen_data()
    {
        QTest::addColumn<Hiding>("hide");
        QTest::newRow("closed") << Hiding([](MidiMonitor *monitor) { monitor->close(); });
        QTest::newRow("paused") << Hiding([](MidiMonitor *monitor) {
            QTest::mouseClick(monitor->ui->pause, Qt::LeftButton);
        });
        QTest::newRow("the list shown") << Hiding([](MidiMonitor *monitor) {
            QTest::mouseClick(monitor->ui->showList, Qt::LeftButton);
        });
    }

    // Closed, paused or behind the list, the keys are not drawn, however much is played.
    void nothingIsDrawnUnseen()
    {
        QFETCH(Hiding, hide);
        openKeys();
        play({"90 3C 64"});
        QVERIFY(showsSoon([&] { return shown().touch(0).held; }));

        hide(monitor);
        const KeysState before = shown();
        PaintCounter paints(keys);
        frames->clear();
        play({"80 3C 00", "90 40 46", "B0 44 36", "E0 00 50", "D0 30", "B0 07 64"});
        // Long enough for many frames.
        QVERIFY(!frames->wait(300));
        QCOMPARE(paints.count, 0);
        QVERIFY(shown() == before);
    }

    // However much comes, the monitor holds the same: the newest of everything, drawn at most
    // once a frame, and behind the keys no more waiting for the list than its history. A million
    // messages of every kind the keys read, as the device link hands them over.
    void aFloodKeepsMemoryBounded()
    {
        openKeys();
        SysexManager *link = window->sysexManager();
        // The spy would keep every one of them.
        arrived.reset();
        const MidiMessage kinds[] = {message("90 3C 64"), message("A0 3C 57"), message("B0 3D 1E"), message("D0 30"),
                                     message("E0 00 50"), message("80 3C 00"), message("90 7F 5A"), message("B0 6E 46")};
        constexpr int kindCount = int(std::size(kinds));
        // Every other message a controller number in turn, its value rising each round, so that
        // only the newest value of each is right.
        std::array<int, KeyMapping::midiNumbers> lastValues {};
        const auto flood = [&](int count) {
            for (int i = 0; i < count; ++i) {
                if (i % 2) {
                    emit link->signalControllerMessage(kinds[i / 2 % kindCount]);
                } else {
                    const int number = i / 2 % KeyMapping::midiNumbers;
                    lastValues[size_t(number)] = i / 2 / KeyMapping::midiNumbers % KeyMapping::midiNumbers;
                    const char bytes[] = {char(0xB0), char(number), char(lastValues[size_t(number)])};
                    emit link->signalControllerMessage(MidiMessage(bytes, 3));
                }
                if (i % 1000 == 0)
                    QCoreApplication::processEvents();
            }
            QCoreApplication::processEvents();
        };
        // Every kind, every controller number and every frame's text have been seen once, and the
        // list's history has filled.
        flood(100000);
        const size_t before = heapInUse();
        frames->clear();
        QElapsedTimer clock;
        clock.start();
        flood(1000000);
        const qint64 elapsed = clock.elapsed();
        const qint64 grown = qint64(heapInUse()) - qint64(before);
        QVERIFY2(grown < 64 * 1024, qPrintable(QString("grew by %1 bytes").arg(grown)));
        QVERIFY2(frames->count() <= 1 + elapsed / KeysView::frameMs,
                 qPrintable(QString("%1 frames in %2 ms").arg(frames->count()).arg(elapsed)));

        // The newest of each shows.
        QVERIFY(showsSoon([&] { return shown().controller(0) == lastValues[0]; }));
        const KeyMapping factory;
        for (int number = 0; number < KeyMapping::midiNumbers; ++number) {
            if (!factory.isMapped(number))
                QCOMPARE(shown().controller(number), lastValues[size_t(number)]);
        }
        QCOMPARE(keys->meter(KeysView::PitchBend)->value(), 2048);
        QCOMPARE(keys->meter(KeysView::ChannelPressure)->value(), 48);
        QCOMPARE(keys->meter(KeysView::BendPadPressure)->value(), 70);

        // The list, shown again, has the newest of them up to its history.
        QTest::mouseClick(monitor->ui->showList, Qt::LeftButton);
        monitor->refresh();
        const QStringList listed = monitor->ui->messages->toPlainText().split('\n');
        QCOMPARE(listed.size(), MidiMonitor::defaultHistoryLines);
        // The last two: controller number 31 in its last round, then the bend pad's pressure.
        QCOMPARE(listed.mid(listed.size() - 2),
                 (QStringList{QString("1\tCC 31\t\t%1").arg(lastValues[31]), "1\tCC 110\t\t70"}));
    }

    // Clear empties the keys too; closing forgets them, as the list forgets its lines.
    void clearAndCloseForget()
    {
        openKeys();
        play({"90 3C 64", "E0 00 50", "B0 07 64"});
        QVERIFY(showsSoon([&] { return shown().controller(7) == 100; }));
        QTest::mouseClick(monitor->ui->clear, Qt::LeftButton);
        QVERIFY(!shown().touch(0).held);
        QVERIFY(!keys->meter(KeysView::PitchBend)->value());
        QCOMPARE(keys->velocity()->text(), QString("–"));
        QCOMPARE(keys->controllers()->toPlainText(), QString("None received."));

        play({"90 3C 64"});
        QVERIFY(showsSoon([&] { return shown().touch(0).held; }));
        monitor->close();
        openKeys();
        QVERIFY(!shown().touch(0).held);
    }
};

QTEST_MAIN(TestKeysView)
#include "tst_keysview.moc"
