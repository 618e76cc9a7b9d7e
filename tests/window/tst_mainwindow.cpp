/*
 * Checks how the main window is built, using QtTest. Each slot runs against a new hidden editor
 * that init starts and cleanup tears down, so no test sees another's changes. The tests read the
 * window's geometry, child widgets, tool-tip filter, dialog hosts and overlay. Several of them
 * first call WindowChecks::layOutFirmwareDialogs, because the firmware forms are otherwise made
 * only when first opened. Several also show the window and wait for it to be exposed before
 * checking sizes, visibility or grabbed pixels.
 */
#include "device/SysexManager.h"
#include "editorFixture.h"
#include "ui_aboutDialogForm.h"
#include "ui_fwoodDialogForm.h"
#include "ui_fwProgressDialogForm.h"
#include "ui_fwUpdateCompleteDialogForm.h"
#include "ui_MainWindow.h"
#include "window/EditorMenus.h"
#include "window/MainWindow.h"
#include "window/WindowPlacement.h"
#include "windowChecks.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QToolTip>
#include <QtTest>

// QObject must be the first base for moc. EditorFixture supplies window, makeHome, startEditor and
// tearDown.
class TestMainWindow : public QObject, EditorFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensFixedSizedAtItsStartPosition();
    void noWidgetDrawsAFocusRing();
    void everyWidgetFollowsTheToolTipSwitch();
    void overlappingWidgetsStackAsDrawn_data();
    void overlappingWidgetsStackAsDrawn();
    void sliderHandleSitsAtItsEnd_data();
    void sliderHandleSitsAtItsEnd();
    void dialogHostsWaitHiddenAtTheirPlaces_data();
    void dialogHostsWaitHiddenAtTheirPlaces();
    void overlayCoversTheWholeWindow();
    void dialogsAreReadyToOpen();
    void firmwareDialogsAreMadeWhenFirstOpened();
};

// QtTest calls this before every test function, and again before each data row, so each row starts
// from a new editor.
void TestMainWindow::init()
{
    makeHome(false);
    startEditor(Show::Hidden);
}

void TestMainWindow::cleanup()
{
    tearDown();
}

// The menu bar sits in the window above the 340 x 563 panel, which keeps its whole size, placed
// as WindowPlacement says for this screen.
void TestMainWindow::opensFixedSizedAtItsStartPosition()
{
    const int bar = window->menuBar()->height();
    QVERIFY(bar > 0);
    const QSize size(340, 563 + bar);
    // The expected top-left comes from the same WindowPlacement::startPosition call, given the
    // full size and the screen's available area. The check is therefore for agreement with that
    // rule rather than for fixed coordinates.
    QCOMPARE(window->geometry(), QRect(WindowPlacement::startPosition(size, window->screen()->availableGeometry()), size));
    // Equal minimum and maximum sizes are what keep the window fixed.
    QCOMPARE(window->minimumSize(), size);
    QCOMPARE(window->maximumSize(), size);

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // With minimum equal to maximum, Qt clamps this request, so the size must come back unchanged.
    window->resize(500, 700);
    QCOMPARE(window->size(), size);
    // The panel starts right under the bar. With a 24-pixel bar, for example, it spans y 24 to
    // 586.
    QCOMPARE(window->centralWidget()->geometry(), QRect(0, bar, 340, 563));
}

void TestMainWindow::noWidgetDrawsAFocusRing()
{
    // Lays out the firmware forms so that their widgets are among the children checked.
    WindowChecks::layOutFirmwareDialogs(window.get());
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // Qt sets the attribute on line edits, which the spin boxes hold inside.
    QVERIFY(!window->findChildren<QLineEdit *>().isEmpty());
    for (QWidget *widget : widgets)
        QVERIFY2(!widget->testAttribute(Qt::WA_MacShowFocusRect), qPrintable(widget->objectName()));
}

