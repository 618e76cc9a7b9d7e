#include "interfaceFont.h"

#include "resourceFolder.h"

#include <QFont>
#include <QFontDatabase>

namespace {

const char kDesignFamily[] = "Futura PT";

// SIL Open Font License; Debian's fonts-league-spartan.
const char kFreeFamily[] = "League Spartan";

// The panel is laid out in points of 72 per inch (12pt is 12 pixels). League Spartan runs
// about a twelfth wider than Futura PT Book, so its points are taken at 66 per inch (12pt is
// 11 pixels) to keep every text inside its fixed label.
const char kFontDpi[] = "66";

}

void InterfaceFont::prepare()
{
    qputenv("QT_FONT_DPI", kFontDpi);
    QFont::insertSubstitution(kDesignFamily, kFreeFamily);
}

void InterfaceFont::loadShipped()
{
    QFontDatabase::addApplicationFont(ResourceFolder::shippedFolder() + "FuturaPT-Book.otf");
}
