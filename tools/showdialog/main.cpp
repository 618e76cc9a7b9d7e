// Opens the editor window with one of its dialogs shown over the dimmed panel, or with the
// keyboard focus on one of its widgets, so that tools/screenshot.sh can take a picture of it:
//
//     showdialog about|fwood|progress|complete|settings|missing|notice
//     showdialog focus <object name>
//
// Settings and resource files go to a temporary folder: the user's own are never touched.

#include "dialogHosts.h"
#include "interfaceFont.h"
#include "mainwindow.h"
#include "noticeDialog.h"
#include "resourceFolder.h"
#include "ui_fwoodDialogForm.h"

#include <QApplication>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

int main(int argc, char *argv[])
{
    InterfaceFont::prepare();
    QApplication app(argc, argv);
    QTemporaryDir home;
    ResourceFolder::setOverride(home.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());

    MainWindow window;
    // What the device link would report for an older controller.
    window.fwoodUi->found->setText("0.9.0");
    const QMap<QString, std::function<void()>> dialogs{
        {"about", [&] { window.dialogs->open(window.aboutHost); }},
        {"fwood", [&] { window.dialogs->open(window.fwoodHost); }},
        {"progress", [&] { window.dialogs->open(window.fwProgressHost); }},
        {"complete", [&] { window.dialogs->open(window.fwUpdateCompleteHost); }},
        {"settings", [&] { window.dialogs->open(window.settingsHost); }},
        {"missing",
         [&] {
             window.slotFirmwareFileMissing("bootloader file doesn't exist " + home.path() +
                                            "/Resources/N-Plank_EnterBootloader.syx");
         }},
        // A notice with long texts and the most buttons one can have.
        {"notice",
         [&] {
             window.notices->show({"A notice in the editor's look",
                                   "Its message wraps within the dialog, and a path such as " + home.path() +
                                       "/Resources/presets/nplank.json can be selected and copied.",
                                   {"Try Again", "Save As...", "Quit"}, 0, -1, {}});
         }},
        {"focus",
         [&] {
             if (auto *widget = window.findChild<QWidget *>(app.arguments().value(2)))
                 widget->setFocus(Qt::TabFocusReason);
         }},
    };
    const auto open = dialogs.value(app.arguments().value(1));
    if (!open) {
        std::fprintf(stderr, "usage: showdialog %s\n", qPrintable(QStringList(dialogs.keys()).join('|')));
        return 2;
    }

    // Active, as the user sees it: the focused widget shows its focus.
    window.show();
    window.activateWindow();
    open();
    return app.exec();
}
