#pragma once

#include <QString>

class QSettings;

// Decides where the musician's preset file lives. In a writable application folder (the build
// tree, a portable copy) it is the shipped preset itself, read and written in place. An
// installed editor, or one whose shipped presets folder cannot be written, keeps it in the
// user's data folder instead, made on first start from the shipped factory preset: the shipped
// files are never written there.
//
// With a memory (the user's settings), the editor keeps using the file it last saved, for as
// long as that file can still take a save, wherever the rule above would now put it: a folder
// that turned read-only and writable again never brings back an older file. Only when the last
// saved file is gone or can no longer be written does the preset move to where the rule puts
// it, taking that file's content along, once. Each application folder has its own memory.
class PresetLocation
{
public:
    // The preset file, relative to the shipped folder and to the user's data folder.
    static constexpr char relativePath[] = "presets/nplank.json";

    // The preset file that prepare() gives, without making or copying anything.
    static QString decide(const QSettings *memory);

    // The preset file to read and write. In the user's data folder its folder is made, and a
    // missing file is copied whole from the factory preset. When the preset moves away from the
    // file last saved, movedFrom is set to that file, whose content is now at the new place;
    // keptAside to where a different file found at the new place was kept (KeptCopy), if any.
    static QString prepare(QSettings *memory = nullptr, QString *movedFrom = nullptr, QString *keptAside = nullptr);

    // Notes the file as the one last saved.
    static void remember(QSettings *memory, const QString &path);

    // True when the preset lives in the user's data folder.
    static bool inUserDataFolder();

private:
    static QString standardPath();
    static QString prepareStandard();
    static QString lastSaved(const QSettings *memory);
    static bool takesSaves(const QString &path);
    static bool moveTo(const QString &to, const QString &from, QString *keptAside);
    static void copyFactoryPreset(const QString &to);
};
