// Two N-Planks on one computer: the real window, offscreen, with two simulated N-Planks on the
// virtual sequencer, as the kernel lists two USB controllers of the same make (client 24 and
// client 28, each named "N-Plank"). The editor talks to the one chosen, remembers the choice, and
// turns to the other only when the musician says so.

#include "device/SysexManager.h"
#include "dialogs/NoticeDialog.h"
#include "editorFixture.h"
#include "simulatedController.h"
#include "ui_MainWindow.h"
#include "window/ControllerChoice.h"
#include "window/EditorMenus.h"
#include "window/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

constexpr int kFirstClient = 24;
constexpr int kSecondClient = 28;

}

class TestControllerChoice : public QObject, EditorFixture
{
    Q_OBJECT

private:
    std::unique_ptr<SimulatedController> second;

    void plugInSecond()
    {
        SimulatedController::Options options = usbController();
        options.clientId = kSecondClient;
        second = std::make_unique<SimulatedController>(options);
        QVERIFY(second->plugIn());
    }

    // The entries of Hardware > Controller, as the musician opens it.
    QList<QAction *> entries()
    {
        QMenu *menu = window->menus()->controllerMenu();
        emit menu->aboutToShow();
        return menu->actions();
    }

    QAction *entryFor(int client)
    {
        for (QAction *entry : entries())
            if (entry->text().contains(QString("(client %1,").arg(client)))
                return entry;
        return nullptr;
    }

    QAbstractButton *buttonLabelled(const QString &text) const
    {
        for (QAbstractButton *button : window->notices()->host()->findChildren<QAbstractButton *>())
            if (button->isVisible() && button->text() == text)
                return button;
        return nullptr;
    }

    void edit() { window->form()->midi_channel->setValue(window->form()->midi_channel->value() % 16 + 1); }

private slots:
    void init() { makeHome(true); }

    void cleanup()
    {
        tearDown();
        second.reset();
    }

    void theMenuListsEveryNPlank()
    {
        startEditor();
        QList<QAction *> listed = entries();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0]->text(), QString("No N-Plank connected"));
        QVERIFY(!listed[0]->isEnabled());

        plugIn();
        plugInSecond();
        waitForConnection();
        listed = entries();
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0]->text(), QString("N-Plank MIDI 1 (client 24, N-Plank)"));
        QCOMPARE(listed[1]->text(), QString("N-Plank MIDI 1 (client 28, N-Plank)"));
        QVERIFY(listed[0]->isChecked());
        QVERIFY(!listed[1]->isChecked());
        QCOMPARE(second->identityRequests(), 0);
    }

    // The choice holds for the edits and for the next start, whichever is listed first.
    void theChosenOneIsTalkedToAndRemembered()
    {
        plugIn();
        plugInSecond();
        startEditor();
        waitForConnection();

        entryFor(kSecondClient)->trigger();
        QVERIFY(runUntil([this] { return second->identityRequests() == 1; }));
        QVERIFY(runUntil([this] { return window->menus()->updateAction()->isEnabled(); }));
        QVERIFY(entryFor(kSecondClient)->isChecked());
        edit();
        QVERIFY(waitForDelayedSend());
        QVERIFY(runUntil([this] { return second->presets().size() == 1; }));
        QCOMPARE(controller->presets().size(), size_t(0));

        restartEditor();
        QVERIFY(runUntil([this] { return second->identityRequests() == 2; }));
        QCOMPARE(controller->identityRequests(), 1);
        QCOMPARE(window->sysexManager()->controllerInUse(), kSecondClient);
        QVERIFY(entryFor(kSecondClient)->isChecked());
    }

    void theChoiceWhenTheOneTalkedToLeaves_data()
    {
        QTest::addColumn<bool>("useTheOther");
        QTest::newRow("keep waiting") << false;
        QTest::newRow("use the other") << true;
    }

    // The window says that the N-Plank has gone and asks before it sends to the other; waiting,
    // the edits go to the first one when it is back.
    void theChoiceWhenTheOneTalkedToLeaves()
    {
        QFETCH(bool, useTheOther);
        plugIn();
        plugInSecond();
        startEditor();
        waitForConnection();

        controller->unplug();
        QVERIFY(runUntil([this] { return window->notices()->current() != nullptr; }));
        const NoticeDialog::Notice notice = *window->notices()->current();
        QCOMPARE(notice.headline, QString("Your N-Plank has gone"));
        QVERIFY2(notice.message.contains("N-Plank MIDI 1 (client 24, N-Plank), was unplugged or restarted"),
                 qPrintable(notice.message));
        QVERIFY2(notice.message.contains("Another is still attached: N-Plank MIDI 1 (client 28, N-Plank)."),
                 qPrintable(notice.message));
        QCOMPARE(notice.buttons, QStringList({"Keep Waiting", "Use the Other"}));
        QCOMPARE(second->identityRequests(), 0);
        QVERIFY2(window->form()->label->toolTip().startsWith(
                     "The N-Plank in use has gone\nAnother is attached: Hardware > Controller chooses it\n"),
                 qPrintable(window->form()->label->toolTip()));

        QAbstractButton *answer = buttonLabelled(notice.buttons[useTheOther ? 1 : 0]);
        QVERIFY(answer);
        QTest::mouseClick(answer, Qt::LeftButton);
        QVERIFY(!window->notices()->current());
        edit();
        QVERIFY(waitForDelayedSend());
        if (useTheOther) {
            QVERIFY(runUntil([this] { return second->presets().size() == 1; }));
            QCOMPARE(window->sysexManager()->controllerInUse(), kSecondClient);
            return;
        }
        QVERIFY(!window->sysexManager()->isConnected());
        QVERIFY(controller->plugIn());
        QVERIFY(waitForPresets(1));
        QCOMPARE(second->identityRequests(), 0);
        QCOMPARE(second->presets().size(), size_t(0));
    }
};

QTEST_MAIN(TestControllerChoice)
#include "tst_controllerchoice.moc"
