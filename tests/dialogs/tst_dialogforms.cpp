/*
 * Tests the generated Designer forms on their own, each laid onto a bare QWidget host without the
 * dialog classes that use them in the editor. kForms maps a form's name to lay<Form>, which runs
 * setupUi on the host and hands back a closure that later runs the same form's retranslateUi. The
 * data-driven tests look forms up by those names. They check how setupUi names and sizes the host,
 * that retranslateUi puts back label, button and velocity curve texts changed at run time, the
 * ranges and "off" text of the settings spin boxes, and that only push buttons ever take Tab
 * focus.
 */
#include "ui_aboutDialogForm.h"
#include "ui_fwoodDialogForm.h"
#include "ui_fwProgressDialogForm.h"
#include "ui_fwUpdateCompleteDialogForm.h"
#include "ui_settingsDialogForm.h"

#include <QtTest>

#include <functional>

namespace {

// A form laid onto a host, with its retranslateUi at hand.
struct LaidForm
{
    // Captures the Ui struct by shared pointer, so the struct outlives lay(); the host it was laid
    // on must still exist when this is called.
    std::function<void()> retranslate;
};

template <class Form>
LaidForm lay(QWidget *host)
{
    // Heap-allocated because the Ui struct holds pointers to the widgets that retranslateUi
    // rewrites, and it must survive after lay() returns.
    auto form = std::make_shared<Form>();
    form->setupUi(host);
    return {[form, host] { form->retranslateUi(host); }};
}

// Keys are the names the data rows use, so a row's "form" column must match one of these exactly.
const QMap<QString, LaidForm (*)(QWidget *)> kForms{
    {"aboutDialogForm", lay<Ui_aboutDialogForm>},
    {"fwoodDialogForm", lay<Ui_fwoodDialogForm>},
    {"fwProgressDialogForm", lay<Ui_fwProgressDialogForm>},
    {"fwUpdateCompleteDialogForm", lay<Ui_fwUpdateCompleteDialogForm>},
    {"settingsDialogForm", lay<Ui_settingsDialogForm>},
};

// The velocity curve items in index order; curveChosenByText relies on "Sine" sitting at index 2.
const QStringList kCurves{"Linear", "Logarithmic", "Sine", "Cosine", "Exponential", "Invert"};

}

class TestDialogForms : public QObject
{
    Q_OBJECT

private slots:
    void setupUiNamesOnlyAnUnnamedHost_data();
    void setupUiNamesOnlyAnUnnamedHost();
    void retranslateUiRestoresTexts_data();
    void retranslateUiRestoresTexts();
    void retranslateUiRecreatesTheCurves();
    void curveChosenByText();
    void settingsFields_data();
    void settingsFields();
    void tabVisitsTheButtonsOnly_data();
    void tabVisitsTheButtonsOnly();
};

void TestDialogForms::setupUiNamesOnlyAnUnnamedHost_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QSize>("size");
    // The size each form's setupUi gives its host; every form is checked twice, with and without a
    // host name.
    const QList<QPair<QString, QSize>> sizes{
        {"aboutDialogForm", {240, 140}},
        {"fwoodDialogForm", {241, 137}},
        {"fwProgressDialogForm", {238, 78}},
        {"fwUpdateCompleteDialogForm", {188, 97}},
        {"settingsDialogForm", {310, 480}},
    };
    for (const auto &form : sizes) {
        // An empty host name is expected to become the form's own name, while "someHost" must
        // survive setupUi unchanged.
        QTest::addRow("%s, unnamed host", qPrintable(form.first)) << form.first << "" << form.first << form.second;
        QTest::addRow("%s, named host", qPrintable(form.first)) << form.first << "someHost" << "someHost" << form.second;
    }
}

void TestDialogForms::setupUiNamesOnlyAnUnnamedHost()
{
    QFETCH(QString, form);
    QFETCH(QString, hostName);
    QFETCH(QString, expectedName);
    QFETCH(QSize, size);
    QWidget host;
    host.setObjectName(hostName);
    // The returned LaidForm is dropped here, freeing the Ui struct; the widgets stay, owned by
    // their parent, the host.
    kForms.value(form)(&host);
    QCOMPARE(host.objectName(), expectedName);
    QCOMPARE(host.size(), size);
    QCOMPARE(host.windowTitle(), QString("Form"));
}

void TestDialogForms::retranslateUiRestoresTexts_data()
{
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    // Empty strings are labels the form itself leaves blank, which the window fills in at run
    // time.
    QTest::newRow("about: expected") << "aboutDialogForm" << "expected" << "";
    QTest::newRow("about: found") << "aboutDialogForm" << "found" << "Not Connected";
    QTest::newRow("about: editor version") << "aboutDialogForm" << "editor_version" << "1.0";
    QTest::newRow("out of date: heading") << "fwoodDialogForm" << "oodLabel" << "Your firmware is out of date.";
    QTest::newRow("out of date: expected") << "fwoodDialogForm" << "expected" << "";
    QTest::newRow("out of date: found") << "fwoodDialogForm" << "found" << "";
    QTest::newRow("progress") << "fwProgressDialogForm" << "found" << "Updating Firmware...";
    QTest::newRow("complete") << "fwUpdateCompleteDialogForm" << "updateComplete_2" << "Your settings were sent back.";
    QTest::newRow("settings") << "settingsDialogForm" << "tilt_disabled_return_label_2" << "ON THRESHOLD";
}

