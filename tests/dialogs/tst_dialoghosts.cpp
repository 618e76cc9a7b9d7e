// The window's dialogs as a musician meets them: while one is open it owns the keyboard and the
// mouse, its keys do what its buttons do, focus goes in and comes back, and notices queue.

#include "device/SysexManager.h"
#include "dialogs/DialogHosts.h"
#include "dialogs/NoticeDialog.h"
#include "preset/PresetInterface.h"
#include "editorFixture.h"
#include "simulatedController.h"
#include "testBytes.h"
#include "testFirmware.h"
#include "ui_aboutDialogForm.h"
#include "ui_fwoodDialogForm.h"
#include "ui_fwUpdateCompleteDialogForm.h"
#include "ui_MainWindow.h"
#include "ui_settingsDialogForm.h"
#include "dialogs/SettingsDialog.h"
#include "window/EditorMenus.h"
#include "window/MainWindow.h"
#include "window/PanelBinding.h"
#include "windowChecks.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The panel controls checked and attacked while a dialog is open; each name must be a child of the
// window, because panelValues and the input test use the lookup without checking it.
const char *const kPanelControls[] = {"midi_channel", "pressure_cc", "tilt_cc", "bend_range", "bend_range_tilt",
                                      "velocity_sensitivity", "pressure_sensitivity", "tilt_sensitivity"};

// Every key that edits a field or moves a slider, the wheel both ways and the mouse.
void tryEverything(QWidget *target)
{
    // Tab and Return are included, so the test also proves they neither move focus out of the
    // dialog nor press anything on the panel.
    for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Left, Qt::Key_Right,
                    Qt::Key_Home, Qt::Key_End, Qt::Key_5, Qt::Key_Minus, Qt::Key_Space, Qt::Key_Delete,
                    Qt::Key_Backspace, Qt::Key_B, Qt::Key_C, Qt::Key_Tab, Qt::Key_Return})
        QTest::keyClick(target, Qt::Key(key));
    // Turned one way and then back, so any step that slipped through would still show as a changed
    // value.
    WindowChecks::turnWheel(target, 15);
    WindowChecks::turnWheel(target, -15);
    // A click in the middle, then a double-click near the top-left corner of the widget.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
}

}

// EditorFixture supplies the window, controller, home and the helpers used below; QtTest runs init
// and cleanup around each test function and each of its data rows.
class TestDialogHosts : public QObject, EditorFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theOpenDialogOwnsTheInput_data();
    void theOpenDialogOwnsTheInput();
    void tabStaysInsideTheDialog_data();
    void tabStaysInsideTheDialog();
    void theFocusShows_data();
    void theFocusShows();
    void escapeAndReturn_data();
    void escapeAndReturn();
    void focusEntersAndReturns_data();
    void focusEntersAndReturns();
    void preferencesCloseFromTheirFields_data();
    void preferencesCloseFromTheirFields();
    void closeDialogLeavesOtherDialogsAlone();
    void progressHoldsWhileTheControllerIsWritten();
    void aDialogOverAnotherGivesItBackItsInput();
    void commandsBehindADialogAreOff();
    void preferencesWaitForTheUpdate();
    void noticesWaitTheirTurn();
    void aLongNoticeFitsOnThePanel();

private:
    QWidget *host(const QString &name) const;
    void open(const QString &dialog);
    QVariantList panelValues() const;
    void plugInAndWait(std::array<uint8_t, 3> version);
};

void TestDialogHosts::init()
{
    // Each row starts with a fresh home and an editor window shown and active, so focus can be
    // checked.
    makeHome(true);
    startEditor(Show::Active);
}

void TestDialogHosts::cleanup()
{
    tearDown();
}

