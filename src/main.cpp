#include "interfaceFont.h"
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    InterfaceFont::prepare();
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
