/*
 * Checks how the window's panel controls are bound to the preset store: what an edit stores, what
 * a recall shows, and when a send is scheduled. Each test starts a hidden editor over a new home.
 * It drives controls through their setters or through clicks and keystrokes, and records
 * PanelBinding::signalStoreValue with a QSignalSpy to see which keys each change stores and in
 * what order. Recalls go straight to the panel through slotRecallJson. The store's delayed send is
 * stepped by calling slotSendTimeout directly rather than waiting for its timer. Stored pairs are
 * compared as "key = value (type)" lines, so an int and a double holding the same number still
 * differ.
 */
#include "device/SysexManager.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetInterface.h"
#include "preset/SysExEncode.h"
#include "editorFixture.h"
#include "ui_MainWindow.h"
#include "ui_settingsDialogForm.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QAction>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenuBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

// (key, value) pairs in the order the window hands them to the store.
using Stores = QList<QPair<QString, QVariant>>;
// Registers Stores with the meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Stores)

namespace {

// A preset that puts every control somewhere none of the cases below expects it (except the
// curve, which a text naming no item leaves at "Sine"), so that a control the window left alone
// shows up as a difference.
QVariantMap baselinePreset()
{
    return {
        {"Keyboard_Global_USB_1_Channel", 3},
        {"Keyboard_CC_00_Control_Number", 11},
        {"Keyboard_CC_01_Control_Number", 12},
        {"Keyboard_Pitch_Bend_Min", 32},
        {"Keyboard_Global_Key_Selection_Criteria", 32},
        {"Keyboard_CC_00_Gain", 120},
        {"Globals_Tilt_Sensitivity", 20},
        {"Keyboard_Velocity_Gain", 130},
        {"Keyboard_Velocity_Curve", QString("Sine")},
        {"Keyboard_Global_Program_Change_A", 5},
        {"Keyboard_Global_Program_Change_B", 6},
        {"Globals_On_Thresh", 30},
    };
}

// The type name is part of the text, so storing 15 as a double fails against an expected int 15,
// e.g. "Globals_On_Thresh = 77 (int)".
QString described(const QString &key, const QVariant &value)
{
    return QString("%1 = %2 (%3)").arg(key, value.toString(), value.typeName());
}

// Formats the expected pairs exactly as the spy's records are formatted, so QCOMPARE of the two
// lists shows the first store that differs, in order.
QStringList described(const Stores &stores)
{
    QStringList lines;
    for (const auto &store : stores)
        lines << described(store.first, store.second);
    return lines;
}

// Each spy record holds the signal's arguments: the key at index 0 and the value at index 1. That
// value is a QVariant argument wrapped inside the record's QVariant, and qvariant_cast unwraps it
// to the value the window passed.
QStringList described(const QSignalSpy &spy)
{
    QStringList lines;
    for (const QList<QVariant> &arguments : spy)
        lines << described(arguments.at(0).toString(), qvariant_cast<QVariant>(arguments.at(1)));
    return lines;
}

// What the control shows: the item text of the combo box, the value of the others.
QVariant shown(QWidget *control)
{
    // A combo box is read by its text, so the curve rows can name items. A spin box is read as its
    // value, and anything else is read as a slider.
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (auto *spinBox = qobject_cast<QSpinBox *>(control))
        return spinBox->value();
    return qobject_cast<QAbstractSlider *>(control)->value();
}

// Changes a control the way its own editing does: through its setter, which emits its signal.
void change(QWidget *control, const QVariant &value)
{
    // Setters are used rather than simulated input, so whatever is stored comes only from the
    // control's own change signal, as it would after a user's edit.
    if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setCurrentText(value.toString());
    else if (auto *spinBox = qobject_cast<QSpinBox *>(control))
        spinBox->setValue(value.toInt());
    else
        qobject_cast<QAbstractSlider *>(control)->setValue(value.toInt());
}

}

// Takes the window, the home and the start-up and tear-down helpers from EditorFixture. Each
// private slot is a QtTest case or the data table of the case with the same name.
class TestEditorBinding : public QObject, EditorFixture
{
    Q_OBJECT

private slots:
    // Runs before every data row, so each row gets its own home and window and no stores or timers
    // carry over from the row before.
    void init();
    void cleanup();

