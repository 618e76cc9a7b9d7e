#pragma once

#include <QString>

// Where the files that ship with the editor live: the folder above the executable's folder,
// with a trailing separator (the bundle's Contents/ on macOS, the application folder on Linux).
// The preset file, the font and the firmware files are found by appending "Resources/...".
namespace ResourceFolder {

QString path();

// Points path() at another folder (a test's temporary folder); an empty text restores the
// application's own.
void setOverride(const QString &folder);

}
