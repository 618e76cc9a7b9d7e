#pragma once

#include <QString>

// Where the files that ship with the editor live, and where the musician's own files go. Two
// layouts: an application folder (the build tree, a portable copy) keeps the shipped files in
// Resources/ beside the executable's folder; an installed editor finds them under its prefix,
// in share/nplank-editor/ beside bin/. Every folder is given with a trailing separator.
namespace ResourceFolder {

// The folder of the shipped files: the factory preset (presets/), the font, the firmware files.
QString shippedFolder();
// True when the editor runs from an installed prefix rather than an application folder.
bool isInstalled();
// The musician's own data folder (QStandardPaths::AppDataLocation); it may not exist yet.
QString userDataFolder();

// Takes another folder for the one above the executable's folder (a test's temporary folder);
// an empty text restores the application's own.
void setOverride(const QString &applicationFolder);
// Takes another folder for the user's data folder; an empty text restores the user's own.
void setUserDataOverride(const QString &folder);

}
