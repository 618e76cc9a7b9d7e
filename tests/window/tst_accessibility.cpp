// What a screen reader finds in the window, asked through Qt's accessibility interfaces as an
// assistive technology would: a name for every control, the connection in words, and dialogs
// that say what they are and what they show.

#include "device/SysexManager.h"
#include "dialogs/DialogHosts.h"
#include "dialogs/NoticeDialog.h"
#include "simulatedController.h"
#include "editorFixture.h"
#include "ui_MainWindow.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QAccessible>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWaitMs = 10000;

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

}

class TestAccessibility : public QObject, EditorFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsAreNamedAsTheirCaptionsRead_data();
    void controlsAreNamedAsTheirCaptionsRead();
    void settingsFieldsAreLabelled_data();
    void settingsFieldsAreLabelled();
    void everyControlHasANameAndPlainWords();
    void indicatorSaysTheConnection();
    void dialogsSayWhatTheyAreAndShow_data();
    void dialogsSayWhatTheyAreAndShow();
};

void TestAccessibility::init()
{
    makeHome(true);
    startEditor(Show::Hidden);
}

void TestAccessibility::cleanup()
{
    tearDown();
}

void TestAccessibility::controlsAreNamedAsTheirCaptionsRead_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("midi_channel") << "midi_channel" << "MIDI channel"
                                  << "The attached N-Plank will output MIDI on this channel. Range: 1 to 16";
    QTest::newRow("pressure_cc") << "pressure_cc" << "Pressure CC" << "";
    QTest::newRow("tilt_cc") << "tilt_cc" << "Tilt CC" << "";
    QTest::newRow("bend_range") << "bend_range" << "Bend range" << "";
    QTest::newRow("bend_range_tilt")
        << "bend_range_tilt" << "Tilt bend range"
        << "Sets the bend range of the attached N-Plank's tilt information. This is only applied when the Tilt CC "
           "parameter is set to \"Bend\". Range: 1 to 12 semitones";
    QTest::newRow("velocity_sensitivity") << "velocity_sensitivity" << "Velocity sensitivity" << "";
    QTest::newRow("pressure_sensitivity") << "pressure_sensitivity" << "Pressure sensitivity" << "";
    QTest::newRow("tilt_sensitivity")
        << "tilt_sensitivity" << "Tilt sensitivity"
        << "Adjusts the attached N-Plank's sensitivity to tilt. Moving the slider to the right will make it more "
           "sensitive. Moving the slider to the left will make it less sensitive. This can be reset to the default "
           "value by selecting \"Revert Sensitivities to Default\" in the Edit menu.";
    QTest::newRow("pressure_disabled_return") << "pressure_disabled_return" << "Pressure disabled return value" << "";
    QTest::newRow("tilt_disabled_return") << "tilt_disabled_return" << "Tilt disabled return value" << "";
    QTest::newRow("on_thresh") << "on_thresh" << "On threshold" << "";
}

// Where a description is given, it is the tool tip in plain words.
void TestAccessibility::controlsAreNamedAsTheirCaptionsRead()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QAccessibleInterface *interface = accessible(window->findChild<QWidget *>(control));
    QVERIFY(interface);

    QCOMPARE(interface->text(QAccessible::Name), name);
    if (!description.isEmpty())
        QCOMPARE(interface->text(QAccessible::Description), description);
}

void TestAccessibility::settingsFieldsAreLabelled_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::newRow("velocity_curve") << "velocity_curve" << "VELOCITY CURVE";
    QTest::newRow("pressure_disabled_return") << "pressure_disabled_return" << "PRESSURE DISABLED RETURN VALUE";
    QTest::newRow("tilt_disabled_return") << "tilt_disabled_return" << "TILT DISABLED RETURN VALUE";
    QTest::newRow("on_thresh") << "on_thresh" << "ON THRESHOLD";
}

// The settings dialog's captions are text: each is the label of its field, which is how a screen
// reader on Linux names a combo box (whose own name there is its current item).
void TestAccessibility::settingsFieldsAreLabelled()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    QStringList labels;
    QWidget *settingsField = window->settingsDialog()->host()->findChild<QWidget *>(field);
    for (const auto &relation : accessible(settingsField)->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name);
    QCOMPARE(labels, QStringList{label});
}