    void changeStoresItsKeys_data();
    void changeStoresItsKeys();
    void changeKeepsARunningSendGoing();
    void recallShowsWithoutStoring_data();
    void recallShowsWithoutStoring();
    void typedNumberStoresEachKeystroke();
    void clickEndsEditingOnlyOnThePanel_data();
    void clickEndsEditingOnlyOnThePanel();
    void revertStoresWhatChanges_data();
    void revertStoresWhatChanges();
    void updateSendsAtOnceAndLeavesTheDelayedSend();

private:
    // findChild searches all of the window's descendants by object name, settings dialog fields
    // included. It returns null when no name matches, which the callers check with QVERIFY.
    QWidget *control(const QString &name) const;
};

void TestEditorBinding::init()
{
    makeHome(false);
    startEditor(Show::Hidden);
}

void TestEditorBinding::cleanup()
{
    tearDown();
}

QWidget *TestEditorBinding::control(const QString &name) const
{
    return window->findChild<QWidget *>(name);
}

void TestEditorBinding::changeStoresItsKeys_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Stores>("stores");
    // The spin box shows channels 1 to 16 while the store holds 0 to 15, so showing 16 stores 15.
    QTest::newRow("channel 16 is 15") << "midi_channel" << QVariant(16) << Stores{{"Keyboard_Global_USB_1_Channel", 15}};
    QTest::newRow("pressure as channel pressure") << "pressure_cc" << QVariant(-1) << Stores{{"Keyboard_CC_00_Control_Number", -1}};
    QTest::newRow("tilt controller") << "tilt_cc" << QVariant(127) << Stores{{"Keyboard_CC_01_Control_Number", 127}};
    // A control that stores two keys must store them in the order listed, because the described
    // lists are compared line by line.
    QTest::newRow("bend 5: minimum first")
        << "bend_range" << QVariant(5)
        << Stores{{"Keyboard_Global_Key_Selection_Criteria", 37}, {"Keyboard_Global_USB_2_Channel", 90}};
    QTest::newRow("tilt bend 12: full range")
        << "bend_range_tilt" << QVariant(12) << Stores{{"Keyboard_Pitch_Bend_Min", 0}, {"Keyboard_Pitch_Bend_Max", 127}};
    QTest::newRow("pressure sensitivity") << "pressure_sensitivity" << QVariant(254) << Stores{{"Keyboard_CC_00_Gain", 254}};
    QTest::newRow("tilt sensitivity") << "tilt_sensitivity" << QVariant(70) << Stores{{"Globals_Tilt_Sensitivity", 70}};
    QTest::newRow("velocity sensitivity") << "velocity_sensitivity" << QVariant(60) << Stores{{"Keyboard_Velocity_Gain", 60}};
    QTest::newRow("curve as its text")
        << "velocity_curve" << QVariant("Invert") << Stores{{"Keyboard_Velocity_Curve", QString("Invert")}};
    QTest::newRow("pressure return off")
        << "pressure_disabled_return" << QVariant(-1) << Stores{{"Keyboard_Global_Program_Change_A", -1}};
    QTest::newRow("tilt return") << "tilt_disabled_return" << QVariant(127) << Stores{{"Keyboard_Global_Program_Change_B", 127}};
    QTest::newRow("on threshold") << "on_thresh" << QVariant(1) << Stores{{"Globals_On_Thresh", 1}};
}

// Each change stores its keys as int (the curve as text), restarts the quiet period before the
// preset goes to the controller, and leaves the values in the store's preset.
void TestEditorBinding::changeStoresItsKeys()
{
    QFETCH(QString, control);
    QFETCH(QVariant, value);
    QFETCH(Stores, stores);
    // Shown a second time since start-up, so a control connected twice would store twice.
    window->panel()->slotRecallJson(baselinePreset());
    QWidget *widget = this->control(control);
    QVERIFY(widget);
    // Guards the row itself: a setter given the value it already shows emits nothing, and the test
    // would then check an empty spy.
    QVERIFY(shown(widget) != value);
    PresetInterface *store = window->presetInterface();
    QVERIFY(!store->sendDelayRunning());
    // A nonzero count makes the reset to 0 visible. Without it, a change that left the counter
    // alone could pass.
    store->sendCounter = 250;
    QSignalSpy stored(window->panel(), &PanelBinding::signalStoreValue);

    change(widget, value);

    QCOMPARE(described(stored), described(stores));
    QVERIFY(store->sendDelayRunning());
    // The timer ticks every millisecond; the quiet period is counted in ticks through sendCounter
    // rather than set as one long interval.
    QCOMPARE(store->sendTimer->interval(), 1);
    QCOMPARE(store->sendCounter, 0);
    // The preset is read back from jsonMap and compared through described, so each value must keep
    // the type that was stored.
    const QVariantMap preset = store->jsonMap.value("Preset").toMap();
    for (const auto &pair : stores)
        QCOMPARE(described(pair.first, preset.value(pair.first)), described(pair.first, pair.second));
}