QWidget *TestDialogHosts::host(const QString &name) const
{
    FirmwareDialogs *firmware = window->firmwareDialogs();
    // Each lambda looks up its host only when called, and only the entry asked for is run.
    const QMap<QString, std::function<QWidget *()>> hosts{
        {"about", [firmware] { return firmware->aboutHost(); }},
        {"fwood", [firmware] { return firmware->fwoodHost(); }},
        {"progress", [firmware] { return firmware->fwProgressHost(); }},
        {"complete", [firmware] { return firmware->fwUpdateCompleteHost(); }},
        {"settings", [this] { return window->settingsDialog()->host(); }},
        {"notice", [this] { return window->notices()->host(); }},
    };
    return hosts.value(name)();
}

void TestDialogHosts::open(const QString &dialog)
{
    // Notices are not opened through dialogs()->open; they are handed to the notice queue, here
    // with one "OK" button and no callback.
    if (dialog == "notice")
        window->notices()->show({"A notice", "Something to know.", {"OK"}, -1, -1, {}});
    else
        window->dialogs()->open(host(dialog));
}

// Reads each control's "value" property in kPanelControls order, so two snapshots compare element
// by element.
QVariantList TestDialogHosts::panelValues() const
{
    QVariantList values;
    for (const char *name : kPanelControls)
        values << window->findChild<QWidget *>(name)->property("value");
    return values;
}

// A controller running the given firmware, found and asked for its identity.
void TestDialogHosts::plugInAndWait(std::array<uint8_t, 3> version)
{
    // Waits for the identity request, requires exactly one, then waits until the connected
    // indicator's style sheet is on.
    plugIn(usbController(version));
    runUntil([this] { return controller->identityRequests() >= 1; });
    QCOMPARE(controller->identityRequests(), 1);
    QVERIFY(runUntil([this] { return window->form()->label->styleSheet().contains("connected_indicator_on"); }));
}

void TestDialogHosts::theOpenDialogOwnsTheInput_data()
{
    QTest::addColumn<QString>("dialog");
    for (const char *dialog : {"about", "fwood", "progress", "complete", "settings", "notice"})
        QTest::newRow(dialog) << dialog;
}

// Keys, the wheel and clicks aimed at each of the panel's controls, and at the line edits inside
// the fields, change nothing, store nothing and send nothing to the attached controller; the
// focus stays in the dialog.
void TestDialogHosts::theOpenDialogOwnsTheInput()
{
    QFETCH(QString, dialog);
    // A controller is attached so any message that leaks through from the panel would show in
    // controller->received().
    plugInAndWait({1, 0, 0});
    // Counts store requests from the panel; none may appear while the dialog is open.
    QSignalSpy stores(window->panel(), &PanelBinding::signalStoreValue);
    open(dialog);
    // The open dialog and the focus are recorded before the input, to prove afterwards that
    // neither changed.
    QWidget *dialogHost = window->dialogs()->topmost();
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused == dialogHost || dialogHost->isAncestorOf(focused));
    const QVariantList before = panelValues();

    for (const char *name : kPanelControls) {
        QWidget *control = window->findChild<QWidget *>(name);
        tryEverything(control);
        // The inner children include the line edits inside the spin boxes, which take keys on
        // their own.
        for (QWidget *inner : control->findChildren<QWidget *>())
            tryEverything(inner);
    }

    QCOMPARE(panelValues(), before);
    QCOMPARE(stores.count(), 0);
    // A running send timer would mean a change was queued for the controller.
    QVERIFY(!window->presetInterface()->sendTimer->isActive());
    QCOMPARE(QApplication::focusWidget(), focused);
    QCOMPARE(window->dialogs()->topmost(), dialogHost);
    // The controller's only message must still be the one it received while being plugged in.
    QCOMPARE(controller->received().size(), size_t(1));
    QCOMPARE(toBytes(controller->received().at(0)), QByteArray::fromHex("F0 7E 7F 06 01 F7"));
}

