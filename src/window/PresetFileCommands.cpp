/*
 * Builds the File menu's preset commands and runs them. Each action asks the chooser for a path
 * for its Choice and, when one comes back, calls the matching open, save, import or export method
 * with it. The default chooser shows the file dialogs described in a table, and setChooser can
 * replace it. Opening and importing go through replacePreset, which records the new preset as one
 * history step, writes it, emits presetReplaced and restarts the send delay. A file that cannot be
 * used is refused with a notice, and the store is left untouched. Opened and saved paths are
 * remembered in the settings, newest first, which sets the dialogs' starting folder and fills Open
 * Recent.
 */
#include "window/PresetFileCommands.h"

#include "dialogs/NoticeDialog.h"
#include "dialogs/PresetNotices.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"
#include "preset/PresetInterface.h"
#include "preset/PresetMessageReader.h"
#include "preset/PresetSchema.h"
#include "preset/RegularFile.h"
#include "preset/SysExEncode.h"
#include "window/PresetHistory.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace {

// Settings key for the recent paths as a string list; remember keeps at most kRecentCount of them,
// so a seventh file pushes the oldest off the end.
const char kRecentKey[] = "presetFiles/recent";
constexpr int kRecentCount = 6;

// One row per Choice: the dialog's caption and name filter, and whether it opens or saves.
struct ChoiceDialog
{
    PresetFileCommands::Choice choice;
    const char *caption;
    const char *filter;
    const char *suffix; // added to a name typed without one; null: the file is opened
};

// fileDialog looks up the row for its Choice. A suffix marks a save dialog, so Open and Import use
// getOpenFileName and the other two use getSaveFileName.
const ChoiceDialog kChoiceDialogs[] = {
    {PresetFileCommands::Choice::OpenPreset, "Open Preset", "N-Plank presets (*.json);;All files (*)", nullptr},
    {PresetFileCommands::Choice::SavePresetAs, "Save Preset As", "N-Plank presets (*.json)", "json"},
    {PresetFileCommands::Choice::ExportSysEx, "Export SysEx", "SysEx messages (*.syx)", "syx"},
    {PresetFileCommands::Choice::ImportSysEx, "Import SysEx", "SysEx messages (*.syx);;All files (*)", nullptr},
};

// Added to refusals that leave the store as it was; the leading space lets it follow a full
// sentence.
const QString kUnchanged = QStringLiteral(" Your current settings are unchanged.");

// Paths in notices and menu entries use the platform's separators, for example backslashes on
// Windows.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Why a file cannot be read, as the rest of a sentence.
QString unreadableReason(const RegularFile &file)
{
    // Folder and NotRegular get fixed wording; any other problem falls back to the reason
    // RegularFile gave, so that reason must read as the rest of a sentence.
    switch (file.problem) {
    case RegularFile::Problem::Folder:
        return QStringLiteral("it is a folder");
    case RegularFile::Problem::NotRegular:
        return QStringLiteral("it is not a regular file");
    default:
        return file.reason;
    }
}

}

// The window owns these commands and is the parent of their dialogs. The default chooser captures
// this, so it shows the real file dialogs until setChooser replaces it.
PresetFileCommands::PresetFileCommands(PresetInterface *store, PresetHistory *history, NoticeDialog *notices,
                                       QSettings *settings, QWidget *window)
    : QObject(window)
    , store(store)
    , history(history)
    , notices(notices)
    , settings(settings)
    , window(window)
    , chooser([this](Choice choice) { return fileDialog(choice); })
{
}

