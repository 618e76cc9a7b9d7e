/*
 * Checks the menu bar the editor builds. It covers the menus' order, item texts and their Alt
 * letters, the starting enabled and visible states, shortcuts and opening by keyboard. It also
 * covers what choosing items does to the dialogs, the tool-tip switch, the connection indicator
 * and the documentation link. Each test starts from a new hidden editor made in init and removed
 * in cleanup. Items are found as a user would, by their shown text through the bar's menus.
 * Controller events are produced by emitting the sysex manager's signals directly. The open
 * dialogs are compared as lists of object names such as "overlay" and "settingsDialogForm".
 */
#include "device/SysexManager.h"
#include "editorFixture.h"
#include "ui_aboutDialogForm.h"
#include "ui_fwoodDialogForm.h"
#include "ui_MainWindow.h"
#include "ui_settingsDialogForm.h"
#include "window/MainWindow.h"
#include "window/PresetFileCommands.h"
#include "windowChecks.h"

#include <QAction>
#include <QAbstractButton>
#include <QClipboard>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QToolTip>
#include <QtTest>

namespace {

// Written into the expected lists wherever a menu has a separator. menusOnTheBar produces the same
// string for each separator action, so both sides compare as plain string lists.
const char kSeparator[] = "--";

// The item as the user finds it: through the bar's menus.
QAction *actionTitled(const QMenuBar *bar, const QString &text)
{
    // Every entry on the bar is taken to carry a menu. The first item whose text matches wins.
    for (QAction *entry : bar->actions()) {
        for (QAction *item : entry->menu()->actions()) {
            // The data gives texts without their & marks, which is why matching goes through
            // shownText rather than text().
            if (WindowChecks::shownText(item) == text)
                return item;
        }
    }
    // No match gives null. dialogsFromTheMenus relies on this to treat a step as a button name
    // instead.
    return nullptr;
}

}

// Receives the links the window opens instead of the desktop's browser.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    // Each URL handed to open, in order.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this slot by name with the URL it was asked to open.
    void open(const QUrl &url) { opened << url; }
};

// EditorFixture supplies window, makeHome, startEditor and tearDown. QObject comes first for moc.
class TestMenus : public QObject, EditorFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menusOnTheBar_data();
    void menusOnTheBar();
    void actionsStartAsBuilt_data();
    void actionsStartAsBuilt();
    void everyItemHasItsOwnAltLetter();
    void menusOpenByKeyboard_data();
    void menusOpenByKeyboard();
    void shortcutsChooseTheirItems_data();
    void shortcutsChooseTheirItems();
    void menusGoWithTheWindow();
    void toolTipSwitchIsKeptAcrossRestarts_data();
    void toolTipSwitchIsKeptAcrossRestarts();
    void connectionShowsOnIndicatorAndHardwareMenu_data();
    void connectionShowsOnIndicatorAndHardwareMenu();
    void firmwareDialogHeadline_data();
    void firmwareDialogHeadline();
    void dialogsFromTheMenus_data();
    void dialogsFromTheMenus();
    void manualOpensOverHttps();
    void manualWithoutABrowserGivesItsAddress();

private:
    // Finds an item by its shown text, searching the window's own menu bar.
    QAction *action(const QString &text) const;
};

// Runs before each test function and each data row, so every row has an editor of its own.
void TestMenus::init()
{
    makeHome(false);
    startEditor(Show::Hidden);
}

void TestMenus::cleanup()
{
    tearDown();
}

QAction *TestMenus::action(const QString &text) const
{
    return actionTitled(window->menuBar(), text);
}