// An edit while a send is pending does not start another timer; it only starts the count again.
void TestEditorBinding::changeKeepsARunningSendGoing()
{
    PresetInterface *store = window->presetInterface();
    // The first change starts the delayed send.
    change(control("midi_channel"), 5);
    QVERIFY(store->sendDelayRunning());
    // Setting the counter to 400 stands for time passed; the second change must set it back to 0
    // while the same send stays running.
    store->sendCounter = 400;

    change(control("tilt_sensitivity"), 33);

    QVERIFY(store->sendDelayRunning());
    QCOMPARE(store->sendCounter, 0);
}

void TestEditorBinding::recallShowsWithoutStoring_data()
{
    QTest::addColumn<QVariantMap>("preset");
    QTest::addColumn<QVariantMap>("expected");

    // A recall maps the stored 0 to 15 onto the shown 1 to 16, the reverse of the change rows.
    QTest::newRow("channel 0 is 1")
        << QVariantMap{{"Keyboard_Global_USB_1_Channel", 0}} << QVariantMap{{"midi_channel", 1}};
    QTest::newRow("channel 15 is 16")
        << QVariantMap{{"Keyboard_Global_USB_1_Channel", 15}} << QVariantMap{{"midi_channel", 16}};
    QTest::newRow("tilt bend minimum 0 is 12")
        << QVariantMap{{"Keyboard_Pitch_Bend_Min", 0}} << QVariantMap{{"bend_range_tilt", 12}};
    QTest::newRow("tilt bend minimum 64: index 0, clamped to 1")
        << QVariantMap{{"Keyboard_Pitch_Bend_Min", 64}} << QVariantMap{{"bend_range_tilt", 1}};
    QTest::newRow("tilt bend minimum 50: not in the table, clamped to 1")
        << QVariantMap{{"Keyboard_Pitch_Bend_Min", 50}} << QVariantMap{{"bend_range_tilt", 1}};
    // Only the minimum key sets the bend control; the second key's 127 is ignored here, while 37
    // reads back as 5, matching the store row for bend 5.
    QTest::newRow("bend read from its minimum only")
        << QVariantMap{{"Keyboard_Global_Key_Selection_Criteria", 37}, {"Keyboard_Global_USB_2_Channel", 127}}
        << QVariantMap{{"bend_range", 5}};
    QTest::newRow("factory text Latest reads as 0: bend 12")
        << QVariantMap{{"Keyboard_Global_Key_Selection_Criteria", QString("Latest")}} << QVariantMap{{"bend_range", 12}};
    QTest::newRow("out of range: clamped")
        << QVariantMap{{"Keyboard_Global_USB_1_Channel", 40}, {"Keyboard_CC_00_Gain", 999}, {"Globals_On_Thresh", 0}}
        << QVariantMap{{"midi_channel", 16}, {"pressure_sensitivity", 254}, {"on_thresh", 1}};
    QTest::newRow("curve selected by its text")
        << QVariantMap{{"Keyboard_Velocity_Curve", QString("Cosine")}} << QVariantMap{{"velocity_curve", QString("Cosine")}};
    QTest::newRow("curve naming no item: selection kept")
        << QVariantMap{{"Keyboard_Velocity_Curve", QString("Parabolic")}} << QVariantMap{{"velocity_curve", QString("Sine")}};

    // QJsonDocument gives every number as a double, so this row checks that a recall reads
    // doubles. For example, channel 9 is shown as 10, and minimum 22 is shown as bend 8.
    const QByteArray json = R"({"Keyboard_Global_USB_1_Channel": 9, "Keyboard_CC_00_Control_Number": -1,
        "Keyboard_CC_01_Control_Number": 74, "Keyboard_Pitch_Bend_Min": 22,
        "Keyboard_Global_Key_Selection_Criteria": 6, "Keyboard_CC_00_Gain": 200,
        "Globals_Tilt_Sensitivity": 70, "Keyboard_Velocity_Gain": 61, "Keyboard_Velocity_Curve": "Exponential",
        "Keyboard_Global_Program_Change_A": -1, "Keyboard_Global_Program_Change_B": 100, "Globals_On_Thresh": 127})";
    const QVariantMap fromFile = QJsonDocument::fromJson(json).toVariant().toMap();
    QTest::newRow("numbers as the file gives them: doubles")
        << fromFile
        << QVariantMap{{"midi_channel", 10}, {"pressure_cc", -1}, {"tilt_cc", 74}, {"bend_range_tilt", 8},
                       {"bend_range", 11}, {"pressure_sensitivity", 200}, {"tilt_sensitivity", 70},
                       {"velocity_sensitivity", 61}, {"velocity_curve", QString("Exponential")},
                       {"pressure_disabled_return", -1}, {"tilt_disabled_return", 100}, {"on_thresh", 127}};

    // A missing key is read as 0 and then clamped to the control's range, so channel 0 becomes 1,
    // pressure sensitivity becomes 60 and the threshold becomes 1.
    QTest::newRow("empty preset: each control at 0, clamped")
        << QVariantMap()
        << QVariantMap{{"midi_channel", 1}, {"pressure_cc", 0}, {"tilt_cc", 0}, {"bend_range_tilt", 12},
                       {"bend_range", 12}, {"pressure_sensitivity", 60}, {"tilt_sensitivity", 0},
                       {"velocity_sensitivity", 60}, {"velocity_curve", QString("Sine")},
                       {"pressure_disabled_return", 0}, {"tilt_disabled_return", 0}, {"on_thresh", 1}};
}

