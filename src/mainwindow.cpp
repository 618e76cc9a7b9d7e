#include "mainwindow.h"

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle("N-Plank Editor");
    setObjectName("MainWindow");
    setGeometry(400, 35, 340, 563);
    setFixedSize(340, 563);
}
