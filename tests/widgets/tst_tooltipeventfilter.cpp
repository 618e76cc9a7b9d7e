/*
 * Checks that a ToolTipEventFilter on a button lets its tool tip appear only while the filter's
 * showToolTips switch is on, and that clicks still get through while tips are off. Each test sets
 * the switch before installing the filter on a fresh button.
 */
#include "widgets/ToolTipEventFilter.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

class TestToolTipEventFilter : public QObject
{
    Q_OBJECT

private slots:
    void toolTipFollowsTheSwitch_data();
    void toolTipFollowsTheSwitch();
    void otherEventsPassWhileTipsAreOff();
};

void TestToolTipEventFilter::toolTipFollowsTheSwitch_data()
{
    QTest::addColumn<bool>("showToolTips");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestToolTipEventFilter::toolTipFollowsTheSwitch()
{
    QFETCH(bool, showToolTips);
    QPushButton button("button");
    // A text of its own per row: the tip of an earlier row may still be fading out.
    const QString tip = QString("tip while %1").arg(QTest::currentDataTag());
    button.setToolTip(tip);
    ToolTipEventFilter filter;
    filter.showToolTips = showToolTips;
    button.installEventFilter(&filter);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    // A ToolTip help event at a point inside the button, as a hover would send, delivered
    // synchronously so the tip is settled before the compare.
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&button, &hover);

    QCOMPARE(QToolTip::text() == tip, showToolTips);
}

void TestToolTipEventFilter::otherEventsPassWhileTipsAreOff()
{
    QPushButton button("button");
    ToolTipEventFilter filter;
    filter.showToolTips = false;
    button.installEventFilter(&filter);
    QSignalSpy clicked(&button, &QPushButton::clicked);

    // The click arrives as mouse press and release events; one clicked signal shows the filter let
    // them pass.
    QTest::mouseClick(&button, Qt::LeftButton);

    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(TestToolTipEventFilter)
#include "tst_tooltipeventfilter.moc"
