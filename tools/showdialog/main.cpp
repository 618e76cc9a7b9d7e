// Opens the editor window with one of its dialogs shown over the dimmed panel, so that
// tools/screenshot.sh can take a picture of it:
//
//     showdialog about|fwood|progress|complete|settings|missing
//
// Settings and resource files go to a temporary folder: the user's own are never touched.

#include "interfaceFont.h"
#include "mainwindow.h"
#include "resourceFolder.h"
#include "ui_fwoodDialogForm.h"

#include <QApplication>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    InterfaceFont::prepare();
    QApplication app(argc, argv);
    QTemporaryDir home;
    ResourceFolder::setOverride(home.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());

    MainWindow window;
    const QMap<QString, QWidget *> hosts{
        {"about", window.aboutHost},
        {"fwood", window.fwoodHost},
        {"progress", window.fwProgressHost},
        {"complete", window.fwUpdateCompleteHost},
        {"settings", window.settingsHost},
        {"missing", window.fwMissingHost},
    };
    QWidget *host = hosts.value(app.arguments().value(1));
    if (!host) {
        std::fprintf(stderr, "usage: showdialog %s\n", qPrintable(QStringList(hosts.keys()).join('|')));
        return 2;
    }
    // What the device link would report for an older controller, and for a missing file.
    window.fwoodUi->found->setText("0.9.0");
    window.slotFirmwareFileMissing("bootloader file doesn't exist " + home.path() + "/Resources/N-Plank_EnterBootloader.syx");

    window.show();
    window.overlay->show();
    window.overlay->raise();
    host->show();
    host->raise();
    return app.exec();
}
