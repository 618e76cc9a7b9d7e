#include "window/InterfaceFont.h"

#include "preset/ResourceFolder.h"

#include <QFont>
#include <QFontDatabase>

namespace {

const char kDesignFamily[] = "Futura PT";

// SIL Open Font License; Debian's fonts-league-spartan.
const char kFreeFamily[] = "League Spartan";

}

// The panel and its dialogs give their texts pixel sizes in their own style sheets, so they keep
// their designed size whatever the desktop's font resolution; the menu bar, the system's dialogs
// and every program the editor starts keep the desktop's own font settings.
void InterfaceFont::prepare()
{
    QFont::insertSubstitution(kDesignFamily, kFreeFamily);
}

void InterfaceFont::loadShipped()
{
    QFontDatabase::addApplicationFont(ResourceFolder::shippedFolder() + "FuturaPT-Book.otf");
}