void TestDialogHosts::tabStaysInsideTheDialog_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("backtab");
    // The out-of-date dialog opens on UPDATE; the settings dialog on its first field, top to bottom.
    QTest::newRow("out of date") << "fwood" << QStringList{"cancel", "update", "cancel", "update"} << "cancel";
    // Focus starts on velocity_curve, so five Tabs go through the three fields and CLOSE and wrap
    // back to it, and Backtab from there lands on close.
    QTest::newRow("settings") << "settings"
                              << QStringList{"pressure_disabled_return", "tilt_disabled_return", "on_thresh", "close",
                                             "velocity_curve"}
                              << "close";
}

void TestDialogHosts::tabStaysInsideTheDialog()
{
    QFETCH(QString, dialog);
    QFETCH(QStringList, tabs);
    QFETCH(QString, backtab);
    // Opened directly: both rows are plain dialog hosts, not notices.
    window->dialogs()->open(host(dialog));

    QStringList visited;
    for (int tab = 0; tab < tabs.size(); ++tab) {
        // The dialog must have given focus to something, as the focus widget is used without a
        // check.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, tabs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), backtab);
}

void TestDialogHosts::theFocusShows_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("control");
    QTest::newRow("about, OK") << "about" << "ok";
    QTest::newRow("out of date, UPDATE") << "fwood" << "update";
    QTest::newRow("out of date, CANCEL") << "fwood" << "cancel";
    QTest::newRow("complete, OK") << "complete" << "ok";
    QTest::newRow("settings, curve") << "settings" << "velocity_curve";
    QTest::newRow("settings, CLOSE") << "settings" << "close";
    // "first" is the object name of the notice's first button, its only visible one here.
    QTest::newRow("notice, its button") << "notice" << "first";
}

// Tab moves between a dialog's buttons and Return presses the one it reaches: the musician sees which.
void TestDialogHosts::theFocusShows()
{
    QFETCH(QString, dialog);
    QFETCH(QString, control);
    open(dialog);
    auto *widget = host(dialog)->findChild<QWidget *>(control);
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    // The control must be shown and draw its focus so the musician can see which one Return would
    // press.
    QVERIFY(WindowChecks::showsFocus(widget));
}

void TestDialogHosts::escapeAndReturn_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("dialogsAfter");
    QTest::addColumn<bool>("updateStarted");
    QTest::newRow("about, Escape") << "about" << int(Qt::Key_Escape) << QStringList() << false;
    QTest::newRow("about, Return") << "about" << int(Qt::Key_Return) << QStringList() << false;
    QTest::newRow("out of date, Escape cancels") << "fwood" << int(Qt::Key_Escape) << QStringList() << false;
    QTest::newRow("out of date, Return updates")
        << "fwood" << int(Qt::Key_Return) << QStringList{"overlay", "fwProgressDialogForm"} << true;
    QTest::newRow("out of date, Enter updates")
        << "fwood" << int(Qt::Key_Enter) << QStringList{"overlay", "fwProgressDialogForm"} << true;
    QTest::newRow("progress ignores Escape")
        << "progress" << int(Qt::Key_Escape) << QStringList{"overlay", "fwProgressDialogForm"} << false;
    QTest::newRow("progress ignores Return")
        << "progress" << int(Qt::Key_Return) << QStringList{"overlay", "fwProgressDialogForm"} << false;
    QTest::newRow("complete, Escape") << "complete" << int(Qt::Key_Escape) << QStringList() << false;
    QTest::newRow("complete, Return") << "complete" << int(Qt::Key_Return) << QStringList() << false;
    QTest::newRow("settings, Escape closes") << "settings" << int(Qt::Key_Escape) << QStringList() << false;
    QTest::newRow("settings, Return closes") << "settings" << int(Qt::Key_Return) << QStringList() << false;
    QTest::newRow("notice, Escape") << "notice" << int(Qt::Key_Escape) << QStringList() << false;
    QTest::newRow("notice, Return") << "notice" << int(Qt::Key_Return) << QStringList() << false;
}