// What the window writes into the forms at run time is undone by retranslateUi.
void TestDialogForms::retranslateUiRestoresTexts()
{
    QFETCH(QString, formName);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QWidget host;
    const LaidForm form = kForms.value(formName)(&host);
    auto *widget = host.findChild<QLabel *>(label);
    QVERIFY(widget);
    QCOMPARE(widget->text(), text);

    // Overwrites the label and every button, much as the window would, so retranslateUi has
    // something to undo.
    widget->setText("Load the latest firmware.");
    const QList<QPushButton *> buttons = host.findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->setText("changed");
    // Works because form still holds the closure and with it the Ui struct.
    form.retranslate();

    QCOMPARE(widget->text(), text);
    for (QPushButton *button : buttons)
        QVERIFY(button->text() != "changed");
}

void TestDialogForms::retranslateUiRecreatesTheCurves()
{
    QWidget host;
    Ui_settingsDialogForm form;
    form.setupUi(&host);
    QStringList items;
    for (int i = 0; i < form.velocity_curve->count(); ++i)
        items << form.velocity_curve->itemText(i);
    QCOMPARE(items, kCurves);
    QCOMPARE(form.velocity_curve->currentIndex(), 0);

    // Selects index 4 ("Exponential") and renames item 1, so both the list and the selection must
    // be rebuilt: afterwards the items equal kCurves again and the current text is "Linear".
    form.velocity_curve->setCurrentIndex(4);
    form.velocity_curve->setItemText(1, "Wobbly");
    form.retranslateUi(&host);

    items.clear();
    for (int i = 0; i < form.velocity_curve->count(); ++i)
        items << form.velocity_curve->itemText(i);
    QCOMPARE(items, kCurves);
    QCOMPARE(form.velocity_curve->currentText(), QString("Linear"));
}

void TestDialogForms::curveChosenByText()
{
    QWidget host;
    Ui_settingsDialogForm form;
    form.setupUi(&host);
    // setCurrentText selects the item with matching text; with kCurves' order "Sine" is index 2.
    form.velocity_curve->setCurrentText("Sine");
    QCOMPARE(form.velocity_curve->currentIndex(), 2);
}

void TestDialogForms::settingsFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QString>("textAtMinimum");
    QTest::addColumn<bool>("letterOSetsOff");
    // Fields whose minimum, -1, reads "off" and can be set off with the letter O; on_thresh
    // bottoms out at 1 and shows its number.
    QTest::newRow("pressure disabled return") << "pressure_disabled_return" << -1 << "off" << true;
    QTest::newRow("tilt disabled return") << "tilt_disabled_return" << -1 << "off" << true;
    QTest::newRow("on threshold") << "on_thresh" << 1 << "1" << false;
}

void TestDialogForms::settingsFields()
{
    QFETCH(QString, field);
    QFETCH(int, minimum);
    QFETCH(QString, textAtMinimum);
    QFETCH(bool, letterOSetsOff);
    QWidget host;
    Ui_settingsDialogForm form;
    form.setupUi(&host);
    auto *spin = host.findChild<QSpinBox *>(field);
    QVERIFY(spin);
    QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);

    // Out-of-range values are clamped: -5 to the minimum, 128 down to 127.
    spin->setValue(-5);
    QCOMPARE(spin->value(), minimum);
    QCOMPARE(spin->text(), textAtMinimum);
    spin->setValue(128);
    QCOMPARE(spin->value(), 127);

    spin->setValue(64);
    // Starting from 64, O must turn an "off" field to -1, while on_thresh keeps 64.
    QTest::keyClick(spin, Qt::Key_O);
    QCOMPARE(spin->value(), letterOSetsOff ? -1 : 64);
    if (letterOSetsOff)
        QCOMPARE(spin->text(), QString("off"));
}

void TestDialogForms::tabVisitsTheButtonsOnly_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("buttons");
    QTest::newRow("about") << "aboutDialogForm" << 1;
    QTest::newRow("out of date") << "fwoodDialogForm" << 2;
    // The progress form has no buttons, so nothing in it may take focus.
    QTest::newRow("progress") << "fwProgressDialogForm" << 0;
    QTest::newRow("complete") << "fwUpdateCompleteDialogForm" << 1;
}

void TestDialogForms::tabVisitsTheButtonsOnly()
{
    QFETCH(QString, form);
    QFETCH(int, buttons);
    QWidget host;
    kForms.value(form)(&host);
    const QList<QWidget *> widgets = host.findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        const bool isButton = qobject_cast<QPushButton *>(widget);
        // Every child widget is checked: buttons take Tab focus, all others none, including labels
        // and frames.
        QCOMPARE(widget->focusPolicy(), isButton ? Qt::TabFocus : Qt::NoFocus);
    }
    QCOMPARE(host.findChildren<QPushButton *>().size(), buttons);

    host.show();
    // Tab only moves focus in an active window, so the host is shown and waited for first.
    QVERIFY(QTest::qWaitForWindowActive(&host));
    QSet<QWidget *> visited;
    // Twice the number of widgets is enough Tabs to cycle through every focusable one at least
    // once.
    for (int i = 0; i < 2 * widgets.size(); ++i) {
        // Before anything has focus, Tab is sent to the host itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &host, Qt::Key_Tab);
        if (QApplication::focusWidget())
            visited << QApplication::focusWidget();
    }
    for (QWidget *widget : visited)
        QVERIFY2(qobject_cast<QPushButton *>(widget), qPrintable(widget->objectName()));
    // Both checks together: only buttons were reached, and all of them were.
    QCOMPARE(visited.size(), buttons);
}

QTEST_MAIN(TestDialogForms)
#include "tst_dialogforms.moc"
