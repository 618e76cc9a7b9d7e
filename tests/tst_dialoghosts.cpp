// The window's dialogs as a musician meets them: while one is open it owns the keyboard and the
// mouse, its keys do what its buttons do, focus goes in and comes back, and notices queue.

#include "dialogHosts.h"
#include "mainwindow.h"
#include "noticeDialog.h"
#include "sysexManager.h"
#include "temporaryHome.h"
#include "windowChecks.h"
#include "ui_aboutDialogForm.h"
#include "ui_fwoodDialogForm.h"
#include "ui_mainwindow.h"
#include "ui_settingsDialogForm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

// Each test gets a fresh window over its own temporary home, built in init and torn down in
// cleanup, so no open dialog, focus or queued notice carries over between tests.
class TestDialogHosts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theOpenDialogOwnsTheInput_data();
    void theOpenDialogOwnsTheInput();
    void tabStaysInsideTheDialog();
    void escapeAndReturn_data();
    void escapeAndReturn();
    void focusEntersAndReturns();
    void aDialogOverAnotherGivesItBackItsInput();
    void commandsBehindADialogAreOff();
    void noticesWaitTheirTurn();
    void aLongNoticeFitsOnThePanel();

private:
    QWidget *host(const QString &name) const;

    TemporaryHome *home = nullptr;
    MainWindow *window = nullptr;
};

void TestDialogHosts::init()
{
    home = new TemporaryHome(true);
    QVERIFY(home->isValid());
    window = new MainWindow;
    WindowChecks::showActive(window);
}

void TestDialogHosts::cleanup()
{
    // The window is deleted before the home, the reverse of creation, and reset to null so that a
    // failed init cannot delete it twice.
    delete window;
    window = nullptr;
    delete home;
}

// Maps the row names used in the data tables to the window's dialog hosts, rebuilt from the
// current window on each call; a name not listed gives a null pointer.
QWidget *TestDialogHosts::host(const QString &name) const
{
    const QMap<QString, QWidget *> hosts{
        {"about", window->aboutHost},       {"fwood", window->fwoodHost},
        {"progress", window->fwProgressHost}, {"complete", window->fwUpdateCompleteHost},
        {"settings", window->settingsHost},
        {"notice", window->notices->host()},
    };
    return hosts.value(name);
}

void TestDialogHosts::theOpenDialogOwnsTheInput_data()
{
    QTest::addColumn<QString>("dialog");
    for (const char *dialog : {"about", "fwood", "progress", "complete", "settings", "notice"})
        QTest::newRow(dialog) << dialog;
}

