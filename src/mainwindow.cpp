#include "mainwindow.h"

#include "interfaceFont.h"
#include "ui_mainwindow.h"

#include <QSettings>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , userSettings(nullptr)
    , ui(new Ui_MainWindow)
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

    filterEveryWidget();
    InterfaceFont::loadShipped();
    fillBendTables();
}

MainWindow::~MainWindow()
{
    delete ui;
}

// Every widget, including the spin boxes' inner line edits: tool tips follow the user's switch,
// and no platform focus ring is drawn around a focused field.
void MainWindow::filterEveryWidget()
{
    for (QWidget *widget : findChildren<QWidget *>()) {
        widget->installEventFilter(&toolTipFilter);
        widget->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
}

// The controller's own values around the centre 64; they follow no single formula.
void MainWindow::fillBendTables()
{
    bendMinValues = {64, 58, 53, 48, 43, 37, 32, 27, 22, 16, 11, 6, 0};
    bendMaxValues = {64, 69, 74, 79, 85, 90, 95, 100, 106, 111, 116, 121, 127};
}