void TestDialogHosts::escapeAndReturn()
{
    QFETCH(QString, dialog);
    QFETCH(int, key);
    QFETCH(QStringList, dialogsAfter);
    QFETCH(bool, updateStarted);
    // Any SysEx will do: no controller is attached.
    home->writeResource("N-Plank_EnterBootloader.syx", QByteArray::fromHex("F0 7D 01 F7"));
    // Both resources must exist for Return on the out-of-date dialog to start an update.
    home->writeResource("N-Plank.syx", QByteArray::fromHex("F0 7D 02 F7"));
    // Counts whether the key started an update; only Return and Enter on the out-of-date dialog
    // should.
    QSignalSpy started(window->sysexManager(), &SysexManager::signalFWUpdateStarted);
    open(dialog);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    // An empty list means every dialog closed along with the overlay; after an update starts, the
    // progress dialog stays over the overlay.
    QCOMPARE(WindowChecks::visibleDialogs(window.get()), dialogsAfter);
    // updateStarted becomes 1 or 0, the number of start signals expected.
    QCOMPARE(started.count(), int(updateStarted));
}

void TestDialogHosts::focusEntersAndReturns_data()
{
    QTest::addColumn<QString>("focusedBefore");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("focusedInside");
    QTest::addColumn<QString>("closedBy");
    // The default button, the settings dialog's first field, or the progress dialog itself, which
    // has nothing to press.
    QTest::newRow("about") << "tilt_cc" << "about" << "ok" << "Escape";
    QTest::newRow("out of date") << "tilt_sensitivity" << "fwood" << "update" << "Escape";
    QTest::newRow("progress, until the update is complete")
        << "midi_channel" << "progress" << "fwProgressDialogForm" << "update complete";
    QTest::newRow("complete") << "bend_range" << "complete" << "ok" << "Return";
    QTest::newRow("settings") << "velocity_sensitivity" << "settings" << "velocity_curve" << "Escape";
    QTest::newRow("settings, Ctrl+W") << "pressure_cc" << "settings" << "velocity_curve" << "Ctrl+W";
    QTest::newRow("notice") << "pressure_sensitivity" << "notice" << "first" << "Return";
    QTest::newRow("nothing focused before") << "" << "about" << "ok" << "Return";
}

void TestDialogHosts::focusEntersAndReturns()
{
    QFETCH(QString, focusedBefore);
    QFETCH(QString, dialog);
    QFETCH(QString, focusedInside);
    QFETCH(QString, closedBy);
    QWidget *panel = window->form()->inner_frame;
    // An empty name means no control had focus, so any focus is cleared and the test checks that
    // nothing in the window regains it.
    QWidget *before = focusedBefore.isEmpty() ? nullptr : panel->findChild<QWidget *>(focusedBefore);
    if (before)
        before->setFocus(Qt::TabFocusReason);
    else if (QApplication::focusWidget())
        QApplication::focusWidget()->clearFocus();
    QCOMPARE(QApplication::focusWidget(), before);

    // Settings is opened through the Preferences action, as the menu does, not through
    // dialogs()->open.
    if (dialog == "settings")
        window->menus()->preferencesAction()->trigger();
    else
        open(dialog);
    QWidget *dialogHost = host(dialog);
    QCOMPARE(QApplication::focusWidget()->objectName(), focusedInside);
    QVERIFY(dialogHost == QApplication::focusWidget() || dialogHost->isAncestorOf(QApplication::focusWidget()));

    // The progress dialog ignores the keyboard, so the completion signal replaces it with the
    // complete dialog, whose OK then takes focus and Return closes it.
    if (closedBy == "update complete") {
        emit window->sysexManager()->signalFWUpdateComplete();
        QCOMPARE(QApplication::focusWidget(), window->firmwareDialogs()->fwUpdateCompleteUi()->ok);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else if (closedBy == "Ctrl+W") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    } else {
        QTest::keyClick(QApplication::focusWidget(), closedBy == "Escape" ? Qt::Key_Escape : Qt::Key_Return);
    }

    QCOMPARE(WindowChecks::visibleDialogs(window.get()), QStringList());
    // Focus must come back to the control that held it; with none before, nothing in the window
    // may hold it.
    if (before)
        QCOMPARE(QApplication::focusWidget(), before);
    else
        QVERIFY(!QApplication::focusWidget() || !window->isAncestorOf(QApplication::focusWidget()));
}

