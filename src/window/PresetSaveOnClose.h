#pragma once

#include <QObject>
#include <QString>

class NoticeDialog;
class PresetInterface;
class QWidget;

// Saves the preset when the window closes. When that fails the window stays open and the
// musician chooses: try again (the same file), save the preset in another file (the preset file
// from then on), or quit without saving. When another program has changed the file, the window
// closes once the musician has said whose preset the file keeps.
class PresetSaveOnClose : public QObject
{
    Q_OBJECT

public:
    PresetSaveOnClose(PresetInterface *store, NoticeDialog *notices, QWidget *window);

    // For the window's close handler: true once the preset is saved or the musician has let it
    // go; otherwise the musician is asked and the window must stay open.
    bool allowsClose();

private:
    void ask(const QString &path, const QString &reason);
    void saveElsewhere(const QString &failedPath, const QString &failedReason);
    // Writes the preset to a file of the musician's choice, and closes the window once it is there.
    void saveAs(const QString &path);
    void closeWindow();

    PresetInterface *store;
    NoticeDialog *notices;
    QWidget *window;
    bool asking = false;
    bool letGo = false; // saved elsewhere, or the musician chose to quit without saving
    bool closeWhenSaved = false; // the close waits for the answer about another program's change
};