void PresetFileCommands::addTo(QMenu *menu)
{
    // Each action runs choose with its Choice and the method that takes the chosen path, and is
    // kept in actions so that setEnabled can switch it.
    auto add = [this, menu](const QString &text, const char *objectName, Choice choice,
                            void (PresetFileCommands::*command)(const QString &)) {
        QAction *action = menu->addAction(text);
        action->setObjectName(objectName);
        connect(action, &QAction::triggered, this, [this, choice, command] { choose(choice, command); });
        actions << action;
        return action;
    };
    add("Open Preset...", "openPreset", Choice::OpenPreset, &PresetFileCommands::openPreset)
        ->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_O));
    // The recent submenu sits between Open and Save As. Its menu action joins actions, but
    // fillRecentMenu sets its final enabled state.
    recentMenu = menu->addMenu("Open Recent");
    recentMenu->setObjectName("OpenRecentMenu");
    actions << recentMenu->menuAction();
    add("Save Preset As...", "savePresetAs", Choice::SavePresetAs, &PresetFileCommands::savePresetAs)
        ->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S));
    menu->addSeparator();
    add("Import SysEx...", "importSysEx", Choice::ImportSysEx, &PresetFileCommands::importSysEx);
    add("Export SysEx...", "exportSysEx", Choice::ExportSysEx, &PresetFileCommands::exportSysEx);
    // Fills the submenu at once, so paths remembered in earlier sessions appear.
    fillRecentMenu();
}

void PresetFileCommands::setChooser(const Chooser &newChooser)
{
    chooser = newChooser;
}

void PresetFileCommands::setEnabled(bool nowEnabled)
{
    enabled = nowEnabled;
    for (QAction *action : actions)
        action->setEnabled(enabled);
    // The loop above enables the recent submenu too; fillRecentMenu applies enabled again, along
    // with the check that the submenu is not empty.
    fillRecentMenu();
}

QString PresetFileCommands::fileDialog(Choice choice) const
{
    for (const ChoiceDialog &dialog : kChoiceDialogs) {
        if (dialog.choice != choice)
            continue;
        const QStringList recent = recentFiles();
        // With /a/b/p.json as the most recent path, the dialog opens in /a/b; with nothing
        // remembered, it opens in the home folder.
        const QString folder = recent.isEmpty() ? QDir::homePath() : QFileInfo(recent.first()).path();
        if (!dialog.suffix)
            return QFileDialog::getOpenFileName(window, dialog.caption, folder, dialog.filter);
        QString path = QFileDialog::getSaveFileName(window, dialog.caption, folder, dialog.filter);
        // A name typed without a suffix gets the row's suffix, so "lead" becomes "lead.json"; a
        // name with any suffix is kept. A cancel gives an empty path, which is returned unchanged.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + QLatin1String(dialog.suffix);
        return path;
    }
    // Reached only for a Choice that has no row in the table.
    return QString();
}

void PresetFileCommands::choose(Choice choice, void (PresetFileCommands::*command)(const QString &))
{
    const QString path = chooser(choice);
    // An empty path means the musician cancelled, and the command is not run.
    if (!path.isEmpty())
        (this->*command)(path);
}

void PresetFileCommands::openPreset(const QString &path)
{
    const PresetFile::Reading reading = PresetFile::read(path);
    // The function returns before replacePreset, so neither the store nor the history changes.
    if (reading.problem != PresetFile::Problem::None)
        return refuse(QStringLiteral("Preset not opened"),
                      QStringLiteral("%1 could not be opened. %2").arg(shown(path), reading.reason) + kUnchanged);
    replacePreset(reading.preset());
    // The path joins the recent list only after its preset is in place.
    remember(path);
    // The preset is still used with the changed values, and the musician is told which ones
    // changed.
    if (!reading.broughtIntoDomain.isEmpty())
        notices->show(PresetNotices::openedWithValuesBroughtIn(path, reading.broughtIntoDomain));
}

void PresetFileCommands::savePresetAs(const QString &path)
{
    // The document holds one member under PresetFile::presetMember. The store and the history are
    // not touched, and a failed write leaves the path out of the recent list.
    const QString problem = PresetFile::writeDocument(path, {{PresetFile::presetMember, store->preset()}});
    if (!problem.isEmpty())
        return notices->show(PresetNotices::notSavedIn(path, problem));
    remember(path);
}

void PresetFileCommands::exportSysEx(const QString &path)
{
    SysExEncode encoder;
    encoder.slotSysExEncodePreset(store->preset());
    // Writes the encoder's buffer for the stored preset. Exported files are not remembered.
    const QString problem = PresetFile::write(path, encoder.sysexBuffer);
    if (!problem.isEmpty())
        refuse(QStringLiteral("SysEx not exported"), QStringLiteral("%1 could not be written. %2").arg(shown(path), PresetNotices::sentence(problem)));
}