void TestDialogHosts::preferencesCloseFromTheirFields_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
}

// A value typed into a field is kept when the keyboard closes the dialog, and "Close Dialog"
// goes with it.
void TestDialogHosts::preferencesCloseFromTheirFields()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QSignalSpy stores(window->panel(), &PanelBinding::signalStoreValue);
    window->menus()->preferencesAction()->trigger();
    QVERIFY(window->menus()->closeDialogAction()->isVisible());
    // Three Tabs from velocity_curve pass the two disabled-return fields and stop on on_thresh, as
    // in tabStaysInsideTheDialog.
    for (int tab = 0; tab < 3; ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window->settingsDialog()->ui()->on_thresh);

    // The typed 42 is still uncommitted when the closing key comes; the final checks prove it was
    // stored before the dialog went away.
    QTest::keyClicks(QApplication::focusWidget(), "42");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QVERIFY(!window->settingsDialog()->host()->isVisible());
    QVERIFY(!window->dialogs()->overlay()->isVisible());
    QVERIFY(!window->menus()->closeDialogAction()->isVisible());
    QCOMPARE(window->settingsDialog()->ui()->on_thresh->value(), 42);
    // The last store must name Globals_On_Thresh with 42, so the value was sent on, not only shown
    // in the field.
    QCOMPARE(stores.last().at(0).toString(), QString("Globals_On_Thresh"));
    QCOMPARE(stores.last().at(1).toInt(), 42);
}

// Ctrl+W closes only the settings dialog: with About opened over it, the shortcut leaves About
// open over the dimmed panel and in charge of the keys.
void TestDialogHosts::closeDialogLeavesOtherDialogsAlone()
{
    // Settings first, then About over it, so Ctrl+W is pressed while About is on top.
    window->menus()->preferencesAction()->trigger();
    window->menus()->aboutAction()->trigger();
    QCOMPARE(window->dialogs()->topmost(), window->firmwareDialogs()->aboutHost());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);

    // Only the overlay and About remain visible, and focus sits on About's OK.
    QCOMPARE(WindowChecks::visibleDialogs(window.get()), (QStringList{"overlay", "aboutDialogForm"}));
    QCOMPARE(QApplication::focusWidget(), window->firmwareDialogs()->aboutUi()->ok);
    // Up aimed at midi_channel must leave it at 1: the panel still gets no keys.
    QTest::keyClick(window->form()->midi_channel, Qt::Key_Up);
    QCOMPARE(window->form()->midi_channel->value(), 1);
}

