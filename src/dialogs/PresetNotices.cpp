/*
 * Builds the notices about the preset file: one that could not be used, saved or taken as it was,
 * values brought into range, a moved file, a kept copy, and a file held by another editor. Paths
 * are shown with the platform's separators. Notices with choices name their buttons and set the
 * ones Return and Escape press by named indices. None of them sets a callback, so the caller
 * attaches one to act on the index pressed.
 */
#include "dialogs/PresetNotices.h"

#include "preset/PresetSchema.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

// A notice lists this many keys by name, then says how many more there are.
constexpr int kKeysListed = 8;

// Converts the path to the platform's own separators, such as backslashes on Windows.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// "CC stream 1: Control number", one a line, as All Settings names them.
QString keyList(const QStringList &keys)
{
    // Keys the schema does not know are listed as they are. Example: 10 keys list 8 and end with
    // "and 2 more".
    QStringList lines;
    for (const QString &key : keys.mid(0, kKeysListed)) {
        const PresetSchema::Parameter *parameter = PresetSchema::instance().find(key);
        lines << (parameter ? QStringLiteral("%1: %2").arg(parameter->section, parameter->name) : key);
    }
    if (keys.size() > kKeysListed)
        lines << QStringLiteral("and %1 more").arg(keys.size() - kKeysListed);
    return lines.join(QLatin1Char('\n'));
}

// One key reads "a value" and three keys read "3 values".
QString valueCount(const QStringList &keys)
{
    return keys.size() == 1 ? QStringLiteral("a value") : QStringLiteral("%1 values").arg(keys.size());
}

}

// Adds a full stop only when the reason lacks one, so "Disk full" and "Disk full." both end as
// "Disk full.".
QString PresetNotices::sentence(const QString &reason)
{
    return reason.endsWith(QLatin1Char('.')) ? reason : reason + QLatin1Char('.');
}

// With no kept copy the headline says the file was not used; with one, the path of the copy set
// aside ends the message.
NoticeDialog::Notice PresetNotices::factoryPresetLoaded(const QString &path, const QString &reason, const QString &keptCopy)
{
    NoticeDialog::Notice notice;
    notice.headline = keptCopy.isEmpty() ? "Preset file not used" : "Damaged preset file set aside";
    notice.message = QString("The preset file could not be used. %1\n\n%2\n\nThe factory settings were loaded.")
                         .arg(reason, shown(path));
    if (!keptCopy.isEmpty())
        notice.message += QString(" The damaged file was kept as:\n\n%1").arg(shown(keptCopy));
    return notice;
}

// The fields are, in order: headline, message, buttons, Return's button, Escape's button, and an
// empty callback. Try Again answers both keys.
NoticeDialog::Notice PresetNotices::saveFailed(const QString &path, const QString &reason)
{
    return {"The preset could not be saved",
            QString("%1\n\n%2\n\nTry again, save the preset in another file, or quit without saving: the settings "
                    "not yet saved are then lost.")
                .arg(shown(path), reason),
            {"Try Again", "Save Elsewhere...", "Quit Without Saving"},
            TryAgain,
            TryAgain,
            {}};
}

// Return presses the button at TryAgainNow and Escape the one at Later, so dismissing the notice
// puts the save off.
NoticeDialog::Notice PresetNotices::saveFailedWhileRunning(const QString &path, const QString &reason)
{
    return {"The preset could not be saved",
            QString("%1\n\n%2\n\nYour latest settings are in the editor but not in the file: if the editor ended "
                    "now, they would be lost. Try again once the file can be written, or save the preset in another "
                    "file, where the editor keeps it from then on. Until it is saved, the window's title says so.")
                .arg(shown(path), reason),
            {"Try Again", "Save Elsewhere...", "Later"},
            TryAgainNow,
            Later,
            {}};
}

// Keeps the default single OK button; sentence() makes sure the reason ends with a full stop.
NoticeDialog::Notice PresetNotices::notSavedIn(const QString &path, const QString &reason)
{
    NoticeDialog::Notice notice;
    notice.headline = "Preset not saved";
    notice.message = QString("%1 could not be written. %2").arg(shown(path), sentence(reason));
    return notice;
}