// The message carries most of the preset: what it does not (the fourth CC stream, the keys'
// pressure modes and the like) is kept from the current preset.
void PresetFileCommands::importSysEx(const QString &path)
{
    const QString headline = QStringLiteral("SysEx not imported");
    // Reads at most presetMessageSize bytes. A longer file comes back as TooLarge and is refused
    // below in its own wording, not with its RegularFile reason.
    const RegularFile file = RegularFile::read(path, SysExEncode::presetMessageSize);
    const bool tooLarge = file.problem == RegularFile::Problem::TooLarge;
    if (file.problem != RegularFile::Problem::None && !tooLarge)
        return refuse(headline, QStringLiteral("%1 cannot be read: %2.").arg(shown(path), unreadableReason(file)) + kUnchanged);
    const SysExEncode encoder;
    PresetMessageReader reader(encoder);
    // For a file longer than the message, tooLarge is set, the reader never runs, and the notice
    // gives the message size.
    const QString problem = tooLarge
                                ? QStringLiteral("it is longer than a preset message, %1 bytes").arg(SysExEncode::presetMessageSize)
                                : reader.read(file.bytes);
    if (!problem.isEmpty())
        return refuse(headline,
                      QStringLiteral("%1 cannot be imported: %2.").arg(shown(path), problem) + kUnchanged);
    QStringList broughtIn;
    // The message is laid over the current preset as FactoryPreset::completed returns it, so the
    // settings the message lacks keep their current values. The result is then brought into the
    // schema's domains, and the keys that changed are collected in broughtIn.
    replacePreset(PresetSchema::instance().withinDomains(reader.presetOver(FactoryPreset::completed(store->preset())),
                                                         &broughtIn));
    if (!broughtIn.isEmpty())
        notices->show(PresetNotices::openedWithValuesBroughtIn(path, broughtIn));
}

// Stored as one step, written as the current preset at once, shown, and sent after the quiet
// period as an edit is.
void PresetFileCommands::replacePreset(const QVariantMap &preset)
{
    // recordAsOneStep ends the step before and after the write, so a replacement never merges with
    // an edit in progress. The preset is captured by reference, which holds because the lambda
    // runs before recordAsOneStep returns.
    history->recordAsOneStep([this, &preset] { store->storePreset(preset); });
    store->slotWriteJson();
    // Emitted after the store holds the preset, so the window shows what is stored.
    emit presetReplaced(preset);
    store->restartSendDelay();
}

QStringList PresetFileCommands::recentFiles() const
{
    return settings->value(kRecentKey).toStringList();
}

void PresetFileCommands::remember(const QString &path)
{
    // Stored as an absolute path, so removeAll and prepend move a reopened file to the front: [b,
    // a] becomes [a, b] when a is opened again.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = recentFiles();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    settings->setValue(kRecentKey, QStringList(recent.mid(0, kRecentCount)));
    fillRecentMenu();
}

void PresetFileCommands::fillRecentMenu()
{
    // Rebuilt from the settings each time, so the entries match the stored list. It uses
    // recentMenu directly, so addTo must have run first.
    recentMenu->clear();
    for (const QString &path : recentFiles()) {
        // An & in a path is shown as it is, not taken for a shortcut mark.
        const QString text = shown(path).replace(QLatin1Char('&'), QLatin1String("&&"));
        // Each entry opens its path directly, without the chooser. A file that has since gone is
        // refused by openPreset like any other.
        connect(recentMenu->addAction(text), &QAction::triggered, this, [this, path] { openPreset(path); });
    }
    // Enabled only while the commands are enabled and at least one entry exists.
    recentMenu->menuAction()->setEnabled(enabled && !recentMenu->isEmpty());
}

void PresetFileCommands::refuse(const QString &headline, const QString &message)
{
    // These notices carry only a headline and a message, with no choice to answer.
    NoticeDialog::Notice notice;
    notice.headline = headline;
    notice.message = message;
    notices->show(notice);
}
