// The All Settings window on its own, against a preset store and its history: the editors it
// gives each key, what it marks, its resets and fill, and its search.

#include "allsettings/AllSettingsWindow.h"
#include "allsettings/KeyboardPicture.h"
#include "allsettings/KeysPage.h"
#include "allsettings/NumberField.h"
#include "allsettings/SectionView.h"
#include "allsettings/SettingRow.h"
#include "encodedPreset.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetInterface.h"
#include "preset/PresetSchema.h"
#include "ui_allSettingsForm.h"
#include "window/PresetHistory.h"
#include "windowChecks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

using Parameter = PresetSchema::Parameter;
using Block = PresetSchema::Block;

// Every test reads parameters, domains, lookups and range checks from this one shared schema
// instead of keeping its own copy.
const PresetSchema &schema()
{
    return PresetSchema::instance();
}

// Turns a key's section text into a zero-based key index: the section's second space-separated
// word, minus one, so "Key 7" gives 6, as the search for "key 7 tilt" expects. A section with no
// second word gives -1.
int keyOf(const Parameter &parameter)
{
    return parameter.section.section(' ', 1).toInt() - 1;
}


}

class TestAllSettingsWindow : public QObject
{
    Q_OBJECT

private:
    // Parent of the store, the history and the window. Resetting it deletes all three, so the raw
    // pointers below point at freed objects until start() sets them again.
    std::unique_ptr<QWidget> editor;
    PresetInterface *store = nullptr;
    PresetHistory *history = nullptr;
    AllSettingsWindow *window = nullptr;

