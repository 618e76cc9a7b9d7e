/*
 * Tests where the editor window first opens. A table of window sizes and free screen areas fixes
 * the top-left point that WindowPlacement::startPosition must return. A second test starts the
 * real editor and checks that its frame landed at that computed point, inside the available area.
 * Every test function is followed by tearDown.
 */
#include "editorFixture.h"
#include "window/MainWindow.h"
#include "window/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>

// The window opens at its designed place where it fits there, else wholly on the screen.
class TestWindowPlacement : public QObject, EditorFixture
{
    Q_OBJECT

private slots:
    void cleanup() { tearDown(); }
    void startPosition_data();
    void startPosition();
    void editorOpensOnTheScreen();
};

void TestWindowPlacement::startPosition_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("freeArea");
    QTest::addColumn<QPoint>("expected");
    // The designed point is (400, 35) in absolute coordinates, clamped so the window stays in the
    // area. A 739-wide area gives x = 739 − 340 = 399, and an area left of the first screen gives
    // 0 − 340 = −340. An area under 585 high pins y to its top, 0, and an area starting at y 40
    // moves y to 40.
    const QSize editor(340, 585);
    QTest::newRow("full HD") << editor << QRect(0, 0, 1920, 1040) << QPoint(400, 35);
    QTest::newRow("exactly fits") << editor << QRect(0, 0, 740, 620) << QPoint(400, 35);
    QTest::newRow("one pixel too narrow") << editor << QRect(0, 0, 739, 620) << QPoint(399, 35);
    QTest::newRow("1400 wide at scale 2") << editor << QRect(0, 0, 700, 525) << QPoint(360, 0);
    QTest::newRow("1400 wide at scale 2, taller") << editor << QRect(0, 0, 700, 1000) << QPoint(360, 35);
    QTest::newRow("panel on top") << editor << QRect(0, 40, 1920, 1000) << QPoint(400, 40);
    QTest::newRow("panel on the left") << editor << QRect(500, 0, 1420, 1080) << QPoint(500, 35);
    QTest::newRow("second screen, left of the first") << editor << QRect(-1280, 0, 1280, 1024) << QPoint(-340, 35);
    QTest::newRow("second screen, right of the first") << editor << QRect(1920, 0, 1280, 1024) << QPoint(1920, 35);
    // When the window is larger than the area both ways, it is placed at the area's top-left
    // corner.
    QTest::newRow("larger than the screen") << QSize(800, 700) << QRect(0, 0, 640, 480) << QPoint(0, 0);
}

void TestWindowPlacement::startPosition()
{
    QFETCH(QSize, window);
    QFETCH(QRect, freeArea);
    QFETCH(QPoint, expected);
    QCOMPARE(WindowPlacement::startPosition(window, freeArea), expected);
}

// Run at scale factor 1 and 2: on the offscreen platform's 800 x 600 screen the window fits
// in width at 1x and not at 2x (400 x 300).
void TestWindowPlacement::editorOpensOnTheScreen()
{
    makeHome(false);
    startEditor();
    const QRect area = window->screen()->availableGeometry();
    // The frame geometry includes the window decorations, so both checks apply to the outer frame.
    const QRect placed = window->frameGeometry();
    QVERIFY2(placed.left() >= area.left() && placed.top() >= area.top(), qPrintable(QString("%1,%2").arg(placed.left()).arg(placed.top())));
    QCOMPARE(placed.topLeft(), WindowPlacement::startPosition(placed.size(), area));
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