void TestMenus::menusOnTheBar_data()
{
    // Index of the entry on the bar.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    // The item texts as built, with & marks, in menu order.
    QTest::addColumn<QStringList>("items");
    // Each text with the mark of its Alt letter.
    QTest::newRow("File") << 0 << "FileMenu" << "&File"
                          << QStringList{"&Open Preset...", "Open &Recent", "&Save Preset As...", kSeparator,
                                         "&Import SysEx...", "&Export SysEx...", kSeparator, "&Quit"};
    // The preferences sit under Edit, as on Linux desktops, with the item that closes them.
    QTest::newRow("Edit") << 1 << "EditMenu" << "&Edit"
                          << QStringList{"&Undo", "&Redo", kSeparator, "&All Settings...", "&Preferences...",
                                         "&Close Dialog", kSeparator, "Revert to &Factory Defaults",
                                         "Revert &Sensitivities to Default", "Revert Preferences to &Default"};
    QTest::newRow("Hardware") << 2 << "HardwareMenu" << "Hard&ware"
                              << QStringList{"&Load/Reload Firmware...", "&Update N-Plank", "&Controller",
                                             kSeparator, "MIDI &Monitor..."};
    QTest::newRow("Help") << 3 << "HelpMenu" << "&Help"
                          << QStringList{"&About N-Plank Editor", "&Documentation...", kSeparator, "Hide &Tool Tips"};
}

void TestMenus::menusOnTheBar()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    QMenuBar *bar = window->menuBar();
    // The bar the menus object built must be the one installed in the window.
    QCOMPARE(bar, window->menus()->menuBar());
    QCOMPARE(bar->actions().size(), 4);
    QMenu *menu = bar->actions().at(position)->menu();
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), name);
    QCOMPARE(menu->title(), title);

    QStringList built;
    for (QAction *item : menu->actions())
        built << (item->isSeparator() ? QString(kSeparator) : item->text());
    QCOMPARE(built, items);
}

void TestMenus::actionsStartAsBuilt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QKeySequence>("shortcut");
    // The name column holds the expected object name. An empty string expects none to be set, as
    // with Quit, About and the firmware items.
    QTest::newRow("open preset") << "Open Preset..." << "openPreset" << true << true << QKeySequence(Qt::CTRL + Qt::Key_O);
    // Nothing opened or saved yet.
    QTest::newRow("open recent: empty") << "Open Recent" << "" << false << true << QKeySequence();
    QTest::newRow("save preset as")
        << "Save Preset As..." << "savePresetAs" << true << true << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S);
    QTest::newRow("import sysex") << "Import SysEx..." << "importSysEx" << true << true << QKeySequence(Qt::CTRL + Qt::Key_I);
    QTest::newRow("export sysex") << "Export SysEx..." << "exportSysEx" << true << true << QKeySequence(Qt::CTRL + Qt::Key_E);
    QTest::newRow("quit") << "Quit" << "" << true << true << QKeySequence(Qt::CTRL + Qt::Key_Q);
    // The history starts empty at every start.
    QTest::newRow("undo: nothing yet") << "Undo" << "undo" << false << true << QKeySequence(Qt::CTRL + Qt::Key_Z);
    QTest::newRow("redo: nothing yet")
        << "Redo" << "redo" << false << true << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z);
    QTest::newRow("all settings")
        << "All Settings..." << "openAllSettings" << true << true << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_A);
    QTest::newRow("revert preset") << "Revert to Factory Defaults" << "revertPreset" << true << true << QKeySequence();
    QTest::newRow("revert sensitivities")
        << "Revert Sensitivities to Default" << "revertSensitivities" << true << true << QKeySequence();
    QTest::newRow("revert preferences")
        << "Revert Preferences to Default" << "revertPreferences" << true << true << QKeySequence();
    // Enabled only once a controller connects, as connectionShowsOnIndicatorAndHardwareMenu
    // checks.
    QTest::newRow("firmware: no controller yet") << "Load/Reload Firmware..." << "" << false << true << QKeySequence();
    QTest::newRow("update: no controller yet") << "Update N-Plank" << "" << false << true << QKeySequence();
    // It shows that no controller is connected, and lists it from the moment it is.
    QTest::newRow("monitor: also without a controller")
        << "MIDI Monitor..." << "openMidiMonitor" << true << true << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_M);
    QTest::newRow("about") << "About N-Plank Editor" << "" << true << true << QKeySequence();
    // Ctrl+Comma opens the preferences.
    QTest::newRow("preferences") << "Preferences..." << "Preferences" << true << true << QKeySequence(Qt::CTRL + Qt::Key_Comma);
    // Qt disables a hidden action, and its shortcut with it.
    QTest::newRow("close dialog: hidden, Ctrl+W")
        << "Close Dialog" << "CloseDialog" << false << false << QKeySequence(Qt::CTRL + Qt::Key_W);
    QTest::newRow("documentation") << "Documentation..." << "" << true << true << QKeySequence();
    QTest::newRow("tool tips") << "Hide Tool Tips" << "" << true << true << QKeySequence();
}