    // Tears down any earlier window before building a new one. The preset is stored before the
    // history and the window exist, so neither of them is there to see that store.
    void start(const QVariantMap &preset = FactoryPreset::values())
    {
        editor.reset();
        editor = std::make_unique<QWidget>();
        store = new PresetInterface(editor.get());
        store->storePreset(preset);
        history = new PresetHistory(store, editor.get());
        window = new AllSettingsWindow(
            store, [this](const std::function<void()> &change) { history->recordAsOneStep(change); }, editor.get());
        // A failing QVERIFY inside this helper returns only from the helper; the calling test goes
        // on.
        window->open();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // The editor of a key, its page and section made and shown.
    QWidget *editorOf(const Parameter &parameter)
    {
        // Key settings live on a page per key, chosen by index; every other block is shown whole.
        // Showing first is what makes the page, since editorOf() on the window gives null for a
        // page not yet made.
        if (parameter.block == Block::Keys)
            window->showKey(keyOf(parameter));
        else
            window->showBlock(parameter.block);
        return window->editorOf(parameter.key);
    }

    // An absent key gives an invalid QVariant, which no expected value compares equal to.
    QVariant stored(const QString &key) const { return store->preset().value(key); }

    // rowOf() is dereferenced unchecked, so the key must already have a row.
    QString detail(const QString &key) const { return window->rowOf(key)->detailText(); }

private slots:
    // The table of keys shares one window across its rows.
    void cleanup()
    {
        // For the data-driven test the window is kept between rows. Nulling `window` after every
        // other test is what makes that test's first row call start().
        if (QLatin1String(QTest::currentTestFunction()) == QLatin1String("everyTransmittedKeyHasAnEditorOfItsDomain"))
            return;
        editor.reset();
        window = nullptr;
    }

    // Only the first block is made with the window; the others when first shown, a key's
    // settings when the key is first selected.
    void pagesAreMadeWhenFirstShown()
    {
        start();
        // The first block exists as soon as the window opens; the second only once shown.
        QVERIFY(window->editorOf("Globals_Gain"));
        QVERIFY(!window->editorOf("Keyboard_Velocity_Gain"));
        QVERIFY(!window->keysPage());
        window->showBlock(Block::KeyboardStreams);
        QVERIFY(window->editorOf("Keyboard_Velocity_Gain"));
        window->showBlock(Block::Keys);
        // Showing the Keys block makes key 0's settings only.
        QVERIFY(window->editorOf("Controller_Key_0_Note_Number"));
        QVERIFY(!window->editorOf("Controller_Key_7_Note_Number"));
        // Clicking the centre of key 7's drawn rectangle both makes key 7's settings and hides key
        // 0's.
        QTest::mouseClick(window->keysPage()->picture(), Qt::LeftButton, {},
                          window->keysPage()->picture()->keyRect(7).center());
        QVERIFY(window->editorOf("Controller_Key_7_Note_Number"));
        QVERIFY(window->editorOf("Controller_Key_7_Note_Number")->isVisible());
        QVERIFY(!window->editorOf("Controller_Key_0_Note_Number")->isVisible());
    }

    // Every transmitted key once, with an editor whose range or labels are the key's domain,
    // named for a screen reader by its section and name; its smallest and largest values, set
    // through the editor, are stored as such and come back from the preset message.
    void everyTransmittedKeyHasAnEditorOfItsDomain_data()
    {
        QTest::addColumn<QString>("key");
        // One row per transmitted parameter, named by its key, so a failure names the key.
        for (const Parameter &parameter : schema().parameters()) {
            if (parameter.transmitted)
                QTest::newRow(qPrintable(parameter.key)) << parameter.key;
        }
    }

    void everyTransmittedKeyHasAnEditorOfItsDomain()
    {
        QFETCH(QString, key);
        // Only the first row builds the window; later rows reuse it and the pages the earlier rows
        // made.
        if (!window)
            start();
        // The key comes from the schema's own list, so the lookup cannot miss.
        const Parameter &parameter = *schema().find(key);
        QWidget *field = editorOf(parameter);
        QVERIFY(field);
        QVERIFY(field->isVisible());
        QVERIFY(field->isEnabled());
        QCOMPARE(field->accessibleName(), parameter.section + ", " + parameter.name);
        const ParameterDomain &domain = parameter.domain;
        QVariantList ends;
        // A number editor shows the domain moved by shownOffset. A channel stored 0 to 15 with an
        // offset of 1 shows 1 to 16, and setting 16 must store 15.
        if (auto *number = qobject_cast<NumberField *>(field)) {
            QCOMPARE(domain.kind(), ParameterDomain::Kind::Number);
            QCOMPARE(number->lowest(), domain.minimum() + parameter.shownOffset);
            QCOMPARE(number->highest(), domain.maximum() + parameter.shownOffset);
            for (int end : {number->lowest(), number->highest()}) {
                number->setValue(end);
                ends << end - parameter.shownOffset;
                QCOMPARE(stored(key), QVariant(end - parameter.shownOffset));
                // The stored value must survive a round trip through the encoded preset message
                // unchanged.
                QCOMPARE(readBack(store->preset()).value(key), stored(key));
            }
        } else {
            auto *labels = qobject_cast<QComboBox *>(field);
            QVERIFY(labels);
            QStringList items;
            for (int i = 0; i < labels->count(); ++i)
                items << labels->itemText(i);
            QCOMPARE(items, domain.labelTexts());
            // setCurrentIndex() alone does not emit activated(), which Qt sends only for a user's
            // choice, so the test emits it to drive the window's handler. The label text is
            // stored, not the index.
            for (int end : {0, labels->count() - 1}) {
                labels->setCurrentIndex(end);
                emit labels->activated(end);
                QCOMPARE(stored(key), QVariant(domain.labelTexts().at(end)));
                QCOMPARE(readBack(store->preset()).value(key), stored(key));
            }
        }
        // Puts the factory preset back so the next row's key starts from factory values on the
        // shared window.
        store->storePreset(FactoryPreset::values());
    }

    void untransmittedKeysAreShownReadOnlyAndMarked()
    {
        start();
        for (const Parameter &parameter : schema().parameters()) {
            if (parameter.transmitted)
                continue;
            QWidget *field = editorOf(parameter);
            QVERIFY2(field, qPrintable(parameter.key));
            QVERIFY(detail(parameter.key).contains("not sent to the controller"));
            // Preset_Name is the one untransmitted key expected to be editable.
            const bool editable = parameter.key == "Preset_Name";
            if (auto *line = qobject_cast<QLineEdit *>(field))
                QCOMPARE(line->isReadOnly(), !editable);
            else if (auto *number = qobject_cast<QAbstractSpinBox *>(field))
                QVERIFY(number->isReadOnly());
            else
                QVERIFY(!field->isEnabled());
        }
        // Checks that the one editable untransmitted field really reaches the store.
        WindowChecks::typeInto(window->editorOf("Preset_Name"), "Live set");
        QCOMPARE(stored("Preset_Name"), QVariant("Live set"));
    }

    void channelsAreShownFromOne()
    {
        start();
        auto *channel = qobject_cast<NumberField *>(window->editorOf("Keyboard_Global_USB_1_Channel"));
        // The factory stores channel 0, shown from one as 1.
        QCOMPARE(channel->value(), 1);
        WindowChecks::typeInto(channel, "16");
        QCOMPARE(stored("Keyboard_Global_USB_1_Channel"), QVariant(15));
        QCOMPARE(channel->value(), 16);
    }

    void typedValuesOutsideAreBroughtInAndSaid_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("said");
        // Each row gives the text typed, the value expected in the store and words expected in the
        // detail. The store is in stored units and the detail in shown ones: a channel typed as 17
        // stores 15 and says 16, and a velocity of -1 is said as "off".
        QTest::newRow("note above") << "Controller_Key_2_Note_Number" << "300" << QVariant(127)
                                    << "300 is above the range: set to 127";
        QTest::newRow("channel above") << "Controller_Key_2_Channel" << "17" << QVariant(15)
                                       << "17 is above the range: set to 16";
        QTest::newRow("channel below") << "Controller_Key_2_Channel" << "0" << QVariant(0)
                                       << "0 is below the range: set to 1";
        QTest::newRow("velocity below") << "Controller_Key_2_Note_Velocity" << "-5" << QVariant(-1)
                                        << "-5 is below the range: set to off";
        QTest::newRow("gain above") << "Keyboard_CC_00_Gain" << "70000" << QVariant(65535)
                                    << "70000 is above the range: set to 65535";
        // The typed number does not fit an int, yet must still come to the top of the range.
        QTest::newRow("beyond any int") << "Globals_On_Thresh" << "99999999999" << QVariant(255)
                                        << "99999999999 is above the range: set to 255";
    }