// Each widget gets a tip text of its own, so that one without the filter would show its tip
// even while an ancestor swallows them. (An item view's viewport shows its items' tips, never
// its own, so it only counts while tips are off.) The connection indicator's tip reports the
// controller's state and shows either way.
void TestMainWindow::everyWidgetFollowsTheToolTipSwitch()
{
    WindowChecks::layOutFirmwareDialogs(window.get());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // Runs the off pass first, then the on pass, over the same widget list.
    for (bool show : {false, true}) {
        window->toolTipFilter()->showToolTips = show;
        int index = 0;
        for (QWidget *widget : widgets) {
            // The text carries both the pass and a running index, so every widget has a unique tip
            // in each pass. A tip still showing from an earlier widget or pass can never match.
            const QString tip = QString("probe %1 %2").arg(show).arg(index++);
            widget->setToolTip(tip);
            // A tool-tip event at the widget's local (1, 1), with its global position, sent
            // straight to the widget as a hover would be. QToolTip::text() then reports whatever
            // tip is showing.
            QHelpEvent hover(QEvent::ToolTip, QPoint(1, 1), widget->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(widget, &hover);
            const auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
            const bool showsOwnTip = !(view && view->viewport() == widget);
            // Used only to name the failing widget.
            const QString name = widget->objectName() + " of " + widget->parent()->objectName();
            const bool shown = show || widget == window->form()->label;
            // The tip must show exactly when tips are allowed and the widget shows its own. With
            // tips off, for example, an ordinary button's probe must not appear, while the
            // indicator's must.
            QVERIFY2((QToolTip::text() == tip) == (shown && showsOwnTip), qPrintable(name));
        }
    }
}

void TestMainWindow::overlappingWidgetsStackAsDrawn_data()
{
    // The widget that must be drawn on top, and the one it covers, both by object name.
    QTest::addColumn<QString>("above");
    QTest::addColumn<QString>("below");
    QTest::newRow("velocity slider") << "velocity_sensitivity" << "velocity_sensitivity_background";
    QTest::newRow("pressure slider") << "pressure_sensitivity" << "pressure_sensitivity_background";
    QTest::newRow("tilt slider") << "tilt_sensitivity" << "tilt_sensitivity_background";
    QTest::newRow("bend field") << "bend_range" << "bend_range_label2_2";
    QTest::newRow("tilt bend field") << "bend_range_tilt" << "bend_range_label2";
}

// A slider lies exactly on the label that shows its empty half; a bend field on its "±".
void TestMainWindow::overlappingWidgetsStackAsDrawn()
{
    QFETCH(QString, above);
    QFETCH(QString, below);
    auto *top = window->findChild<QWidget *>(above);
    auto *bottom = window->findChild<QWidget *>(below);
    QVERIFY(top && bottom);
    // The two must cover exactly the same rectangle.
    QCOMPARE(top->geometry(), bottom->geometry());
    const QObjectList stack = top->parent()->children();
    // Siblings are painted in their parent's children order, so the later one is drawn over the
    // earlier.
    QVERIFY(stack.indexOf(top) > stack.indexOf(bottom));
}

void TestMainWindow::sliderHandleSitsAtItsEnd_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<bool>("atRightEnd");
    // Inverted, so the minimum puts the handle at the right end.
    QTest::newRow("tilt, inverted") << "tilt_sensitivity" << true;
    QTest::newRow("pressure") << "pressure_sensitivity" << false;
}

// At its minimum, a slider's handle is the only pixels in its grey.
void TestMainWindow::sliderHandleSitsAtItsEnd()
{
    QFETCH(QString, slider);
    QFETCH(bool, atRightEnd);
    auto *widget = window->findChild<QSlider *>(slider);
    QVERIFY(widget);
    widget->setValue(widget->minimum());

    // Grabs the slider into an image and reads its middle row.
    const QImage picture = widget->grab().toImage();
    const int row = picture.height() / 2;
    QList<int> handleColumns;
    for (int x = 0; x < picture.width(); ++x) {
        if (picture.pixelColor(x, row) == QColor(130, 130, 130))
            handleColumns << x;
    }
    // The handle is seven pixels wide, and no other pixel in the row has its grey.
    QCOMPARE(handleColumns.size(), 7);
    // On a 200-pixel-wide inverted slider, for example, the handle must start at column 193.
    const int expectedFirst = atRightEnd ? picture.width() - 7 : 0;
    QCOMPARE(handleColumns.first(), expectedFirst);
}