// Every widget of the window that the keyboard can reach is named, and no description reads out
// markup, the firmware dialogs' as well, which are laid out later than the rest. A notice shows
// one button here; the others are hidden.
void TestAccessibility::everyControlHasANameAndPlainWords()
{
    WindowChecks::layOutFirmwareDialogs(window.get());
    window->notices()->show({"Headline", "Message", {"OK"}, -1, -1, {}});
    QStringList unnamed;
    QStringList marked;
    QStringList checked;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // A spin box's line edit hands its focus to the spin box, which speaks for it.
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() || widget->isHidden() ||
            widget->window() != window.get())
            continue;
        checked << widget->objectName();
        QAccessibleInterface *interface = accessible(widget);
        if (interface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << widget->objectName();
        if (interface->text(QAccessible::Description).contains('<'))
            marked << widget->objectName();
    }
    for (const char *control : {"midi_channel", "pressure_cc", "tilt_cc", "bend_range", "bend_range_tilt",
                                "velocity_sensitivity", "pressure_sensitivity", "tilt_sensitivity", "velocity_curve",
                                "pressure_disabled_return", "tilt_disabled_return", "on_thresh", "close", "update",
                                "cancel", "ok", "first"})
        QVERIFY2(checked.contains(control), control);
    QCOMPARE(unnamed, QStringList());
    QCOMPARE(marked, QStringList());
}

// The indicator is an image: its name says what it shows and follows the controller as it comes
// and goes; its description is its tool tip's report, as it stands.
void TestAccessibility::indicatorSaysTheConnection()
{
    QWidget *indicator = window->form()->label;
    QAccessibleInterface *interface = accessible(indicator);
    QCOMPARE(interface->text(QAccessible::Name), QString("Not connected"));
    const QString notConnected = interface->text(QAccessible::Description);
    QCOMPARE(notConnected, indicator->toolTip());
    QVERIFY(!notConnected.isEmpty() && !notConnected.contains('<'));

    SimulatedController::Options options;
    options.layout = SimulatedController::Layout::UsbCable;
    options.version = {1, 0, 0};
    auto controller = std::make_unique<SimulatedController>(options);
    controller->plugIn();
    QTRY_COMPARE_WITH_TIMEOUT(interface->text(QAccessible::Name), QString("Connected"), kWaitMs);
    QCOMPARE(interface->text(QAccessible::Description), indicator->toolTip());
    QVERIFY(interface->text(QAccessible::Description) != notConnected);
    controller->unplug();
    QTRY_COMPARE_WITH_TIMEOUT(interface->text(QAccessible::Name), QString("Not connected"), kWaitMs);
}

void TestAccessibility::dialogsSayWhatTheyAreAndShow_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // Read top to bottom, a line from the left, as they stand: the version found, rich text as words.
    QTest::newRow("about") << "about" << "About N-Plank Editor"
                           << "About N-Plank Editor Expected Firmware: 1.0.0 Found Firmware: 0.9.5 Editor Version: 1.0";
    QTest::newRow("out of date")
        << "fwood" << "Firmware update"
        << "Your firmware is out of date. Expected: 1.0.0 Found: 0.9.5 NOTE: Updating firmware will restore factory "
           "defaults.";
    // Their texts follow the update's stages; that they are read at all is checked below.
    QTest::newRow("progress") << "progress" << "Updating firmware" << "";
    QTest::newRow("complete") << "complete" << "Firmware update complete" << "";
    QTest::newRow("settings") << "settings" << "Settings"
                              << "VELOCITY CURVE PRESSURE DISABLED RETURN VALUE TILT DISABLED RETURN VALUE ON THRESHOLD";
    QTest::newRow("notice") << "notice" << "Preset file not saved"
                            << "Preset file not saved The folder /tmp/a <b> is read-only.";
}

void TestAccessibility::dialogsSayWhatTheyAreAndShow()
{
    QFETCH(QString, dialog);
    QFETCH(QString, name);
    QFETCH(QString, description);
    emit window->sysexManager()->signalFWVersionNum("0.9.5");
    FirmwareDialogs *firmware = window->firmwareDialogs();
    DialogHosts *dialogs = window->dialogs();
    const auto opened = [dialogs](QWidget *host) {
        dialogs->open(host);
        return host;
    };
    const QMap<QString, std::function<QWidget *()>> open{
        {"about", [&] { return opened(firmware->aboutHost()); }},
        {"fwood",
         [&] {
             emit window->sysexManager()->signalOpenFwDialog();
             return firmware->fwoodHost();
         }},
        {"progress", [&] { return opened(firmware->fwProgressHost()); }},
        {"complete", [&] { return opened(firmware->fwUpdateCompleteHost()); }},
        {"settings", [&] { return opened(window->settingsDialog()->host()); }},
        // A message that looks like markup is read as the plain text it is shown as.
        {"notice",
         [&] {
             window->notices()->show({"Preset file not saved", "The folder /tmp/a <b> is read-only.", {"OK"}, -1, -1, {}});
             return window->notices()->host();
         }},
    };

    QAccessibleInterface *interface = accessible(open.value(dialog)());

    QCOMPARE(interface->role(), QAccessible::Dialog);
    QCOMPARE(interface->text(QAccessible::Name), name);
    if (!description.isEmpty())
        QCOMPARE(interface->text(QAccessible::Description), description);
    QVERIFY(!interface->text(QAccessible::Description).isEmpty());
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
