#include "editorFixture.h"
#include "ui_aboutDialogForm.h"
#include "ui_MainWindow.h"
#include "window/InterfaceFont.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

namespace {

// QT_FONT_DPI as the user started the test, before the interface font was prepared; "" when unset.
QByteArray userFontDpi;

}

// The panel's texts keep their designed pixel sizes without changing the fonts of anything else:
// the menu bar, the system's dialogs and the programs the editor starts.
class TestInterfaceFont : public QObject, EditorFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startedProgramGetsTheUsersFontResolution();
    void menuBarAndMessageBoxUseTheApplicationFont();
    void panelTextsKeepTheirPixelSize_data();
    void panelTextsKeepTheirPixelSize();
};

void TestInterfaceFont::initTestCase()
{
    makeHome(false);
    startEditor();
}

void TestInterfaceFont::cleanupTestCase()
{
    tearDown();
}

// A browser or viewer opened by the editor inherits its environment.
void TestInterfaceFont::startedProgramGetsTheUsersFontResolution()
{
    QProcess child;
    child.start("/bin/sh", {"-c", "printf %s \"${QT_FONT_DPI-}\""});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.readAllStandardOutput(), userFontDpi);
}

void TestInterfaceFont::menuBarAndMessageBoxUseTheApplicationFont()
{
    QVERIFY(window->menus()->menuBar());
    window->menus()->menuBar()->ensurePolished();
    QCOMPARE(window->menus()->menuBar()->font(), QApplication::font());

    QMessageBox box(QMessageBox::Information, "Title", "Text", QMessageBox::Ok, window.get());
    box.ensurePolished();
    QCOMPARE(box.font(), QApplication::font());
    if (!userFontDpi.isEmpty()) {
        const int desktopPixels = qRound(QApplication::font().pointSizeF() * userFontDpi.toDouble() / 72);
        QCOMPARE(QFontInfo(window->menus()->menuBar()->font()).pixelSize(), desktopPixels);
    }
}

// Whatever resolution the desktop gives its fonts.
void TestInterfaceFont::panelTextsKeepTheirPixelSize_data()
{
    QTest::addColumn<QWidget *>("widget");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("panel") << static_cast<QWidget *>(window->form()->midi_channel_label) << 11;
    QTest::newRow("small print") << static_cast<QWidget *>(window->form()->label) << 9;
    QTest::newRow("dialog") << static_cast<QWidget *>(window->firmwareDialogs()->aboutUi()->title) << 11;
}

void TestInterfaceFont::panelTextsKeepTheirPixelSize()
{
    QFETCH(QWidget *, widget);
    QFETCH(int, pixelSize);
    widget->ensurePolished();
    QCOMPARE(widget->font().pixelSize(), pixelSize);
}

int main(int argc, char *argv[])
{
    userFontDpi = qgetenv("QT_FONT_DPI");
    InterfaceFont::prepare();
    QApplication app(argc, argv);
    TestInterfaceFont test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interfacefont.moc"