void TestEditorBinding::recallShowsWithoutStoring()
{
    QFETCH(QVariantMap, preset);
    QFETCH(QVariantMap, expected);
    // The baseline recall comes first, so a control that this row's preset leaves alone shows its
    // baseline value and stands out.
    window->panel()->slotRecallJson(baselinePreset());
    QSignalSpy stored(window->panel(), &PanelBinding::signalStoreValue);
    // This copy of the store's map is compared after the recall to prove that showing a preset
    // writes nothing back into it.
    const QVariantMap held = window->presetInterface()->jsonMap;

    window->panel()->slotRecallJson(preset);

    QStringList showing;
    QStringList expecting;
    // Each line pairs the control's name with its value, so a mismatch names the control rather
    // than just a position.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        showing << it.key() + " shows " + shown(control(it.key())).toString();
        expecting << it.key() + " shows " + it.value().toString();
    }
    QCOMPARE(showing, expecting);
    QCOMPARE(stored.count(), 0);
    QVERIFY(!window->presetInterface()->sendDelayRunning());
    QCOMPARE(window->presetInterface()->jsonMap, held);

    // The controls are connected again, once each.
    change(control("on_thresh"), 77);
    QCOMPARE(described(stored), described(Stores{{"Globals_On_Thresh", 77}}));
}

// The field reports every keystroke; a burst of them ends in one send, carrying the last value.
void TestEditorBinding::typedNumberStoresEachKeystroke()
{
    window->panel()->slotRecallJson(baselinePreset());
    // The field can only take focus and keystrokes in a shown, active window.
    WindowChecks::showActive(window.get());
    auto *field = qobject_cast<QSpinBox *>(control("pressure_cc"));
    QTest::mouseClick(field->findChild<QLineEdit *>(), Qt::LeftButton);
    QVERIFY(field->hasFocus());
    // The click selects the whole text, which is 11 from the baseline. The first keystroke
    // replaces it, so typing "12" stores 1 and then 12.
    QCOMPARE(field->findChild<QLineEdit *>()->selectedText(), QString("11"));
    PresetInterface *store = window->presetInterface();
    QSignalSpy stored(window->panel(), &PanelBinding::signalStoreValue);
    QSignalSpy sent(store, &PresetInterface::signalSendEncodedJson);

    QTest::keyClicks(field, "12");

    QCOMPARE(described(stored),
             described(Stores{{"Keyboard_CC_00_Control_Number", 1}, {"Keyboard_CC_00_Control_Number", 12}}));
    // Calls the timeout quietTicks + 1 times, enough to run the quiet period out. Exactly one send
    // follows, carrying 12 and not 1.
    for (int tick = 0; tick <= PresetInterface::quietTicks; ++tick)
        store->slotSendTimeout();
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toMap().value("Keyboard_CC_00_Control_Number"), QVariant(12));
    QVERIFY(!store->sendDelayRunning());
}

