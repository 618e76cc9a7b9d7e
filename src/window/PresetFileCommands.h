#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class NoticeDialog;
class PresetHistory;
class PresetInterface;
class QAction;
class QMenu;
class QSettings;
class QWidget;

// The File menu's commands: preset files in the editor's own format, and the preset's SysEx
// message for librarians. Opening or importing replaces the current preset as one step of the
// history, shows it, saves it as the current preset and sends it as an edit does; a file that
// cannot be used is refused with a notice that says why, and the current preset stays as it was.
class PresetFileCommands : public QObject
{
    Q_OBJECT

public:
    enum class Choice { OpenPreset, SavePresetAs, ExportSysEx, ImportSysEx };
    // Asks where a file is or goes; an empty path when the musician cancels.
    using Chooser = std::function<QString(Choice)>;

    PresetFileCommands(PresetInterface *store, PresetHistory *history, NoticeDialog *notices, QSettings *settings,
                       QWidget *window);

    // Adds the commands to the menu, in their order.
    void addTo(QMenu *menu);
    // In place of the file dialogs.
    void setChooser(const Chooser &chooser);
    void setEnabled(bool enabled);

    void openPreset(const QString &path);
    void savePresetAs(const QString &path);
    void exportSysEx(const QString &path);
    void importSysEx(const QString &path);
    // Most recent first.
    QStringList recentFiles() const;

signals:
    // The preset opened or imported: the window shows it.
    void presetReplaced(const QVariantMap &preset);

private:
    QString fileDialog(Choice choice) const;
    void choose(Choice choice, void (PresetFileCommands::*command)(const QString &));
    void replacePreset(const QVariantMap &preset);
    void remember(const QString &path);
    void fillRecentMenu();
    void refuse(const QString &headline, const QString &message);

    PresetInterface *store;
    PresetHistory *history;
    NoticeDialog *notices;
    QSettings *settings;
    QWidget *window;
    Chooser chooser;
    QList<QAction *> actions;
    QMenu *recentMenu = nullptr;
    bool enabled = true;
};
