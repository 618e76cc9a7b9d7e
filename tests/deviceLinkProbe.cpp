// The device link alone in an event loop, linked as the editor is: against the system's
// libasound, with no virtual sequencer of its own. Run under the LD_PRELOAD virtual sequencer
// by against_simulated_controller.sh.

#include "sysexManager.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SysexManager link;
    return app.exec();
}