    void typedValuesOutsideAreBroughtInAndSaid()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(QString, said);
        start();
        QWidget *field = editorOf(*schema().find(key));
        WindowChecks::typeInto(field, typed);
        // `this->` is needed because the fetched local `stored` hides the member function of the
        // same name.
        QCOMPARE(this->stored(key), stored);
        QVERIFY2(detail(key).contains(said), qPrintable(detail(key)));
        // Whatever the window stores must lie in the key's domain as the schema judges it.
        QVERIFY(schema().contains(key, this->stored(key)));
    }

    // A value the controller does not take (a file edited by hand) is shown as stored, framed and
    // said; the next change brings it in.
    void valuesOutsideTheirDomainAreShownAsStoredAndMarked()
    {
        QVariantMap preset = FactoryPreset::values();
        // Four hand-made values: a number above its range, a label not in its list, text where a
        // number belongs, and a number above a maximum. That makes the "4" expected in the status.
        preset["Controller_Key_0_Tilt_Control_Number"] = 200.0;
        preset["Keyboard_Velocity_Curve"] = QString("sine");
        preset["Controller_Key_0_Channel"] = QString("two");
        preset["Keyboard_Velocity_Max"] = 300;
        start(preset);
        window->showKey(0);
        auto *tilt = qobject_cast<NumberField *>(window->editorOf("Controller_Key_0_Tilt_Control_Number"));
        // The editor shows 200 as stored rather than bringing it into range.
        QCOMPARE(tilt->value(), 200);
        QVERIFY(tilt->property("outOfDomain").toBool());
        QVERIFY(detail("Controller_Key_0_Tilt_Control_Number").contains("outside 0 to 127"));
        auto *channel = qobject_cast<NumberField *>(window->editorOf("Controller_Key_0_Channel"));
        QCOMPARE(channel->text(), QString("two"));
        QVERIFY(channel->property("outOfDomain").toBool());
        QVERIFY(window->ui->status->text().contains("4 hold a value outside"));
        // Showing an out-of-domain value writes nothing; the store still holds the double 200.0.
        QCOMPARE(stored("Controller_Key_0_Tilt_Control_Number"), QVariant(200.0));

        window->showBlock(Block::KeyboardStreams);
        auto *max = qobject_cast<NumberField *>(window->editorOf("Keyboard_Velocity_Max"));
        QCOMPARE(max->value(), 300);
        QVERIFY(max->property("outOfDomain").toBool());
        auto *curve = qobject_cast<QComboBox *>(window->editorOf("Keyboard_Velocity_Curve"));
        QCOMPARE(curve->currentText(), QString("sine"));
        QVERIFY(curve->property("outOfDomain").toBool());

        window->showKey(0);
        tilt->setFocus();
        // One step down from 200 goes to the domain's top, 127, not to 199, and clears the mark.
        QTest::keyClick(tilt, Qt::Key_Down);
        QCOMPARE(stored("Controller_Key_0_Tilt_Control_Number"), QVariant(127));
        QVERIFY(!tilt->property("outOfDomain").toBool());
    }

    void differencesFromTheFactoryAreMarked()
    {
        start();
        QVERIFY(!window->rowOf("Globals_Gain")->differsFromFactory());
        WindowChecks::typeInto(window->editorOf("Globals_Gain"), "120");
        SettingRow *row = window->rowOf("Globals_Gain");
        QVERIFY(row->differsFromFactory());
        // The detail names the factory value, 100, beside the typed 120.
        QVERIFY(row->detailText().contains("factory: 100"));
        QVERIFY(row->resetButton()->isEnabled());
        QVERIFY(window->ui->status->text().startsWith("1 of the settings"));
    }

    // A fill sets a field across the 25 keys by its rule, as one step of the history, apart from
    // the edit just before it.
    void aFillOfNoteNumbersIsOneUndoStep()
    {
        start();
        window->showKey(0);
        // A separate edit before the fill: channel shown 5, stored 4. It lets the undo checks tell
        // the two steps apart.
        WindowChecks::typeInto(window->editorOf("Controller_Key_0_Channel"), "5");
        KeysPage *keys = window->keysPage();
        keys->fillField()->setCurrentText("Note number");
        keys->fillFrom()->setValue(48);
        keys->fillStep()->setValue(2);
        QTest::mouseClick(keys->fillButton(), Qt::LeftButton);
        for (int key = 0; key < KeyboardPicture::keyCount; ++key)
            QCOMPARE(stored(QString("Controller_Key_%1_Note_Number").arg(key)), QVariant(48 + 2 * key));
        QCOMPARE(keys->picture()->noteName(24), QString("C7"));
        QCOMPARE(qobject_cast<QSpinBox *>(window->editorOf("Controller_Key_0_Note_Number"))->value(), 48);
        QVERIFY(window->ui->status->text().startsWith("Note number of keys 1 to 25: 48 to 96."));

        history->undo();
        // One undo takes back the whole fill. Key 24 returns to its factory 84, shown as C6, while
        // the channel edit stays.
        QCOMPARE(store->preset().value("Controller_Key_24_Note_Number"), QVariant(84));
        QCOMPARE(stored("Controller_Key_0_Channel"), QVariant(4));
        QCOMPARE(keys->picture()->noteName(24), QString("C6"));
        history->undo();
        // The second undo takes back the channel edit; two redos bring both steps back.
        QCOMPARE(stored("Controller_Key_0_Channel"), QVariant(0));
        history->redo();
        history->redo();
        QCOMPARE(stored("Controller_Key_24_Note_Number"), QVariant(96));
    }

    void aFillPastTheRangeStopsAtItsEnd()
    {
        start();
        window->showKey(0);
        KeysPage *keys = window->keysPage();
        // From 120 in steps of 1, key 7 reaches 127. Keys 8 to 24, seventeen of them, would pass
        // it and stop at 127.
        keys->fill("Note number", 120, 1);
        QCOMPARE(stored("Controller_Key_7_Note_Number"), QVariant(127));
        QCOMPARE(stored("Controller_Key_24_Note_Number"), QVariant(127));
        QVERIFY(window->ui->status->text().contains("17 keys went past the range"));
        // A step of 0 gives every key the same shown channel, 3, stored as 2.
        keys->fill("Channel", 3, 0);
        QCOMPARE(stored("Controller_Key_24_Channel"), QVariant(2));
    }

    // A section's reset takes its keys, and only them, back to the factory preset, as one step.
    void resetOfABlock()
    {
        start();
        window->showKey(4);
        // Key 4's factory note is 64 and its channel 0; these edits move both, and key 5's channel
        // goes to shown 9, stored 8.
        WindowChecks::typeInto(window->editorOf("Controller_Key_4_Note_Number"), "70");
        WindowChecks::typeInto(window->editorOf("Controller_Key_4_Channel"), "3");
        window->showKey(5);
        WindowChecks::typeInto(window->editorOf("Controller_Key_5_Channel"), "9");
        const QVariantMap edited = store->preset();

        window->showKey(4);
        QTest::mouseClick(window->keysPage()->section(4)->resetButton(), Qt::LeftButton);
        QCOMPARE(stored("Controller_Key_4_Note_Number"), QVariant(64));
        QCOMPARE(stored("Controller_Key_4_Channel"), QVariant(0));
        // Key 5 is in another section, so key 4's reset leaves it as edited.
        QCOMPARE(stored("Controller_Key_5_Channel"), QVariant(8));
        QVERIFY(!window->rowOf("Controller_Key_4_Note_Number")->differsFromFactory());
        history->undo();
        // The reset undoes as one step, back to the whole preset as it was before the reset.
        QCOMPARE(store->preset(), edited);
    }

    void resetOfOneValueAndOfEverything()
    {
        start();
        WindowChecks::typeInto(window->editorOf("Globals_Gain"), "120");
        WindowChecks::typeInto(window->editorOf("Globals_On_Thresh"), "30");
        WindowChecks::typeInto(window->editorOf("Preset_Name"), "Mine");
        QTest::mouseClick(window->rowOf("Globals_Gain")->resetButton(), Qt::LeftButton);
        QCOMPARE(stored("Globals_Gain"), QVariant(100));
        // A single value's reset leaves every other edit in place.
        QCOMPARE(stored("Globals_On_Thresh"), QVariant(30));
        history->undo();
        QCOMPARE(stored("Globals_Gain"), QVariant(120));

        QVariantMap withUntransmitted = store->preset();
        // Written straight into the store, not through the window, to set an untransmitted key
        // away from its factory value.
        withUntransmitted["Keyboard_CC_03_Gain"] = 7;
        store->storePreset(withUntransmitted);
        QTest::mouseClick(window->ui->resetAll, Qt::LeftButton);
        // Preset_Name, although untransmitted, is editable, so reset-all takes it back from "Mine"
        // to its factory value.
        QVariantMap expected = FactoryPreset::values();
        // What the window cannot change it does not reset either.
        expected["Keyboard_CC_03_Gain"] = 7;
        QCOMPARE(store->preset(), expected);
        history->undo();
        // One undo brings back the whole preset as it stood before reset-all.
        QCOMPARE(store->preset(), withUntransmitted);
    }

    void findFiltersByName()
    {
        start();
        QTest::keyClicks(window->ui->find, "velocity");
        // The velocity stream's six, the global switch, the 25 keys' and the bend pad's.
        QCOMPARE(window->ui->status->text().left(18), QString("33 settings found."));
        QVERIFY(window->editorOf("Controller_Key_0_Note_Velocity"));
        QVERIFY(window->editorOf("Controller_Key_0_Note_Velocity")->isVisible());
        QVERIFY(window->editorOf("Keyboard_Global_Velocity_Active")->isVisible());

        window->ui->find->clear();
        QTest::keyClicks(window->ui->find, "key 7 tilt");
        QCOMPARE(window->ui->status->text().left(17), QString("2 settings found."));
        // "key 7" matches the section "Key 7", which holds the keys named with 6, counted from
        // zero.
        for (const char *key : {"Controller_Key_6_Tilt_Control_Number", "Controller_Key_6_Tilt_Return_Value"})
            QVERIFY(window->editorOf(key)->isVisible());
        // Key 16's settings were never shown, so its editor was never made.
        QVERIFY(!window->editorOf("Controller_Key_16_Tilt_Return_Value"));
        // Editing still reaches the store while a search filters the page.
        WindowChecks::typeInto(window->editorOf("Controller_Key_6_Tilt_Return_Value"), "10");
        QCOMPARE(stored("Controller_Key_6_Tilt_Return_Value"), QVariant(10));

        window->ui->find->clear();
        QTest::keyClicks(window->ui->find, "no such setting");
        QVERIFY(window->ui->status->text().startsWith("0 settings found."));
        window->ui->find->clear();
        // Clearing the search shows the first block's fields again.
        QVERIFY(window->editorOf("Globals_Gain")->isVisible());
    }

    // Tab goes from the search to the blocks and through the page's fields, each named.
    void tabWalksTheGroupsAndFields()
    {
        start();
        window->ui->find->setFocus();
        QTest::keyClick(window, Qt::Key_Tab);
        // Tab leaves the search for the list of blocks.
        QCOMPARE(QApplication::focusWidget(), window->ui->blocks);
        QTest::keyClick(window->ui->blocks, Qt::Key_Down);
        // The list's rows follow the Block enum's order, so one step down selects KeyboardStreams.
        QCOMPARE(window->ui->blocks->currentRow(), int(Block::KeyboardStreams));
        QTest::keyClick(window->ui->blocks, Qt::Key_Tab);
        // The section's reset is disabled while it holds the factory values: the first field.
        QWidget *first = QApplication::focusWidget();
        // An editor's object name is its preset key.
        QCOMPARE(first->objectName(), QString("Keyboard_Velocity_Curve"));
        QCOMPARE(first->accessibleName(), QString("Velocity, Curve"));
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QString("Velocity, Gain"));
    }

    void theKeyboardPictureSelectsAKey()
    {
        start();
        window->showBlock(Block::Keys);
        KeyboardPicture *picture = window->keysPage()->picture();
        // With factory notes, key 0 plays C4, so note 60 is C4 and 61 is C#4.
        QCOMPARE(picture->noteName(0), QString("C4"));
        QTest::mouseClick(picture, Qt::LeftButton, {}, picture->keyRect(1).center());
        QCOMPARE(picture->selectedKey(), 1);
        QVERIFY(window->editorOf("Controller_Key_1_Channel")->isVisible());
        picture->setFocus();
        QTest::keyClick(picture, Qt::Key_Right);
        QVERIFY(window->editorOf("Controller_Key_2_Channel")->isVisible());
        // The description counts keys from one, so the index 2 reached with Right is said as key
        // 3.
        QVERIFY(picture->accessibleDescription().startsWith("Key 3 selected, playing D4."));
        WindowChecks::typeInto(window->editorOf("Controller_Key_2_Note_Number"), "61");
        // A typed note changes both the picture's name for that key and the start of the row's
        // detail.
        QCOMPARE(picture->noteName(2), QString("C#4"));
        QVERIFY(window->rowOf("Controller_Key_2_Note_Number")->detailText().startsWith("C#4"));
    }

    // Changes made elsewhere (the panel, undo, an opened file) show at once; made while the
    // window is closed, when it opens again.
    void changesElsewhereShow()
    {
        start();
        auto *gain = qobject_cast<QSpinBox *>(window->editorOf("Globals_Gain"));
        // A change made straight in the store shows in the open window at once.
        store->slotStoreJson("Globals_Gain", 90);
        QCOMPARE(gain->value(), 90);
        window->close();
        store->slotStoreJson("Globals_Gain", 80);
        window->open();
        // The same editor object is still in use after close() and open(), and it picks up the
        // change made while closed.
        QCOMPARE(gain->value(), 80);
    }

    void editsGoThroughTheStore()
    {
        start();
        QSignalSpy edited(window, &AllSettingsWindow::presetEdited);
        QSignalSpy sent(store, &PresetInterface::signalSendEncodedJson);
        WindowChecks::typeInto(window->editorOf("Globals_Gain"), "121");
        // The edit starts the store's send delay instead of sending at once.
        QVERIFY(store->sendDelayRunning());
        QCOMPARE(edited.count(), 1);
        // The encoded preset goes out only after the delay; the wait allows up to five seconds.
        QVERIFY(sent.wait(5000));
        QCOMPARE(sent.count(), 1);
        // The single send carries the preset map with the new gain.
        QCOMPARE(sent.at(0).at(0).toMap().value("Globals_Gain"), QVariant(121));
    }
};

QTEST_MAIN(TestAllSettingsWindow)
#include "tst_allsettingswindow.moc"