void TestMenus::actionsStartAsBuilt()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);
    QFETCH(QKeySequence, shortcut);
    QAction *item = action(text);
    QVERIFY(item);
    QCOMPARE(item->objectName(), name);
    QCOMPARE(item->isEnabled(), enabled);
    QCOMPARE(item->isVisible(), visible);
    QCOMPARE(item->shortcut(), shortcut);
}

// Within a menu (and on the bar) no two entries share a letter, so that each letter leads to one.
void TestMenus::everyItemHasItsOwnAltLetter()
{
    // The bar's own entries form the first group, then each menu's items form a group of their
    // own.
    QList<QList<QAction *>> groups{window->menuBar()->actions()};
    for (QAction *entry : window->menuBar()->actions())
        groups << entry->menu()->actions();
    for (const QList<QAction *> &group : groups) {
        QSet<QChar> letters;
        for (QAction *item : group) {
            if (item->isSeparator())
                continue;
            // A doubled && is a literal ampersand and is removed first, so it is not taken for a
            // mark.
            const QString text = QString(item->text()).replace("&&", QString());
            // Exactly one mark per item.
            QVERIFY2(text.count('&') == 1, qPrintable(item->text()));
            // The letter after the mark, lowercased, so that "S" and "s" count as the same letter.
            // In the Edit menu, for example, this gives u, r, a, p, c, f, s and d, all distinct.
            const QChar letter = text.at(text.indexOf('&') + 1).toLower();
            QVERIFY2(letter.isLetter(), qPrintable(item->text()));
            QVERIFY2(!letters.contains(letter), qPrintable(item->text()));
            letters << letter;
        }
    }
}

void TestMenus::menusOpenByKeyboard_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("menu");
    // Each key matches the marked letter of a title on the bar.
    QTest::newRow("Alt+F") << QKeySequence(Qt::ALT + Qt::Key_F) << "FileMenu";
    QTest::newRow("Alt+E") << QKeySequence(Qt::ALT + Qt::Key_E) << "EditMenu";
    // W rather than H opens Hardware, because its title marks "w" and Help takes "H".
    QTest::newRow("Alt+W") << QKeySequence(Qt::ALT + Qt::Key_W) << "HardwareMenu";
    QTest::newRow("Alt+H") << QKeySequence(Qt::ALT + Qt::Key_H) << "HelpMenu";
    // F10 must open the first menu on the bar.
    QTest::newRow("F10: the first menu") << QKeySequence(Qt::Key_F10) << "FileMenu";
}

// The menu comes down, and its item's letter chooses the item: Alt+E, then P, opens the preferences.
void TestMenus::menusOpenByKeyboard()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, menu);
    // The window has to be active for its key events to reach the menu bar.
    WindowChecks::showActive(window.get());
    QVERIFY(!QApplication::activePopupWidget());

    QTest::keySequence(window.get(), keys);

    // The open menu is the active popup, and its object name tells which one it is.
    QWidget *popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QCOMPARE(popup->objectName(), menu);
    if (menu == "EditMenu") {
        // P is the marked letter of Preferences, the only Edit item whose mark is p.
        QTest::keyClick(popup, Qt::Key_P);
        // Choosing the item closes the menu.
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(WindowChecks::visibleDialogs(window.get()), (QStringList{"overlay", "settingsDialogForm"}));
    } else {
        // Closes the menu again before the editor is torn down.
        QTest::keyClick(popup, Qt::Key_Escape);
    }
}

void TestMenus::shortcutsChooseTheirItems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("preferences") << "Preferences..." << QKeySequence(Qt::CTRL + Qt::Key_Comma);
    QTest::newRow("MIDI monitor") << "MIDI Monitor..." << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_M);
    QTest::newRow("all settings") << "All Settings..." << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_A);
    QTest::newRow("import") << "Import SysEx..." << QKeySequence(Qt::CTRL + Qt::Key_I);
    QTest::newRow("export") << "Export SysEx..." << QKeySequence(Qt::CTRL + Qt::Key_E);
    QTest::newRow("open") << "Open Preset..." << QKeySequence(Qt::CTRL + Qt::Key_O);
}

