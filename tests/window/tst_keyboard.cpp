// The editor from the keyboard: the panel read top to bottom, sliders that show their focus and
// move the way their keys point, and quitting through the window's own close path.

#include "dialogs/DialogHosts.h"
#include "editorFixture.h"
#include "ui_MainWindow.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSlider>
#include <QtTest>

#include <cmath>

namespace {

const QColor kHandle(130, 130, 130);

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(const QColor &colour)
{
    auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The columns of the slider's middle row in a colour.
QList<int> columnsIn(const QImage &picture, const QColor &colour)
{
    QList<int> columns;
    for (int x = 0; x < picture.width(); ++x) {
        if (picture.pixelColor(x, picture.height() / 2) == colour)
            columns << x;
    }
    return columns;
}

// The handle's leftmost column, drawn without the focus: the only 7 columns in its grey.
int handleLeft(QSlider *slider)
{
    const QList<int> columns = columnsIn(slider->grab().toImage(), kHandle);
    return columns.size() == 7 ? columns.first() : -1;
}

}

class TestKeyboard : public QObject, EditorFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabReadsThePanelTopToBottom();
    void focusedSliderShowsIt_data();
    void focusedSliderShowsIt();
    void sliderMovesTheWayTheKeyPoints_data();
    void sliderMovesTheWayTheKeyPoints();
    void quitClosesLikeTheWindowsCloseButton();
    void quitWaitsForAnOpenDialog();

private:
    QSlider *slider(const QString &name) const { return window->findChild<QSlider *>(name); }
};

void TestKeyboard::init()
{
    makeHome(true);
    startEditor(Show::Active);
}

void TestKeyboard::cleanup()
{
    tearDown();
}

// MIDI channel, the two CC fields, the two bend ranges, then the three sliders, and round again.
void TestKeyboard::tabReadsThePanelTopToBottom()
{
    if (QApplication::focusWidget())
        QApplication::focusWidget()->clearFocus();
    QTest::keyClick(window.get(), Qt::Key_Tab);
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int tab = 0; tab < 8; ++tab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{"midi_channel", "pressure_cc", "tilt_cc", "bend_range", "bend_range_tilt",
                                   "velocity_sensitivity", "pressure_sensitivity", "tilt_sensitivity", "midi_channel"}));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("tilt_sensitivity"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("pressure_sensitivity"));
}

void TestKeyboard::focusedSliderShowsIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("velocity") << "velocity_sensitivity";
    QTest::newRow("pressure") << "pressure_sensitivity";
    QTest::newRow("tilt") << "tilt_sensitivity";
}

// The handle darkens with the focus, enough to be seen: a contrast of at least 3 to 1 against
// its own unfocused colour, as the web's accessibility guidelines ask of a focus indicator. It
// stays in place and in size; a field with the focus leaves it as it was.
void TestKeyboard::focusedSliderShowsIt()
{
    QFETCH(QString, name);
    QSlider *focused = slider(name);
    focused->setValue((focused->minimum() + focused->maximum()) / 2);
    window->form()->midi_channel->setFocus(Qt::TabFocusReason);
    const QImage unfocused = focused->grab().toImage();
    const QList<int> handle = columnsIn(unfocused, kHandle);
    QCOMPARE(handle.size(), 7);

    focused->setFocus(Qt::TabFocusReason);
    QVERIFY(focused->hasFocus());
    const QImage shown = focused->grab().toImage();

    const int row = shown.height() / 2;
    QList<int> changed;
    for (int x = 0; x < shown.width(); ++x) {
        if (shown.pixel(x, row) != unfocused.pixel(x, row))
            changed << x;
    }
    QCOMPARE(changed, handle);
    const QColor focusColour = shown.pixelColor(handle.first(), row);
    QVERIFY2(contrast(focusColour, kHandle) >= 3.0, qPrintable(focusColour.name()));
    for (const char *other : {"velocity_sensitivity", "pressure_sensitivity", "tilt_sensitivity"}) {
        if (name != other)
            QVERIFY(handleLeft(slider(other)) >= 0);
    }
}

void TestKeyboard::sliderMovesTheWayTheKeyPoints_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("direction"); // of the handle on the screen: 1 right, -1 left
    // The tilt slider draws its minimum at the right: its keys follow the picture, not the value.
    for (const char *name : {"velocity_sensitivity", "pressure_sensitivity", "tilt_sensitivity"}) {
        const QList<QPair<QString, int>> inputs{{"Right", 1},     {"Left", -1},       {"Up", 1},
                                                {"Down", -1},     {"PageUp", 1},      {"PageDown", -1},
                                                {"wheel up", 1}, {"wheel down", -1}};
        for (const auto &input : inputs)
            QTest::addRow("%s, %s", name, qPrintable(input.first)) << name << input.first << input.second;
    }
}

void TestKeyboard::sliderMovesTheWayTheKeyPoints()
{
    QFETCH(QString, name);
    QFETCH(QString, input);
    QFETCH(int, direction);
    QSlider *moved = slider(name);
    moved->setValue((moved->minimum() + moved->maximum()) / 2);
    const int before = handleLeft(moved);
    QVERIFY(before > 0);
    moved->setFocus(Qt::TabFocusReason);

    const QMap<QString, Qt::Key> keys{{"Right", Qt::Key_Right}, {"Left", Qt::Key_Left},         {"Up", Qt::Key_Up},
                                      {"Down", Qt::Key_Down},   {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown}};
    if (input.startsWith("wheel"))
        WindowChecks::turnWheel(moved, input == "wheel up" ? 15 : -15);
    else
        QTest::keyClick(moved, keys.value(input));

    moved->clearFocus();
    const int after = handleLeft(moved);
    QVERIFY(after >= 0);
    QVERIFY2((after - before) * direction > 0, qPrintable(QString("handle from %1 to %2").arg(before).arg(after)));
}

// Ctrl+Q writes the preset file and logs "closing...", as closing the window does.
void TestKeyboard::quitClosesLikeTheWindowsCloseButton()
{
    window->form()->midi_channel->setValue(11);
    QTest::ignoreMessage(QtDebugMsg, "closing...");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);

    QVERIFY(!window->isVisible());
    const QJsonObject written = QJsonDocument::fromJson(readFile(presetPath())).object();
    QCOMPARE(written.value("Preset").toObject().value("Keyboard_Global_USB_1_Channel").toInt(), 10);
}

// As behind a modal dialog: Ctrl+Q does nothing until the dialog is closed.
void TestKeyboard::quitWaitsForAnOpenDialog()
{
    window->dialogs()->open(window->firmwareDialogs()->aboutHost());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);

    QVERIFY(window->isVisible());
    QVERIFY(window->firmwareDialogs()->aboutHost()->isVisible());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
