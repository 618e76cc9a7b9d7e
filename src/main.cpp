#include "interfaceFont.h"
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    InterfaceFont::prepare();
    // Takes the images' "@2x" versions on screens of twice the density.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