// Typed into the panel, with a field holding the focus, as the musician is after an edit.
void TestMenus::shortcutsChooseTheirItems()
{
    QFETCH(QString, text);
    QFETCH(QKeySequence, keys);
    // The file commands ask for no file: the musician cancels.
    window->presetFiles()->setChooser([](PresetFileCommands::Choice) { return QString(); });
    WindowChecks::showActive(window.get());
    // The focus sits in a field, so the shortcut must still reach the window's actions from there.
    window->form()->midi_channel->setFocus();
    // Counts the triggers of the item found by the row's text.
    QSignalSpy chosen(action(text), &QAction::triggered);

    // The keys go to whichever widget holds the focus.
    QTest::keySequence(QApplication::focusWidget(), keys);

    // Exactly one trigger. None would mean the field kept the keys.
    QCOMPARE(chosen.count(), 1);
}

void TestMenus::menusGoWithTheWindow()
{
    // A QPointer turns null when its menu is deleted, so it can be read after the window is gone.
    QList<QPointer<QMenu>> menus;
    for (QAction *entry : window->menuBar()->actions())
        menus << entry->menu();
    QCOMPARE(menus.size(), 4);

    // Destroys the window.
    window.reset();

    // Every menu must have gone with the window.
    for (const QPointer<QMenu> &menu : menus)
        QVERIFY(menu.isNull());
}

void TestMenus::toolTipSwitchIsKeptAcrossRestarts_data()
{
    // How many times the switch is chosen. An odd count hides the tips.
    QTest::addColumn<int>("choices");
    QTest::addColumn<bool>("shown");
    QTest::newRow("never chosen") << 0 << true;
    QTest::newRow("hidden") << 1 << false;
    QTest::newRow("hidden and shown again") << 2 << true;
}

// The item always names what choosing it does; the choice holds for every widget at once and
// for the next start of the editor.
void TestMenus::toolTipSwitchIsKeptAcrossRestarts()
{
    QFETCH(int, choices);
    QFETCH(bool, shown);
    // The first start writes the setting.
    QVERIFY(QSettings().contains("toolTipsEnabled"));
    QCOMPARE(QSettings().value("toolTipsEnabled").toBool(), true);
    for (int choice = 0; choice < choices; ++choice)
        window->menus()->toolTipsAction()->trigger();
    const QString itemText = shown ? "Hide Tool Tips" : "Show Tool Tips";

    // The first pass checks the running editor. It then restarts, so the second pass checks what a
    // new editor made of the stored setting.
    for (const char *run : {"before restart", "after restart"}) {
        QCOMPARE(WindowChecks::shownText(window->menus()->toolTipsAction()), itemText);
        QCOMPARE(window->toolTipFilter()->showToolTips, shown);
        QCOMPARE(QSettings().value("toolTipsEnabled").toBool(), shown);

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QWidget *field = window->form()->midi_channel;
        // The row's tag and the pass go into the tip, so a tip left over from another pass or row
        // cannot match.
        const QString tip = QString("%1 %2").arg(QTest::currentDataTag(), run);
        field->setToolTip(tip);
        QHelpEvent hover(QEvent::ToolTip, QPoint(1, 1), field->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(field, &hover);
        // The tip must appear exactly when tips are shown.
        QCOMPARE(QToolTip::text() == tip, shown);

        // Starts a new editor. The one left after the second pass is removed by cleanup.
        startEditor(Show::Hidden);
    }
}

void TestMenus::connectionShowsOnIndicatorAndHardwareMenu_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("image");
    // Paths into the Qt resources.
    QTest::newRow("connected") << true << ":/ui/ui_images/connected_indicator_on_grey.png";
    QTest::newRow("disconnected") << false << ":/ui/ui_images/connected_indicator_off_grey.png";
}