void TestMainWindow::dialogHostsWaitHiddenAtTheirPlaces_data()
{
    QTest::addColumn<QString>("host");
    // Expected geometry within the central widget.
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("about") << "aboutDialogForm" << QRect(50, 211, 240, 140);
    QTest::newRow("out of date: 241 wide") << "fwoodDialogForm" << QRect(50, 213, 241, 137);
    QTest::newRow("update complete: its frame") << "fwUpdateCompleteDialogForm" << QRect(76, 233, 188, 97);
    QTest::newRow("progress: its frame") << "fwProgressDialogForm" << QRect(51, 242, 238, 78);
    QTest::newRow("settings") << "settingsDialogForm" << QRect(15, 41, 310, 480);
}

void TestMainWindow::dialogHostsWaitHiddenAtTheirPlaces()
{
    QFETCH(QString, host);
    QFETCH(QRect, geometry);
    WindowChecks::layOutFirmwareDialogs(window.get());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *widget = window->findChild<QWidget *>(host);
    QVERIFY(widget);
    // The geometry is checked in the panel's coordinates, so the host must hang directly under the
    // central widget.
    QCOMPARE(widget->parentWidget(), window->centralWidget());
    QCOMPARE(widget->geometry(), geometry);
    // Stays hidden even though the window is shown.
    QVERIFY(!widget->isVisible());
}

void TestMainWindow::overlayCoversTheWholeWindow()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Inclusive corners: 0,0 to 339,562 is 340 x 563, the panel's whole area below the menu bar.
    QCOMPARE(window->dialogs()->overlay()->geometry(), QRect(QPoint(0, 0), QPoint(339, 562)));
    QVERIFY(!window->dialogs()->overlay()->isVisible());

    // Shown, it darkens what lies beneath.
    QWidget *panel = window->centralWidget();
    // Samples a pixel near the panel's corner. Grabbing the panel renders its children, the
    // overlay among them once shown.
    const QColor before = panel->grab().toImage().pixelColor(5, 5);
    window->dialogs()->overlay()->show();
    // Raised above its siblings, so that it paints over everything else in the panel.
    window->dialogs()->overlay()->raise();
    const QColor after = panel->grab().toImage().pixelColor(5, 5);
    // Must fall below a third of the lightness. A sample of 180 before, for example, must be under
    // 60 after.
    QVERIFY2(after.lightness() < before.lightness() / 3, qPrintable(after.name()));
}

void TestMainWindow::dialogsAreReadyToOpen()
{
    QCOMPARE(window->firmwareDialogs()->aboutUi()->expected->text(), QString("1.0.0"));
    QCOMPARE(window->firmwareDialogs()->fwoodUi()->expected->text(), QString("1.0.0"));
    // Default buttons answer Enter.
    QVERIFY(window->firmwareDialogs()->aboutUi()->ok->isDefault());
    QCOMPARE(window->firmwareDialogs()->aboutUi()->ok->text(), QString("OK"));
    QVERIFY(window->firmwareDialogs()->fwoodUi()->update->isDefault());
    QVERIFY(window->firmwareDialogs()->fwUpdateCompleteUi()->ok->isDefault());
    // No range: the bar runs as a busy indicator.
    QCOMPARE(window->firmwareDialogs()->fwProgressUi()->progressBar->minimum(), 0);
    QCOMPARE(window->firmwareDialogs()->fwProgressUi()->progressBar->maximum(), 0);
}

// Most starts open none of them: each form is laid out when first opened, with the version found.
void TestMainWindow::firmwareDialogsAreMadeWhenFirstOpened()
{
    for (const char *form :
         {"aboutDialogForm", "fwoodDialogForm", "fwProgressDialogForm", "fwUpdateCompleteDialogForm"})
        QVERIFY2(!window->findChild<QWidget *>(form), form);
    // The version arrives before any form exists, so the About form must take it up when made.
    emit window->sysexManager()->signalFWVersionNum("0.9.7");

    window->menus()->aboutAction()->trigger();

    QWidget *about = window->findChild<QWidget *>("aboutDialogForm");
    QVERIFY(about);
    // The form found by name must be the very host the firmware dialogs report.
    QCOMPARE(about, window->firmwareDialogs()->aboutHost());
    QCOMPARE(window->dialogs()->topmost(), about);
    QCOMPARE(window->firmwareDialogs()->aboutUi()->found->text(), QString("0.9.7"));
    // Opening About makes its own form only.
    QVERIFY(!window->findChild<QWidget *>("fwoodDialogForm"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