// An old controller found: Return starts its update, and while the controller is written and
// restarts, Escape and Return leave the progress dialog where it is. The update completes.
void TestDialogHosts::progressHoldsWhileTheControllerIsWritten()
{
    // A 64 KiB image is written as the firmware resource, together with the enter-bootloader
    // message.
    const TestFirmware::Bytes firmware = TestFirmware::image(64 * 1024);
    home->writeResource("N-Plank_EnterBootloader.syx", toBytes(TestFirmware::enterBootloader()));
    home->writeResource("N-Plank.syx", toBytes(firmware));
    FirmwareDialogs *firmwareDialogs = window->firmwareDialogs();
    // Version 0.9.5 is old enough that the out-of-date dialog opens, which the wait below depends
    // on.
    plugInAndWait({0, 9, 5});
    runUntil([this, firmwareDialogs] { return window->dialogs()->topmost() == firmwareDialogs->fwoodHost(); });
    QCOMPARE(window->dialogs()->topmost(), firmwareDialogs->fwoodHost());

    // Return presses UPDATE, the dialog's opening focus, and the progress dialog must then be on
    // top.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QWidget *progress = firmwareDialogs->fwProgressHost();
    QCOMPARE(window->dialogs()->topmost(), progress);
    bool escapedDuringTheWrite = false;
    // Each pass presses Escape and Return, checks the overlay is still listed first, then lets the
    // update run briefly; the restart count bounds the loop if the update never finishes.
    while (window->dialogs()->topmost() == progress) {
        // Becomes true once keys were pressed while the controller sat in its bootloader, so the
        // keys were tried during the write itself.
        escapedDuringTheWrite |= controller->mode() == SimulatedController::Bootloader;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(WindowChecks::visibleDialogs(window.get()).mid(0, 1), QStringList{"overlay"});
        runUntil([this, progress] { return window->dialogs()->topmost() != progress; }, 20);
        QVERIFY2(controller->restarts() < 3, "the update does not finish");
    }

    QVERIFY(escapedDuringTheWrite);
    QCOMPARE(window->dialogs()->topmost(), firmwareDialogs->fwUpdateCompleteHost());
    // The controller ends on 1.0.0 and rejected no firmware, so the keys did not disturb the
    // write.
    QCOMPARE(controller->version(), std::string("1.0.0"));
    QCOMPARE(controller->rejectedFirmware(), 0);
}

// About over the update at work: its OK leaves the progress dialog dimmed over the panel and in
// charge of the keys.
void TestDialogHosts::aDialogOverAnotherGivesItBackItsInput()
{
    // Progress first, About over it: while About is up the overlay is listed between them, and
    // once it closes the overlay is listed before progress.
    window->dialogs()->open(window->firmwareDialogs()->fwProgressHost());
    window->menus()->aboutAction()->trigger();
    QCOMPARE(WindowChecks::visibleDialogs(window.get()),
             (QStringList{"fwProgressDialogForm", "overlay", "aboutDialogForm"}));
    QCOMPARE(window->dialogs()->topmost(), window->firmwareDialogs()->aboutHost());

    QTest::mouseClick(window->firmwareDialogs()->aboutUi()->ok, Qt::LeftButton);

    QCOMPARE(WindowChecks::visibleDialogs(window.get()), (QStringList{"overlay", "fwProgressDialogForm"}));
    QCOMPARE(window->dialogs()->topmost(), window->firmwareDialogs()->fwProgressHost());
    QTest::keyClick(window->form()->midi_channel, Qt::Key_Up);
    QCOMPARE(window->form()->midi_channel->value(), 1);
}

void TestDialogHosts::commandsBehindADialogAreOff()
{
    // A connection signal enables Update, giving a baseline to compare against once a dialog
    // opens.
    emit window->sysexManager()->signalConnected(true);
    EditorMenus *menus = window->menus();
    QVERIFY(menus->updateAction()->isEnabled());

    window->dialogs()->open(window->firmwareDialogs()->aboutHost());
    QVERIFY(!menus->updateAction()->isEnabled());
    QVERIFY(!menus->loadFirmwareAction()->isEnabled());
    QVERIFY(!menus->revertPresetAction()->isEnabled());
    QVERIFY(!menus->revertSensitivitiesAction()->isEnabled());
    QVERIFY(!menus->revertPreferencesAction()->isEnabled());

    // Quit is disabled as well while a dialog is open.
    QVERIFY(!menus->quitAction()->isEnabled());

    // With settings open instead, Revert Preferences is enabled while Revert Preset stays off.
    window->dialogs()->close(window->firmwareDialogs()->aboutHost());
    menus->preferencesAction()->trigger();
    QVERIFY(menus->revertPreferencesAction()->isEnabled());
    QVERIFY(!menus->revertPresetAction()->isEnabled());

    // Closing the dialog turns every listed command back on; the failing command's text is
    // reported.
    menus->closeDialogAction()->trigger();
    for (QAction *command : {menus->updateAction(), menus->loadFirmwareAction(), menus->revertPresetAction(),
                             menus->revertSensitivitiesAction(), menus->revertPreferencesAction(),
                             menus->preferencesAction(), menus->quitAction()})
        QVERIFY2(command->isEnabled(), qPrintable(command->text()));
}

