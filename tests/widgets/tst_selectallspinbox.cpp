/*
 * Exercises SelectAllSpinbox as a user types and clicks: a focusing click selects the whole text
 * and a later click places the cursor. Letters tied to the special value text jump to the minimum,
 * and typed digits are taken only when editing ends by Return, Tab or focus moving away. Numbers
 * outside the range are clamped and reported through typedOutsideRange with the number as typed.
 * Arrow keys and the wheel change the value at once, and the undo and redo keys are left to the
 * window.
 */
#include "widgets/SelectAllSpinbox.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

class TestSelectAllSpinbox : public QObject
{
    Q_OBJECT

private slots:
    void focusingClickSelectsAllAndNextClickPlacesCursor();
    void letterShortcuts_data();
    void letterShortcuts();
    void typedNumberIsTakenWhenEditingEnds_data();
    void typedNumberIsTakenWhenEditingEnds();
    void arrowsAndWheelActAtOnce();
    void undoKeysAreLeftToTheWindow();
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
    // The other field takes focus first, so the click on field is a focusing click.
    other->setFocus();
    QLineEdit *edit = field->findChild<QLineEdit *>();
    QVERIFY(edit);

    // A spot near the left edge; the second click there must put the cursor at the position under
    // it.
    const QPoint nearLeft(3, edit->height() / 2);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, nearLeft);
    QVERIFY(field->hasFocus());
    QCOMPARE(edit->selectedText(), QString("12"));

    // Taken on Return, not at the keystroke.
    QTest::keyClick(field, Qt::Key_5);
    QCOMPARE(field->value(), 12);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(field->value(), 5);

    field->setValue(12);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, nearLeft);
    // Once the field already has focus, a click clears the selection and places the cursor instead
    // of selecting again.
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
    // Rows expecting -1 hit a letter shortcut and land on the minimum, where the special text
    // shows; rows expecting 42 press a letter that leaves the value alone; with no special text
    // and a minimum of 1, no letter does anything.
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
    // The field is never shown; keys go to it directly. All of 42 is selected first, so a digit
    // replaces it and Return commits.
    field.setRange(minimum, 127);
    field.setSpecialValueText(specialValueText);
    field.setValue(42);
    field.selectAll();

    QTest::keyClick(&field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClick(&field, Qt::Key_Return);

    QCOMPARE(field.value(), expectedValue);
    // At the minimum the field shows the special text, left selected in full.
    if (expectedValue == -1) {
        QCOMPARE(field.text(), specialValueText);
        QCOMPARE(field.findChild<QLineEdit *>()->selectedText(), specialValueText);
    }
}

void TestSelectAllSpinbox::typedNumberIsTakenWhenEditingEnds_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("special");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending"); // Return, Tab, or a click elsewhere
    QTest::addColumn<int>("taken");
    // outside marks rows whose typed number lies outside the range, where one typedOutsideRange
    // signal is due.
    QTest::addColumn<bool>("outside");
    QTest::newRow("inside, Return") << 1 << 16 << "" << "16" << "Return" << 16 << false;
    QTest::newRow("inside, Tab") << 1 << 16 << "" << "9" << "Tab" << 9 << false;
    QTest::newRow("inside, click elsewhere") << 1 << 16 << "" << "13" << "click" << 13 << false;
    // The second digit is not dropped: 48 in a bend range is its highest, not 4.
    QTest::newRow("above, Return") << 1 << 12 << "" << "48" << "Return" << 12 << true;
    QTest::newRow("above, Tab") << 1 << 16 << "" << "17" << "Tab" << 16 << true;
    QTest::newRow("above, click elsewhere") << -1 << 127 << "Bend" << "300" << "click" << 127 << true;
    QTest::newRow("below") << 1 << 16 << "" << "-5" << "Return" << 1 << true;
    QTest::newRow("below a special value") << -1 << 127 << "off" << "-9" << "Return" << -1 << true;
    // Eighteen nines exceed int but fit a long long; the field still clamps to 16 and reports the
    // number as typed.
    QTest::newRow("far above: no overflow") << 1 << 16 << "" << "999999999999999999" << "Return" << 16 << true;
}

// However slowly the digits come, the field changes once, when the editing ends.
void TestSelectAllSpinbox::typedNumberIsTakenWhenEditingEnds()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(QString, special);
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(int, taken);
    QFETCH(bool, outside);
    QWidget window;
    auto *field = new SelectAllSpinbox(&window);
    field->setRange(minimum, maximum);
    field->setSpecialValueText(special);
    // 4 lies inside every row's range and differs from each expected value, so exactly one
    // valueChanged is due.
    field->setValue(4);
    auto *other = new SelectAllSpinbox(&window);
    other->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    field->selectAll();
    QSignalSpy changes(field, QOverload<int>::of(&QSpinBox::valueChanged));
    QSignalSpy clamped(field, &SelectAllSpinbox::typedOutsideRange);

    // One keystroke per character, so each digit arrives as a separate event.
    for (const QChar &character : typed)
        QTest::keyClicks(field, QString(character));
    QCOMPARE(changes.count(), 0);
    if (ending == "Return")
        QTest::keyClick(field, Qt::Key_Return);
    else if (ending == "Tab")
        QTest::keyClick(field, Qt::Key_Tab);
    else
        other->setFocus(Qt::MouseFocusReason);

    QCOMPARE(field->value(), taken);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(clamped.count(), outside ? 1 : 0);
    if (outside)
        QCOMPARE(clamped.at(0).at(0).toLongLong(), typed.toLongLong());
}

void TestSelectAllSpinbox::arrowsAndWheelActAtOnce()
{
    SelectAllSpinbox field(nullptr);
    field.setRange(1, 16);
    field.setValue(8);
    QSignalSpy changes(&field, QOverload<int>::of(&QSpinBox::valueChanged));

    // Up steps 8 to 9 with one valueChanged at the keystroke, no Return needed; a wheel notch down
    // (-120) brings it back to 8.
    QTest::keyClick(&field, Qt::Key_Up);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(field.value(), 9);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&field, &wheel);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(field.value(), 8);
}

// The window's undo commands get Ctrl+Z and Ctrl+Shift+Z: the field takes neither its override nor
// the key itself, and its text stays as it is.
void TestSelectAllSpinbox::undoKeysAreLeftToTheWindow()
{
    SelectAllSpinbox field(nullptr);
    field.setRange(1, 16);
    field.setValue(8);
    field.selectAll();
    // 12 is typed over the selected 8 but not committed, so the line edit has an edit it could
    // undo.
    QTest::keyClicks(&field, "12");
    for (const QKeySequence &keys : {QKeySequence(QKeySequence::Undo), QKeySequence(QKeySequence::Redo)}) {
        // The override event is built from the sequence's first key, split into the key code and
        // its modifier bits.
        QKeyEvent override(QEvent::ShortcutOverride, keys[0] & ~Qt::KeyboardModifierMask,
                           Qt::KeyboardModifiers(keys[0] & Qt::KeyboardModifierMask));
        QApplication::sendEvent(&field, &override);
        // A refused override leaves the key to the window's shortcut; the sequence is then sent
        // itself and the text must still read 12.
        QVERIFY2(!override.isAccepted(), qPrintable(keys.toString()));
        QTest::keySequence(&field, keys);
        QCOMPARE(field.text(), QString("12"));
    }
}

QTEST_MAIN(TestSelectAllSpinbox)
#include "tst_selectallspinbox.moc"
