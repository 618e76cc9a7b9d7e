// The high-contrast look: switched in the settings dialog, kept for the next start, the same
// layout with captions and values readable at 4.5:1 or more, and the specified look back exactly
// when it is switched off.

#include "device/SysexManager.h"
#include "dialogs/SettingsDialog.h"
#include "editorFixture.h"
#include "ui_MainWindow.h"
#include "ui_settingsDialogForm.h"
#include "widgets/HighContrastLook.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QCheckBox>
#include <QHash>
#include <QSettings>
#include <QtTest>

namespace {

// A text as drawn in its place: its background is the colour most of its pixels have, its
// letters the colour farthest from that in luminance.
double textContrast(QWidget *widget)
{
    const QImage drawn = widget->parentWidget()->grab(widget->geometry()).toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            ++counts[drawn.pixel(x, y)];
    QRgb background = 0;
    for (auto count = counts.constBegin(); count != counts.constEnd(); ++count)
        if (count.value() > counts.value(background))
            background = count.key();
    double best = 1;
    for (auto count = counts.constBegin(); count != counts.constEnd(); ++count)
        best = qMax(best, WindowChecks::contrast(QColor(background), QColor(count.key())));
    return best;
}

}

class TestHighContrast : public QObject, EditorFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        makeHome(false);
        startEditor(Show::Active);
    }
    void cleanup() { tearDown(); }

    void switchIsKeptForTheNextStart();
    void textsReadAtFourAndAHalfToOne_data();
    void textsReadAtFourAndAHalfToOne();
    void switchingBackGivesTheSpecifiedLook();
    void laterStyleSheetsFollow();

private:
    QCheckBox *box() const { return window->settingsDialog()->ui()->high_contrast; }
};

void TestHighContrast::switchIsKeptForTheNextStart()
{
    QVERIFY(!box()->isChecked());
    QVERIFY(!window->highContrastLook()->isOn());
    window->menus()->preferencesAction()->trigger();
    QTest::mouseClick(box(), Qt::LeftButton, Qt::NoModifier, QPoint(8, box()->height() / 2));
    QVERIFY(window->highContrastLook()->isOn());
    QCOMPARE(QSettings().value("highContrast").toBool(), true);

    restartEditor();

    QVERIFY(box()->isChecked());
    QVERIFY(window->highContrastLook()->isOn());
    QVERIFY(window->form()->midi_channel_label->styleSheet().contains("_contrast.png"));
}

void TestHighContrast::textsReadAtFourAndAHalfToOne_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("inSettings");
    QTest::newRow("caption") << "midi_channel_label" << false;
    QTest::newRow("caption: tilt bend range") << "bend_range_tilt_label" << false;
    QTest::newRow("number") << "pressure_cc" << false;
    QTest::newRow("slider caption") << "velocity_sensitivity" << false;
    QTest::newRow("indicator") << "label" << false;
    QTest::newRow("settings label") << "velocity_curve_label" << true;
    QTest::newRow("settings number") << "on_thresh" << true;
    QTest::newRow("curve list") << "velocity_curve" << true;
    QTest::newRow("settings button") << "close" << true;
    QTest::newRow("switch") << "high_contrast" << true;
    QTest::newRow("caution under a field") << "pressure_cc_hint" << false;
    QTest::newRow("hint under a settings field") << "on_thresh_hint" << true;
}

// What the musician reads, drawn in its place: below 4.5:1 in the specified look for the
// captions, values and the curve, 4.5:1 or more in the high-contrast one.
void TestHighContrast::textsReadAtFourAndAHalfToOne()
{
    QFETCH(QString, name);
    QFETCH(bool, inSettings);
    // A caution under Pressure CC, and in the settings a hint for a number taken as the highest.
    window->form()->pressure_cc->setValue(123);
    if (inSettings) {
        window->menus()->preferencesAction()->trigger();
        QSpinBox *field = window->settingsDialog()->ui()->on_thresh;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, "500");
        QTest::keyClick(field, Qt::Key_Tab);
    }
    auto *widget = window->findChild<QWidget *>(name);
    QVERIFY(widget && widget->isVisible());
    const double specified = textContrast(widget);

    box()->setChecked(true);

    const double contrasted = textContrast(widget);
    QVERIFY2(contrasted >= 4.5, qPrintable(QString("%1:1, %2:1 in the specified look").arg(contrasted).arg(specified)));
    QVERIFY(contrasted >= specified);
}

void TestHighContrast::switchingBackGivesTheSpecifiedLook()
{
    QHash<QWidget *, QString> specified;
    for (QWidget *widget : window->findChildren<QWidget *>())
        specified.insert(widget, widget->styleSheet());
    const QImage before = window->grab().toImage();

    box()->setChecked(true);
    int changed = 0;
    for (auto sheet = specified.constBegin(); sheet != specified.constEnd(); ++sheet)
        changed += sheet.key()->styleSheet() != sheet.value();
    QVERIFY2(changed > 20, qPrintable(QString::number(changed)));
    QVERIFY(window->grab().toImage() != before);
    box()->setChecked(false);

    for (auto sheet = specified.constBegin(); sheet != specified.constEnd(); ++sheet)
        QCOMPARE(sheet.key()->styleSheet(), sheet.value());
    QCOMPARE(window->grab().toImage(), before);
}

// The indicator's sheet changes with the connection; the dialogs' forms are made when needed.
void TestHighContrast::laterStyleSheetsFollow()
{
    box()->setChecked(true);
    emit window->sysexManager()->signalConnected(true);
    QVERIFY2(window->form()->label->styleSheet().contains("connected_indicator_on_contrast.png"),
             qPrintable(window->form()->label->styleSheet()));
    window->menus()->aboutAction()->trigger();
    QWidget *about = window->firmwareDialogs()->aboutHost();
    QVERIFY(about->isVisible());
    QVERIFY(!about->styleSheet().contains("rgb(169, 169, 169)"));
    QVERIFY(about->styleSheet().contains("rgb(64, 64, 64)"));
}

QTEST_MAIN(TestHighContrast)
#include "tst_highcontrast.moc"