// While the controller is updated, the settings dialog cannot be opened over the progress, not
// even from the About dialog shown over it: a change there would be sent to it mid-update.
void TestDialogHosts::preferencesWaitForTheUpdate()
{
    QAction *preferences = window->menus()->preferencesAction();
    window->dialogs()->open(window->firmwareDialogs()->fwProgressHost());
    // Preferences is off while progress is open, stays off with About over it, and only the
    // completion signal turns it back on.
    QVERIFY(!preferences->isEnabled());
    window->dialogs()->open(window->firmwareDialogs()->aboutHost());
    QVERIFY(!preferences->isEnabled());
    window->dialogs()->close(window->firmwareDialogs()->aboutHost());

    emit window->sysexManager()->signalFWUpdateComplete();
    QVERIFY(preferences->isEnabled());
}

void TestDialogHosts::noticesWaitTheirTurn()
{
    QList<QPair<QString, int>> chosen;
    // record builds, for each notice name, a callback that appends the name and the index of the
    // pressed button.
    auto record = [&chosen](const QString &name) { return [&chosen, name](int button) { chosen << qMakePair(name, button); }; };
    window->notices()->show({"First", "One.", {"OK"}, -1, -1, record("first")});
    // Queued behind the first notice, which stays current until it is answered.
    window->notices()->show({"Second", "Two.", {"Keep", "Discard", "Retry"}, 2, 0, record("second")});
    QCOMPARE(window->notices()->current()->headline, "First");

    // Return answers the first notice with button 0, and the second notice takes its place.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(window->notices()->current()->headline, "Second");
    QVERIFY(window->notices()->host()->isVisible());
    // Only visible buttons are counted, so the host may keep more buttons hidden.
    const QList<QPushButton *> buttons = window->notices()->host()->findChildren<QPushButton *>();
    QStringList shownButtons;
    for (QPushButton *button : buttons) {
        if (button->isVisible())
            shownButtons << button->text();
    }
    QCOMPARE(shownButtons, (QStringList{"Keep", "Discard", "Retry"}));

    // Escape answers the second notice, recorded as button 0, "Keep".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    QCOMPARE(chosen, (QList<QPair<QString, int>>{{"first", 0}, {"second", 0}}));
    // The queue is empty and nothing is left on screen, overlay included.
    QVERIFY(!window->notices()->current());
    QCOMPARE(WindowChecks::visibleDialogs(window.get()), QStringList());
}

void TestDialogHosts::aLongNoticeFitsOnThePanel()
{
    // A long path makes the message wrap across several lines.
    const QString path = "/home/someone/.local/share/OrvalixInstruments/N-Plank Editor/Resources/presets/nplank.json.unreadable";
    window->notices()->show({"The preset file could not be read",
                             "It was kept as " + path + " and the factory settings were loaded.",
                             {"Show Me", "OK"}, -1, -1, {}});
    QWidget *notice = window->notices()->host();
    auto *message = notice->findChild<QLabel *>("message");

    QVERIFY(window->centralWidget()->rect().contains(notice->geometry()));
    // The label must be tall enough for its text wrapped at its current width.
    QVERIFY(message->height() >= message->heightForWidth(message->width()));
    for (QPushButton *button : notice->findChildren<QPushButton *>()) {
        if (button->isVisible()) {
            // A button's geometry is relative to its parent, so the parent's position is added to
            // compare it with the notice's rect.
            QVERIFY(notice->rect().contains(button->geometry().translated(button->parentWidget()->pos())));
            // Each visible button's text fits inside it, and the buttons sit below the message.
            QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) < button->width());
            QVERIFY(button->geometry().top() > message->geometry().bottom());
        }
    }
}

QTEST_MAIN(TestDialogHosts)
#include "tst_dialoghosts.moc"