// Keys, the wheel and clicks aimed at the panel's fields change nothing and store nothing.
void TestDialogHosts::theOpenDialogOwnsTheInput()
{
    QFETCH(QString, dialog);
    QSignalSpy stores(window, &MainWindow::signalStoreValue);
    // A notice goes through the notice queue, here with one OK button and no callback; every other
    // dialog is opened through its host.
    if (dialog == "notice")
        window->notices->show({"A notice", "Something to know.", {"OK"}, -1, -1, {}});
    else
        window->dialogs->open(host(dialog));
    QSpinBox *field = window->ui->pressure_cc;
    const int before = field->value();

    // Up, Page Up, a digit, Space and Delete would each step, type into or clear a focused spin
    // box; they are sent straight to the field rather than to the dialog.
    for (int key : {Qt::Key_Up, Qt::Key_PageUp, Qt::Key_5, Qt::Key_Space, Qt::Key_Delete})
        QTest::keyClick(field, Qt::Key(key));
    // One wheel notch upward (120 eighths of a degree) at a point inside the field, delivered with
    // sendEvent directly to it.
    QWheelEvent wheel(QPointF(5, 5), QPointF(field->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(field, &wheel);
    // A click on a second field is the mouse's turn; whatever it does, the probe field must end
    // without focus.
    QTest::mouseClick(window->ui->tilt_sensitivity, Qt::LeftButton);

    QCOMPARE(field->value(), before);
    // signalStoreValue covers every stored value, so this holds for the whole panel, not only the
    // probe field.
    QCOMPARE(stores.count(), 0);
    QVERIFY(!field->hasFocus());
}

void TestDialogHosts::tabStaysInsideTheDialog()
{
    // A disabled QAction ignores trigger(), so the action is enabled by hand; triggering it opens
    // the out-of-date dialog with focus on its update button.
    window->loadFirmwareAction->setEnabled(true);
    window->loadFirmwareAction->trigger();
    QCOMPARE(QApplication::focusWidget(), window->fwoodUi->update);

    QStringList visited;
    for (int tab = 0; tab < 4; ++tab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    visited << QApplication::focusWidget()->objectName();

    // From update, four Tabs go cancel, update, cancel, update, and one Backtab goes back to
    // cancel: focus cycles over the two buttons and never leaves the dialog.
    QCOMPARE(visited, (QStringList{"cancel", "update", "cancel", "update", "cancel"}));
}

void TestDialogHosts::escapeAndReturn_data()
{
    // Columns: the dialog to open, the key pressed, the object names of the dialogs still visible
    // afterwards, and whether a firmware update must have started.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("dialogsAfter");
    QTest::addColumn<bool>("updateStarted");
    QTest::newRow("about, Escape") << "about" << int(Qt::Key_Escape) << QStringList() << false;
    QTest::newRow("about, Return") << "about" << int(Qt::Key_Return) << QStringList() << false;
    QTest::newRow("out of date, Escape cancels") << "fwood" << int(Qt::Key_Escape) << QStringList() << false;
    // Return and Enter both start the update, so the out-of-date dialog is gone and the progress
    // dialog shows over its overlay.
    QTest::newRow("out of date, Return updates")
        << "fwood" << int(Qt::Key_Return) << QStringList{"overlay", "fwProgressDialogForm"} << true;
    QTest::newRow("out of date, Enter updates")
        << "fwood" << int(Qt::Key_Enter) << QStringList{"overlay", "fwProgressDialogForm"} << true;
    QTest::newRow("progress ignores Escape")
        << "progress" << int(Qt::Key_Escape) << QStringList{"overlay", "fwProgressDialogForm"} << false;
    QTest::newRow("complete, Escape") << "complete" << int(Qt::Key_Escape) << QStringList() << false;
    QTest::newRow("settings, Escape closes") << "settings" << int(Qt::Key_Escape) << QStringList() << false;
}

void TestDialogHosts::escapeAndReturn()
{
    QFETCH(QString, dialog);
    QFETCH(int, key);
    QFETCH(QStringList, dialogsAfter);
    QFETCH(bool, updateStarted);
    // Any SysEx will do: no controller is attached.
    writeFile(home->resource("N-Plank_EnterBootloader.syx"), QByteArray::fromHex("F0 7D 01 F7"));
    writeFile(home->resource("N-Plank.syx"), QByteArray::fromHex("F0 7D 02 F7"));
    QSignalSpy started(window->sysexManager, &SysexManager::signalFWUpdateStarted);
    window->dialogs->open(host(dialog));

    // The key goes to whatever holds focus after opening, as a key pressed by the user would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    QCOMPARE(WindowChecks::visibleDialogs(window), dialogsAfter);
    // The bool becomes the expected count of update-started signals: 0 or 1.
    QCOMPARE(started.count(), int(updateStarted));
}

void TestDialogHosts::focusEntersAndReturns()
{
    window->ui->tilt_cc->setFocus();
    QVERIFY(window->ui->tilt_cc->hasFocus());

    // Preferences opens the settings dialog, which must pull focus inside its own host.
    window->appMenuBar->findChild<QAction *>("Preferences")->trigger();
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QVERIFY(window->settingsHost->isAncestorOf(focused));

    // Ctrl+W from inside the dialog closes it, and focus must return to the very field that had it
    // before, not merely somewhere on the panel.
    QTest::keyClick(focused, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!window->settingsHost->isVisible());
    QCOMPARE(QApplication::focusWidget(), window->ui->tilt_cc);
}

// About over the update at work: its OK leaves the progress dialog dimmed over the panel and in
// charge of the keys.
void TestDialogHosts::aDialogOverAnotherGivesItBackItsInput()
{
    // The progress dialog stands for an update at work; About is then found in the Help menu by
    // its text and opened over it.
    window->dialogs->open(window->fwProgressHost);
    QAction *about = nullptr;
    for (QAction *item : window->appMenuBar->findChild<QMenu *>("HelpMenu")->actions()) {
        if (item->text() == "About N-Plank Editor")
            about = item;
    }
    about->trigger();
    QCOMPARE(WindowChecks::visibleDialogs(window), (QStringList{"fwProgressDialogForm", "overlay", "aboutDialogForm"}));
    QCOMPARE(window->dialogs->topmost(), window->aboutHost);

    QTest::mouseClick(window->aboutUi->ok, Qt::LeftButton);

    QCOMPARE(WindowChecks::visibleDialogs(window), (QStringList{"overlay", "fwProgressDialogForm"}));
    QCOMPARE(window->dialogs->topmost(), window->fwProgressHost);
    QTest::keyClick(window->ui->midi_channel, Qt::Key_Up);
    // The up arrow must not move midi_channel off 1, since the keys belong to the progress dialog
    // once more.
    QCOMPARE(window->ui->midi_channel->value(), 1);
}

void TestDialogHosts::commandsBehindADialogAreOff()
{
    // The connection signal is emitted by hand, with no device, to put the update command in its
    // enabled state.
    emit window->sysexManager->signalConnected(true);
    auto action = [this](const char *name) { return window->appMenuBar->findChild<QAction *>(name); };
    QVERIFY(window->updateAction->isEnabled());

    window->dialogs->open(window->aboutHost);
    QVERIFY(!window->updateAction->isEnabled());
    QVERIFY(!window->loadFirmwareAction->isEnabled());
    QVERIFY(!action("revertPreset")->isEnabled());
    QVERIFY(!action("revertSensitivities")->isEnabled());
    QVERIFY(!action("revertPreferences")->isEnabled());

    window->dialogs->close(window->aboutHost);
    // With Preferences open, only the revert that belongs to it comes back on; the preset revert
    // stays off.
    action("Preferences")->trigger();
    QVERIFY(action("revertPreferences")->isEnabled());
    QVERIFY(!action("revertPreset")->isEnabled());

    // Closing through the close-dialog command restores all five; QVERIFY2 names whichever one did
    // not.
    window->closeDialogAction->trigger();
    for (QAction *command : {window->updateAction, window->loadFirmwareAction, action("revertPreset"),
                             action("revertSensitivities"), action("revertPreferences")})
        QVERIFY2(command->isEnabled(), qPrintable(command->text()));
}

void TestDialogHosts::noticesWaitTheirTurn()
{
    QList<QPair<QString, int>> chosen;
    // record builds one callback per notice that logs the notice's name with the button index it
    // receives, appending to chosen by reference.
    auto record = [&chosen](const QString &name) { return [&chosen, name](int button) { chosen << qMakePair(name, button); }; };
    window->notices->show({"First", "One.", {"OK"}, -1, -1, record("first")});
    window->notices->show({"Second", "Two.", {"Keep", "Discard", "Retry"}, 2, 0, record("second")});
    // The second notice waits behind the first instead of replacing it.
    QCOMPARE(window->notices->current()->headline, "First");

    // Return answers the first notice's only button, index 0, and brings the waiting notice
    // forward.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(window->notices->current()->headline, "Second");
    QVERIFY(window->notices->host()->isVisible());
    // Hidden buttons are skipped, so the comparison sees only the buttons this notice asked for.
    const QList<QPushButton *> buttons = window->notices->host()->findChildren<QPushButton *>();
    QStringList shownButtons;
    for (QPushButton *button : buttons) {
        if (button->isVisible())
            shownButtons << button->text();
    }
    QCOMPARE(shownButtons, (QStringList{"Keep", "Discard", "Retry"}));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // Each callback ran once: the first with 0 from Return, the second with 0 from Escape;
    // afterwards no notice is current and no dialog is visible.
    QCOMPARE(chosen, (QList<QPair<QString, int>>{{"first", 0}, {"second", 0}}));
    QVERIFY(!window->notices->current());
    QCOMPARE(WindowChecks::visibleDialogs(window), QStringList());
}

void TestDialogHosts::aLongNoticeFitsOnThePanel()
{
    // A long path that forces the message to wrap across several lines.
    const QString path = "/home/someone/.local/share/OrvalixInstruments/N-Plank Editor/Resources/presets/nplank.json.unreadable";
    window->notices->show({"The preset file could not be read", "It was kept as " + path + " and the factory settings were loaded.",
                           {"Show Me", "OK"}, -1, -1, {}});
    QWidget *notice = window->notices->host();
    auto *message = notice->findChild<QLabel *>("message");

    QVERIFY(window->centralWidget()->rect().contains(notice->geometry()));
    // The label is at least as tall as its wrapped text needs at its current width, so no line is
    // cut off.
    QVERIFY(message->height() >= message->heightForWidth(message->width()));
    for (QPushButton *button : notice->findChildren<QPushButton *>()) {
        if (button->isVisible()) {
            // A button's geometry is relative to its parent, so adding the parent's position
            // places it in the notice's coordinates before the containment check.
            QVERIFY(notice->rect().contains(button->geometry().translated(button->parentWidget()->pos())));
            QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) < button->width());
            // Each button's text fits inside it with room to spare, and every shown button sits
            // below the message.
            QVERIFY(button->geometry().top() > message->geometry().bottom());
        }
    }
}

QTEST_MAIN(TestDialogHosts)
#include "tst_dialoghosts.moc"
