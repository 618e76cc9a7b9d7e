/*
 * Tests that every text in the editor window fits its widget. The editor is started once for all
 * tests and shown with its firmware dialogs laid out. Labels, buttons, number fields, combo box
 * items and a text set later are then each measured in the font their widget resolves. Every
 * measurement goes through widest, which is compared with the widget's usable content width. A
 * custom main prepares the interface font before the QApplication exists.
 */
#include "device/ControllerSync.h"
#include "editorFixture.h"
#include "ui_fwUpdateCompleteDialogForm.h"
#include "window/InterfaceFont.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QtTest>

// Every text of the window, its dialogs included, set in the interface font, fits the fixed
// geometry of the widget that shows it.
class TestTextFit : public QObject, EditorFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void interfaceFontIsInUse();
    void labelsAndButtons();
    void numberFields();
    void comboBoxItems();
    void textsSetAtRunTime();

private:
    static int widest(QWidget *widget, const QString &text);
};

void TestTextFit::initTestCase()
{
    makeHome(false);
    startEditor(Show::Hidden);
    // Dialogs are laid out before the window is shown, and waiting for exposure lets the geometry
    // settle before any test reads widths.
    WindowChecks::layOutFirmwareDialogs(window.get());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestTextFit::cleanupTestCase()
{
    tearDown();
}

// Rich texts are measured by their visible lines.
int TestTextFit::widest(QWidget *widget, const QString &text)
{
    // Hidden dialog widgets take their style sheet font only when polished.
    widget->ensurePolished();
    const QFont font = widget->font();
    // Markup is stripped so that tags add no width. Each line is measured separately and the
    // widest wins, so "Ab\nLonger" counts as wide as "Longer".
    const QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString &line : plain.split('\n'))
        width = qMax(width, metrics.horizontalAdvance(line));
    return width;
}

void TestTextFit::interfaceFontIsInUse()
{
    const auto *field = window->findChild<QAbstractSpinBox *>("midi_channel");
    QVERIFY(field);
    const QString family = QFontInfo(field->font()).family();
    // QFontInfo reports the family actually matched, so this fails if the interface font fell back
    // to another family; the matched name is printed on failure.
    QVERIFY2(family == "League Spartan" || family == "Futura PT", qPrintable(family));
}

void TestTextFit::labelsAndButtons()
{
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // Empty labels are skipped. Buttons are checked even when empty, and an empty text
        // measures 0.
        if (label->text().isEmpty())
            continue;
        QVERIFY2(widest(label, label->text()) <= label->contentsRect().width(), qPrintable(label->text()));
    }
    for (QPushButton *button : window->findChildren<QPushButton *>())
        QVERIFY2(widest(button, button->text()) <= button->contentsRect().width(), qPrintable(button->text()));
}

// QLineEdit keeps 2 pixels of margin on either side of its text.
void TestTextFit::numberFields()
{
    const QList<QSpinBox *> fields = window->findChildren<QSpinBox *>();
    QVERIFY(!fields.isEmpty());
    for (QSpinBox *field : fields) {
        // A line edit with content width 40 leaves 36 pixels for text. Both the special value text
        // and the maximum are measured; an empty special value text measures 0.
        const int room = field->findChild<QLineEdit *>()->contentsRect().width() - 4;
        for (const QString &text : {field->specialValueText(), QString::number(field->maximum())})
            QVERIFY2(widest(field, text) <= room, qPrintable(field->objectName() + ": " + text));
    }
}

void TestTextFit::comboBoxItems()
{
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // The style gives only the text part of the combo box, without its frame and arrow, so
        // every item must fit that edit field rather than the whole widget.
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i)
            QVERIFY2(widest(combo, combo->itemText(i)) <= field.width(), qPrintable(combo->itemText(i)));
    }
}

// Texts the window puts into a label later, measured in that label.
void TestTextFit::textsSetAtRunTime()
{
    QLabel *sentence = window->firmwareDialogs()->fwUpdateCompleteUi()->updateComplete_2;
    // This text is not in the label at start, so it is measured against the label's width
    // directly.
    QVERIFY(widest(sentence, ControllerSync::settingsNotRestored) <= sentence->contentsRect().width());
}

int main(int argc, char *argv[])
{
    InterfaceFont::prepare();
    QApplication app(argc, argv);
    TestTextFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textfit.moc"
