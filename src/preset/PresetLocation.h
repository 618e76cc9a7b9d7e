#pragma once

#include <QString>

// Decides where the musician's preset file lives. In a writable application folder (the build
// tree, a portable copy) it is the shipped preset itself, read and written in place. An
// installed editor, or one whose shipped presets folder cannot be written, keeps it in the
// user's data folder instead, made on first start from the shipped factory preset: the shipped
// files are never written there.
class PresetLocation
{
public:
    // The preset file, relative to the shipped folder and to the user's data folder.
    static constexpr char relativePath[] = "presets/nplank.json";

    // The preset file to read and write. In the user's data folder its folder is made, and a
    // missing file is copied whole from the factory preset.
    static QString prepare();

    // True when the preset lives in the user's data folder.
    static bool inUserDataFolder();

private:
    static void copyFactoryPreset(const QString &to);
};