// Keep Mine answers both Return and Escape.
NoticeDialog::Notice PresetNotices::changedElsewhere(const QString &path)
{
    return {"Another program changed the preset file",
            QString("%1\n\nThe file has changed since the editor read it, and your latest settings are not in it "
                    "yet. Reload theirs to use the file as it is now; keep yours to save your settings in its place, "
                    "the other file kept beside it; or save yours in another file.")
                .arg(shown(path)),
            {"Reload Theirs", "Keep Mine", "Save Mine Elsewhere..."},
            KeepMine,
            KeepMine,
            {}};
}

// An empty keptCopy turns the last paragraph into a note that the original could not be set aside
// yet.
NoticeDialog::Notice PresetNotices::broughtIntoDomain(const QString &path, const QStringList &keys, const QString &keptCopy)
{
    NoticeDialog::Notice notice;
    notice.headline = "Settings brought into range";
    notice.message = QString("The preset file held %1 the N-Plank cannot take:\n\n%2\n\nEach is set to the nearest "
                             "value it takes: what the window shows is what the N-Plank gets.\n\n%3")
                         .arg(valueCount(keys), keyList(keys), shown(path));
    notice.message += keptCopy.isEmpty()
                          ? QString("\n\nThe file as it was could not be kept aside yet: it is left as it is until it can be.")
                          : QString("\n\nThe file as it was is kept as:\n\n%1").arg(shown(keptCopy));
    return notice;
}

NoticeDialog::Notice PresetNotices::openedWithValuesBroughtIn(const QString &path, const QStringList &keys)
{
    NoticeDialog::Notice notice;
    notice.headline = "Settings brought into range";
    notice.message = QString("%1\n\nThis file held %2 the N-Plank cannot take:\n\n%3\n\nEach is set to the nearest "
                             "value it takes. The file itself is left as it is.")
                         .arg(shown(path), valueCount(keys), keyList(keys));
    return notice;
}

NoticeDialog::Notice PresetNotices::locationChanged(const QString &from, const QString &to, const QString &keptAside)
{
    NoticeDialog::Notice notice;
    notice.headline = "Your preset file has moved";
    // The file is checked when the notice is built: if it is missing the message says it is gone,
    // otherwise it says the file could not be written.
    const bool gone = !QFileInfo(from).isFile();
    notice.message = QString("The editor last saved your preset in:\n\n%1\n\n%2 From now on it keeps your preset in:"
                             "\n\n%3")
                         .arg(shown(from),
                              gone ? QString("That file is gone.")
                                   : QString("That file can no longer be written; its settings were taken along."),
                              shown(to));
    if (!keptAside.isEmpty())
        notice.message += QString("\n\nThe file that was there before is kept as:\n\n%1").arg(shown(keptAside));
    return notice;
}

NoticeDialog::Notice PresetNotices::goodCopyFound(const QString &path, const QString &reason, const QString &copy)
{
    NoticeDialog::Notice notice;
    notice.headline = "A copy of your preset was kept";
    // The copy's date is its last modification time, in the short format of the default locale.
    const QString when = QLocale().toString(QFileInfo(copy).lastModified(), QLocale::ShortFormat);
    notice.message = QString("The preset file could not be used. %1\n\n%2\n\nA copy of it was kept on %3, before the "
                             "editor rewrote it:\n\n%4\n\nUse the copy, or start from the factory settings (the copy "
                             "stays where it is).")
                         .arg(reason, shown(path), when, shown(copy));
    // Return uses the copy, while Escape falls back to the factory settings.
    notice.buttons = QStringList{"Use the Copy", "Factory Settings"};
    notice.acceptButton = UseTheCopy;
    notice.escapeButton = FactorySettings;
    return notice;
}

// Keeps the default OK button alone, since this notice offers no choice.
NoticeDialog::Notice PresetNotices::heldByAnotherEditor(const QString &path)
{
    NoticeDialog::Notice notice;
    notice.headline = "The preset file is open in another editor";
    notice.message = QString("%1\n\nAnother N-Plank Editor has this preset file open but does not answer, so this "
                             "one opens nothing. Close the other editor, or end it if it no longer responds, then "
                             "start again.")
                         .arg(shown(path));
    return notice;
}