// Reported by the device link; the editing controls stay usable either way.
void TestMenus::connectionShowsOnIndicatorAndHardwareMenu()
{
    QFETCH(bool, connected);
    QFETCH(QString, image);
    // The image must exist in the resources, so a wrong path cannot pass the style sheet check.
    QVERIFY(QFile::exists(image));
    // The opposite state is emitted first, so the checked state comes from a real change. For the
    // connected row, for example, false is followed by true.
    emit window->sysexManager()->signalConnected(!connected);

    emit window->sysexManager()->signalConnected(connected);

    const QString styleSheet = window->form()->label->styleSheet();
    // The style sheet must begin with exactly this rule for the expected image.
    QVERIFY2(styleSheet.startsWith("QLabel { border: none; image: url(" + image + "); }"), qPrintable(styleSheet));
    // Only one image rule is allowed in the whole style sheet.
    QCOMPARE(styleSheet.count("url("), 1);
    // The firmware items follow the connection.
    QCOMPARE(window->menus()->loadFirmwareAction()->isEnabled(), connected);
    QCOMPARE(window->menus()->updateAction()->isEnabled(), connected);
    // The editing fields stay enabled either way.
    QVERIFY(window->form()->midi_channel->isEnabled());
}

void TestMenus::firmwareDialogHeadline_data()
{
    // Whether the checked opening comes from the device link's signal rather than from the menu
    // item.
    QTest::addColumn<bool>("fromDeviceLink");
    QTest::addColumn<QString>("headline");
    QTest::newRow("chosen from the menu") << false << "Load the latest firmware.";
    QTest::newRow("old firmware found") << true << "Your firmware is out of date.";
}

void TestMenus::firmwareDialogHeadline()
{
    QFETCH(bool, fromDeviceLink);
    QFETCH(QString, headline);
    WindowChecks::showActive(window.get());
    // Connected first, since the firmware item stays disabled without a controller.
    emit window->sysexManager()->signalConnected(true);
    // Each way follows the other, so a headline left from before cannot pass.
    if (fromDeviceLink)
        window->menus()->loadFirmwareAction()->trigger();
    else
        emit window->sysexManager()->signalOpenFwDialog();
    // The first opening, made the other way, must leave a different headline.
    QVERIFY(window->firmwareDialogs()->fwoodUi()->oodLabel->text() != headline);
    // Closes the form and the overlay so that the second opening starts from nothing shown.
    window->firmwareDialogs()->fwoodHost()->close();
    window->dialogs()->overlay()->close();

    if (fromDeviceLink)
        emit window->sysexManager()->signalOpenFwDialog();
    else
        window->menus()->loadFirmwareAction()->trigger();

    QCOMPARE(window->firmwareDialogs()->fwoodUi()->oodLabel->text(), headline);
    // Only the overlay and the firmware form are shown.
    QCOMPARE(WindowChecks::visibleDialogs(window.get()), (QStringList{"overlay", "fwoodDialogForm"}));
}

void TestMenus::dialogsFromTheMenus_data()
{
    // Actions applied in order.
    QTest::addColumn<QStringList>("steps");
    // Dialogs expected open at the end, by object name, as visibleDialogs lists them.
    QTest::addColumn<QStringList>("dialogs");
    // Whether the Close Dialog item ends up visible.
    QTest::addColumn<bool>("closeItemShown");
    QTest::newRow("preferences") << QStringList{"Preferences..."} << QStringList{"overlay", "settingsDialogForm"} << true;
    QTest::newRow("Ctrl+,") << QStringList{"Ctrl+,"} << QStringList{"overlay", "settingsDialogForm"} << true;
    QTest::newRow("Ctrl+, then Ctrl+W") << QStringList{"Ctrl+,", "Ctrl+W"} << QStringList() << false;
    QTest::newRow("preferences, Ctrl+W") << QStringList{"Preferences...", "Ctrl+W"} << QStringList() << false;
    QTest::newRow("preferences, close item") << QStringList{"Preferences...", "Close Dialog"} << QStringList() << false;
    QTest::newRow("preferences, its close button") << QStringList{"Preferences...", "close"} << QStringList() << false;
    QTest::newRow("about") << QStringList{"About N-Plank Editor"} << QStringList{"overlay", "aboutDialogForm"} << false;
    // "ok" is a button's object name, clicked on whichever dialog shows it.
    QTest::newRow("about, its ok button") << QStringList{"About N-Plank Editor", "ok"} << QStringList() << false;
    // Ctrl+W does nothing while its item is hidden.
    QTest::newRow("about, Ctrl+W") << QStringList{"About N-Plank Editor", "Ctrl+W"}
                                   << QStringList{"overlay", "aboutDialogForm"} << false;
    QTest::newRow("preferences, then about")
        << QStringList{"Preferences...", "About N-Plank Editor"} << QStringList{"overlay", "aboutDialogForm"} << true;
    // Opening the preferences hides About, so only the settings form remains.
    QTest::newRow("about, then preferences")
        << QStringList{"About N-Plank Editor", "Preferences..."} << QStringList{"overlay", "settingsDialogForm"} << true;
    // Trace: Preferences shows the settings, About takes its place, and Preferences brings the
    // settings back. Ctrl+W then closes them, leaving no dialog and the close item hidden again.
    QTest::newRow("preferences, about, then preferences closed by its item")
        << QStringList{"Preferences...", "About N-Plank Editor", "Preferences...", "Ctrl+W"} << QStringList() << false;
}

