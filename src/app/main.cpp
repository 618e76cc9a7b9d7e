/*
 * Answers --help and --version before Qt starts, then creates the application, installs the log
 * filter and applies the application identity. It decides the preset path and claims it: a
 * handed-over start exits with 0, and a file held by an editor that does not answer gets a notice,
 * then exit code 1 once the event loop ends. Only a claimed file gets a MainWindow, which comes to
 * the front when a later start asks for it; the claim follows the file the preset is saved to.
 */
#include "app/PresetFileClaim.h"
#include "app/RepeatedLogLines.h"
#include "dialogs/NoticeWindow.h"
#include "dialogs/PresetNotices.h"
#include "preset/PresetInterface.h"
#include "preset/PresetLocation.h"
#include "window/ApplicationIdentity.h"
#include "window/InterfaceFont.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QSettings>

#include <cstdio>
#include <cstring>

namespace {

const char kHelp[] =
    "Usage: nplank-editor [OPTION]...\n"
    "Edits the settings of the N-Plank, a 25-key USB MIDI controller: its MIDI channel, pressure\n"
    "and tilt controller numbers, bend ranges and sensitivities. Edits are sent to the controller\n"
    "half a second after the last one and kept in the preset file; the editor also updates the\n"
    "controller's firmware.\n"
    "\n"
    "  -h, --help       show this help and exit\n"
    "  -v, --version    show the version and exit\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are accepted too.\n"
    "\n"
    "Files:\n"
    "  The preset is kept in ~/.local/share/OrvalixInstruments/N-Plank Editor/presets/nplank.json,\n"
    "  made on the first start from the factory preset in share/nplank-editor/presets/ under the\n"
    "  installation prefix. Run from an application folder whose Resources/presets/ can be\n"
    "  written, the editor keeps the preset there instead. Once it has saved the preset, it keeps\n"
    "  using that file for as long as the file can be written. The firmware files are looked for\n"
    "  in the user's data folder first, then in the folder of the shipped files.\n"
    "\n"
    "A second start on the same preset file brings the running editor to the front.\n";

// --help and --version are answered before Qt starts, so that they need no display.
bool answeredTextOption(int argc, char *argv[])
{
    // Arguments are checked in order and the first text option wins, so "-v -h" prints the
    // version.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kHelp, stdout);
            return true;
        }
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            // NPLANK_VERSION is joined to the literal at compile time, so it has to be a string
            // literal.
            std::puts("nplank-editor " NPLANK_VERSION);
            return true;
        }
    }
    return false;
}

}

int main(int argc, char *argv[])
{
    if (answeredTextOption(argc, argv))
        return 0;
    InterfaceFont::prepare();
    // Takes the images' "@2x" versions on screens of twice the density.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    // Installed after QApplication exists; messages from then on pass through the filter.
    RepeatedLogLines::install();
    ApplicationIdentity::apply();

    // One editor per preset file: a second start brings the first to the front, and opens
    // nothing itself.
    PresetFileClaim claim;
    // Made after the identity is applied, since the default QSettings constructor takes the
    // organisation and application names from the application.
    const QSettings memory;
    const QString presetPath = PresetLocation::decide(&memory);
    // The claim comes before any window, so a second start opens nothing of its own.
    switch (claim.claim(presetPath)) {
    case PresetFileClaim::Outcome::HandedOver:
        return 0;
    case PresetFileClaim::Outcome::HeldElsewhere: {
        InterfaceFont::loadShipped();
        NoticeWindow held(PresetNotices::heldByAnotherEditor(presetPath));
        held.show();
        // The event loop runs until it quits, normally when the notice closes.
        app.exec();
        return 1;
    }
    case PresetFileClaim::Outcome::Claimed:
        break;
    }

    MainWindow window;
    QObject::connect(&claim, &PresetFileClaim::anotherStartAsked, &window, [&window] {
        // showNormal brings a minimised window back before it is raised and activated.
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    // Each save passes the preset's path, and the claim moves to it unless another editor holds
    // that file.
    QObject::connect(window.presetInterface(), &PresetInterface::signalSaved, &claim, &PresetFileClaim::follow);
    window.show();
    return app.exec();
}
