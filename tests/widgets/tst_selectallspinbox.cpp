#include "widgets/SelectAllSpinbox.h"

#include <QLineEdit>
#include <QtTest>

class TestSelectAllSpinbox : public QObject
{
    Q_OBJECT

private slots:
    void focusingClickSelectsAllAndNextClickPlacesCursor();
    void letterShortcuts_data();
    void letterShortcuts();
};

void TestSelectAllSpinbox::focusingClickSelectsAllAndNextClickPlacesCursor()
{
    QWidget window;
    window.resize(200, 100);
    auto *other = new SelectAllSpinbox(&window);
    auto *field = new SelectAllSpinbox(&window);
    field->setGeometry(0, 40, 71, 30);
    field->setRange(1, 16);
    field->setValue(12);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QLineEdit *edit = field->findChild<QLineEdit *>();
    QVERIFY(edit);

    const QPoint nearLeft(3, edit->height() / 2);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, nearLeft);
    QVERIFY(field->hasFocus());
    QCOMPARE(edit->selectedText(), QString("12"));

    QTest::keyClick(field, Qt::Key_5);
    QCOMPARE(field->value(), 5);

    field->setValue(12);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, nearLeft);
    QVERIFY(!edit->hasSelectedText());
    QCOMPARE(edit->cursorPosition(), edit->cursorPositionAt(nearLeft));
}

void TestSelectAllSpinbox::letterShortcuts_data()
{
    QTest::addColumn<QString>("specialValueText");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expectedValue");

    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("Bend: b") << "Bend" << -1 << int(Qt::Key_B) << none << -1;
    QTest::newRow("Bend: P") << "Bend" << -1 << int(Qt::Key_P) << shift << -1;
    QTest::newRow("Bend: c is no shortcut") << "Bend" << -1 << int(Qt::Key_C) << none << 42;
    QTest::newRow("Bend: digits still type") << "Bend" << -1 << int(Qt::Key_7) << none << 7;
    QTest::newRow("Chan Pres: c") << "Chan Pres" << -1 << int(Qt::Key_C) << none << -1;
    QTest::newRow("Chan Pres: b is no shortcut") << "Chan Pres" << -1 << int(Qt::Key_B) << none << 42;
    QTest::newRow("off: o") << "off" << -1 << int(Qt::Key_O) << none << -1;
    QTest::newRow("off: p is no shortcut") << "off" << -1 << int(Qt::Key_P) << none << 42;
    QTest::newRow("no special text: o") << "" << 1 << int(Qt::Key_O) << none << 42;
    QTest::newRow("no special text: b") << "" << 1 << int(Qt::Key_B) << none << 42;
}

void TestSelectAllSpinbox::letterShortcuts()
{
    QFETCH(QString, specialValueText);
    QFETCH(int, minimum);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expectedValue);

    SelectAllSpinbox field(nullptr);
    field.setRange(minimum, 127);
    field.setSpecialValueText(specialValueText);
    field.setValue(42);
    field.selectAll();

    QTest::keyClick(&field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(field.value(), expectedValue);
    if (expectedValue == -1) {
        QCOMPARE(field.text(), specialValueText);
        QCOMPARE(field.findChild<QLineEdit *>()->selectedText(), specialValueText);
    }
}

QTEST_MAIN(TestSelectAllSpinbox)
#include "tst_selectallspinbox.moc"