// A step is a menu item's text, keys typed into the window ("Ctrl+W"), or the object name of a dialog
// button to click.
void TestMenus::dialogsFromTheMenus()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, dialogs);
    QFETCH(bool, closeItemShown);
    WindowChecks::showActive(window.get());

    for (const QString &step : steps) {
        // A step such as "Ctrl+W" is parsed by QKeySequence and typed into the window.
        if (step.startsWith("Ctrl+")) {
            QTest::keySequence(window.get(), QKeySequence(step));
        } else if (QAction *item = action(step)) {
            item->trigger();
        } else {
            // Several forms name their button "ok": the one meant is on the open dialog.
            QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>(step);
            // Keeps only the buttons now visible.
            buttons.erase(std::remove_if(buttons.begin(), buttons.end(), [](QAbstractButton *b) { return !b->isVisible(); }),
                          buttons.end());
            // The name must pick out exactly one visible button.
            QCOMPARE(buttons.size(), 1);
            QTest::mouseClick(buttons.first(), Qt::LeftButton);
        }
    }

    QCOMPARE(WindowChecks::visibleDialogs(window.get()), dialogs);
    // The close item is shown only while a dialog it can close is open.
    QCOMPARE(window->menus()->closeDialogAction()->isVisible(), closeItemShown);
}

void TestMenus::manualOpensOverHttps()
{
    LinkCatcher catcher;
    // Both schemes go to the catcher, so no browser starts whichever scheme the item uses.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QDesktopServices::setUrlHandler("http", &catcher, "open");

    action("Documentation...")->trigger();

    // Unset before the checks, since a failing QCOMPARE returns at once and would leave the
    // handlers in place.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    // The item must ask for exactly one link, and over https.
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl("https://www.orvalix.com/downloads/n-plank/N-Plank_Manual_v1.0.pdf")});
    // A link that opened leaves no notice.
    QVERIFY(!window->notices()->current());
}

// The test platform has no browser to start: the musician is told, with the address to copy.
void TestMenus::manualWithoutABrowserGivesItsAddress()
{
    WindowChecks::showActive(window.get());
    // Emptied, so the text checked at the end can only come from the notice's button.
    QGuiApplication::clipboard()->clear();

    action("Documentation...")->trigger();

    // With no handler installed and no browser, the item has to fall back to a notice.
    const NoticeDialog::Notice *notice = window->notices()->current();
    QVERIFY(notice);
    QVERIFY(window->notices()->host()->isVisible());
    const QString address = "https://www.orvalix.com/downloads/n-plank/N-Plank_Manual_v1.0.pdf";
    // The message must end with the manual's address.
    QVERIFY2(notice->message.endsWith(address), qPrintable(notice->message));
    // The notice's first button is the one that copies the address.
    QCOMPARE(notice->buttons.first(), QString("Copy Address"));
    QList<QAbstractButton *> shown = window->notices()->host()->findChildren<QAbstractButton *>();
    // Keeps only a visible button with that label.
    shown.erase(std::remove_if(shown.begin(), shown.end(), [](QAbstractButton *b) { return !b->isVisible() || b->text() != "Copy Address"; }),
                shown.end());
    QCOMPARE(shown.size(), 1);
    QTest::mouseClick(shown.first(), Qt::LeftButton);
    // Clicking it puts the address on the clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text(), address);
    // The click also dismisses the notice.
    QVERIFY(!window->notices()->current());
}

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