void TestEditorBinding::clickEndsEditingOnlyOnThePanel_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("settingsOpen");
    QTest::addColumn<bool>("propagates");
    QTest::addColumn<bool>("ends");
    // A press that a caption or frame ignores travels on to its parents; kept on the widget
    // clicked, it shows whether that widget itself is watched.
    for (const char *watched : {"outer_frame", "inner_frame", "orx_logo", "title", "bend_range_label",
                                "midi_channel_label", "tilt_cc_label", "pressure_cc_label"})
        QTest::newRow(watched) << "pressure_cc" << watched << false << false << true;
    // The same caption ends editing only when its press may travel on to the inner panel.
    QTest::newRow("unwatched caption") << "midi_channel" << "bend_range_tilt_label" << false << false << false;
    QTest::newRow("unwatched caption, press reaching the inner panel")
        << "midi_channel" << "bend_range_tilt_label" << false << true << true;
    // The settings dialog lies outside the watched panel: clicks on it leave its fields alone.
    QTest::newRow("settings title") << "on_thresh" << "settings_title" << true << true << false;
    QTest::newRow("settings caption") << "on_thresh" << "velocity_curve_label" << true << true << false;
}

void TestEditorBinding::clickEndsEditingOnlyOnThePanel()
{
    QFETCH(QString, field);
    QFETCH(QString, target);
    QFETCH(bool, settingsOpen);
    QFETCH(bool, propagates);
    QFETCH(bool, ends);
    WindowChecks::showActive(window.get());
    // The overlay and the raised dialog put the settings dialog's fields and captions under the
    // mouse, as they are when the dialog is opened.
    if (settingsOpen) {
        window->dialogs()->overlay()->show();
        window->settingsDialog()->host()->show();
        window->settingsDialog()->host()->raise();
    }
    QWidget *editing = control(field);
    QWidget *clicked = control(target);
    QVERIFY(editing && clicked);
    // With propagation blocked, a press that the clicked widget ignores never reaches its parents.
    clicked->setAttribute(Qt::WA_NoMousePropagation, !propagates);
    editing->setFocus(Qt::MouseFocusReason);
    QVERIFY(editing->hasFocus());

    QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, clicked->rect().center());

    // The field keeps its focus exactly when the click did not end editing.
    QCOMPARE(editing->hasFocus(), !ends);
}

void TestEditorBinding::revertStoresWhatChanges_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QVariantMap>("preset");
    QTest::addColumn<Stores>("stores");

    // From the baseline, the factory revert stores only main-panel keys, in this order; the curve,
    // returns and threshold are left to the preferences revert.
    QTest::newRow("factory defaults: main panel only")
        << "revertPreset" << baselinePreset()
        << Stores{{"Keyboard_Global_USB_1_Channel", 0},
                  {"Keyboard_CC_00_Control_Number", 1},
                  {"Keyboard_CC_01_Control_Number", -1},
                  {"Keyboard_Global_Key_Selection_Criteria", 0},
                  {"Keyboard_Global_USB_2_Channel", 127},
                  {"Keyboard_Pitch_Bend_Min", 58},
                  {"Keyboard_Pitch_Bend_Max", 69},
                  {"Keyboard_Velocity_Gain", 100},
                  {"Keyboard_CC_00_Gain", 100},
                  {"Globals_Tilt_Sensitivity", 50}};
    // Three controls are set to their factory values beforehand, and the expected list drops their
    // keys, so the revert stores only the controls whose values change.
    QVariantMap partly = baselinePreset();
    partly.insert("Keyboard_Global_USB_1_Channel", 0);
    partly.insert("Keyboard_Pitch_Bend_Min", 58);
    partly.insert("Keyboard_CC_00_Gain", 100);
    QTest::newRow("factory defaults: controls already there store nothing")
        << "revertPreset" << partly
        << Stores{{"Keyboard_CC_00_Control_Number", 1},
                  {"Keyboard_CC_01_Control_Number", -1},
                  {"Keyboard_Global_Key_Selection_Criteria", 0},
                  {"Keyboard_Global_USB_2_Channel", 127},
                  {"Keyboard_Velocity_Gain", 100},
                  {"Globals_Tilt_Sensitivity", 50}};
    QTest::newRow("sensitivities")
        << "revertSensitivities" << baselinePreset()
        << Stores{{"Keyboard_Velocity_Gain", 100}, {"Keyboard_CC_00_Gain", 100}, {"Globals_Tilt_Sensitivity", 50}};
    QVariantMap sensitivitiesAtDefault = baselinePreset();
    sensitivitiesAtDefault.insert("Keyboard_Velocity_Gain", 100);
    sensitivitiesAtDefault.insert("Keyboard_CC_00_Gain", 100);
    sensitivitiesAtDefault.insert("Globals_Tilt_Sensitivity", 50);
    QTest::newRow("sensitivities already at 100, 100, 50") << "revertSensitivities" << sensitivitiesAtDefault << Stores();
    QTest::newRow("preferences")
        << "revertPreferences" << baselinePreset()
        << Stores{{"Keyboard_Velocity_Curve", QString("Linear")},
                  {"Keyboard_Global_Program_Change_A", -1},
                  {"Keyboard_Global_Program_Change_B", -1},
                  {"Globals_On_Thresh", 15}};
    QVariantMap preferencesAtDefault = baselinePreset();
    preferencesAtDefault.insert("Keyboard_Velocity_Curve", QString("Linear"));
    preferencesAtDefault.insert("Keyboard_Global_Program_Change_A", -1);
    preferencesAtDefault.insert("Keyboard_Global_Program_Change_B", -1);
    preferencesAtDefault.insert("Globals_On_Thresh", 15);
    QTest::newRow("preferences already at their values") << "revertPreferences" << preferencesAtDefault << Stores();
}

