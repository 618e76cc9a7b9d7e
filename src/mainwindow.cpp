#include "mainwindow.h"

#include "interfaceFont.h"
#include "ui_aboutDialogForm.h"
#include "ui_fwProgressDialogForm.h"
#include "ui_fwUpdateCompleteDialogForm.h"
#include "ui_fwoodDialogForm.h"
#include "ui_mainwindow.h"
#include "ui_settingsDialogForm.h"

#include <QSettings>

namespace {

// The firmware version this editor ships with and expects on the controller.
const char kExpectedFirmware[] = "1.0.0";

}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , userSettings(nullptr)
    , overlay(new QWidget(this))
    , aboutHost(new QWidget(this))
    , fwoodHost(new QWidget(this))
    , fwUpdateCompleteHost(new QWidget(this))
    , fwProgressHost(new QWidget(this))
    , settingsHost(new QWidget(this))
    , ui(new Ui_MainWindow)
    , aboutUi(new Ui_aboutDialogForm)
    , fwoodUi(new Ui_fwoodDialogForm)
    , fwProgressUi(new Ui_fwProgressDialogForm)
    , fwUpdateCompleteUi(new Ui_fwUpdateCompleteDialogForm)
    , settingsUi(new Ui_settingsDialogForm)
{
    QCoreApplication::setApplicationName("N-Plank Editor");
    QCoreApplication::setOrganizationName("OrvalixInstruments");
    QCoreApplication::setOrganizationDomain("orvalix.com");
    // Identified by the names just set, so created after them.
    userSettings = new QSettings(this);

    ui->setupUi(this);
    setWindowTitle("N-Plank Editor");
    setObjectName("MainWindow");
    setGeometry(400, 35, width(), height());
    setFixedSize(width(), height());

    setUpDialogHosts();
    filterEveryWidget();
    setUpOverlay();
    InterfaceFont::loadShipped();
    fillBendTables();
}

MainWindow::~MainWindow()
{
    delete ui;
    delete aboutUi;
    delete fwoodUi;
    delete fwProgressUi;
    delete fwUpdateCompleteUi;
    delete settingsUi;
}

void MainWindow::setUpDialogHosts()
{
    aboutHost->hide();
    aboutUi->setupUi(aboutHost);
    centre(aboutHost, aboutHost->size());
    aboutUi->expected->setText(kExpectedFirmware);
    aboutUi->ok->setDefault(true);
    aboutUi->ok->setText("OK");

    fwoodHost->hide();
    fwoodUi->setupUi(fwoodHost);
    centre(fwoodHost, fwoodHost->size());
    fwoodUi->expected->setText(kExpectedFirmware);
    fwoodUi->update->setDefault(true);

    fwUpdateCompleteHost->hide();
    fwUpdateCompleteUi->setupUi(fwUpdateCompleteHost);
    centre(fwUpdateCompleteHost, fwUpdateCompleteUi->warningFrameDialog->size());
    fwUpdateCompleteUi->ok->setDefault(true);

    fwProgressHost->hide();
    fwProgressUi->setupUi(fwProgressHost);
    centre(fwProgressHost, fwProgressUi->warningFrameDialog->size());
    // A range of 0 to 0 makes the bar an endless busy indicator: the transfer reports no progress.
    fwProgressUi->progressBar->setMaximum(0);

    settingsHost->hide();
    settingsUi->setupUi(settingsHost);
    centre(settingsHost, settingsHost->size());
}

// Halves truncate, so an odd size leaves the extra pixel right of and below the centre.
void MainWindow::centre(QWidget *host, const QSize &size)
{
    const QPoint topLeft(width() / 2 - size.width() / 2, height() / 2 - size.height() / 2);
    host->setGeometry(QRect(topLeft, size));
}

// Every widget, including the spin boxes' inner line edits and the dialogs' widgets: tool tips
// follow the user's switch, and no platform focus ring is drawn around a focused field.
void MainWindow::filterEveryWidget()
{
    for (QWidget *widget : findChildren<QWidget *>()) {
        widget->installEventFilter(&toolTipFilter);
        widget->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
}

void MainWindow::setUpOverlay()
{
    overlay->hide();
    overlay->setGeometry(rect());
    overlay->setStyleSheet("background: rgba(0,0,0,200);");
}

// The controller's own values around the centre 64; they follow no single formula.
void MainWindow::fillBendTables()
{
    bendMinValues = {64, 58, 53, 48, 43, 37, 32, 27, 22, 16, 11, 6, 0};
    bendMaxValues = {64, 69, 74, 79, 85, 90, 95, 100, 106, 111, 116, 121, 127};
}