// Chosen from the Edit menu. A revert that changes nothing neither stores nor sends.
void TestEditorBinding::revertStoresWhatChanges()
{
    QFETCH(QString, action);
    QFETCH(QVariantMap, preset);
    QFETCH(Stores, stores);
    window->panel()->slotRecallJson(preset);
    QAction *item = nullptr;
    // Searches every menu's actions by object name; if two entries had the same name, the last one
    // found would be used.
    for (QAction *menu : window->menuBar()->actions()) {
        for (QAction *entry : menu->menu()->actions())
            item = entry->objectName() == action ? entry : item;
    }
    QVERIFY(item);
    QSignalSpy stored(window->panel(), &PanelBinding::signalStoreValue);

    item->trigger();

    QCOMPARE(described(stored), described(stores));
    // The delayed send starts only when at least one key was stored, so a revert that changes
    // nothing schedules nothing.
    QCOMPARE(window->presetInterface()->sendDelayRunning(), !stores.isEmpty());
}

// "Update N-Plank" encodes the stored preset at once; the send an edit started still follows.
void TestEditorBinding::updateSendsAtOnceAndLeavesTheDelayedSend()
{
    PresetInterface *store = window->presetInterface();
    // The store starts at factory values; the channel change then makes its preset differ, so the
    // sent bytes can be told apart from a factory encoding.
    store->jsonMap.insert("Preset", FactoryPreset::values());
    change(control("midi_channel"), 16);
    // The send started by the edit is part-way through its count; Update must leave both the timer
    // and this count as they are.
    store->sendCounter = 300;
    // The bytes are the encoder's until it builds its next message: copied while it emits.
    QList<QByteArray> messages;
    QObject receiver;
    // The lambda copies the bytes at once into a QByteArray, because the pointer stays valid only
    // until the encoder builds its next message.
    connect(window->sysexEncode(), &SysExEncode::signalEncodedPreset, &receiver,
            [&messages](unsigned char *data, int size) { messages << QByteArray(reinterpret_cast<char *>(data), size); });
    // Emitting the connected signal enables Update without any controller attached.
    emit window->sysexManager()->signalConnected(true);
    QVERIFY(window->menus()->updateAction()->isEnabled());

    window->menus()->updateAction()->trigger();

    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).size(), 561);
    SysExEncode reference;
    // A fresh encoder given the stored preset must produce the same bytes, and the factory
    // encoding must not, so the message carries the edit.
    reference.slotSysExEncodePreset(store->jsonMap.value("Preset").toMap());
    QCOMPARE(messages.at(0).toHex(' '), reference.sysexBuffer.toHex(' '));
    reference.slotSysExEncodePreset(FactoryPreset::values());
    QVERIFY(messages.at(0) != reference.sysexBuffer);

    QVERIFY(store->sendDelayRunning());
    QCOMPARE(store->sendCounter, 300);
    // Steps the delayed send until it fires. Nothing changed in between, so its message repeats
    // the first one byte for byte.
    while (store->sendDelayRunning() && store->sendCounter <= PresetInterface::quietTicks)
        store->slotSendTimeout();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(1), messages.at(0));
}

QTEST_MAIN(TestEditorBinding)
#include "tst_editorbinding.moc"
