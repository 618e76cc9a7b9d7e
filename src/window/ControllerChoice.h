#pragma once

#include "ports/MidiManager.h"

#include <QList>
#include <QObject>
#include <QString>

class NoticeDialog;
class QActionGroup;
class QMenu;
class QSettings;
class SysexManager;

// Which N-Plank the editor talks to when several are attached. Hardware > Controller lists each
// one by its port's name and its client; the one chosen is talked to from then on and
// remembered in the user's settings for the next start. When the one talked to leaves while
// another stays, the musician is told, and the editor turns to the other only if they say so.
class ControllerChoice : public QObject
{
    Q_OBJECT

public:
    ControllerChoice(QMenu *menu, SysexManager *device, QSettings *settings, NoticeDialog *notices, QObject *parent);

    // The menu entry of an attached N-Plank: "N-Plank MIDI 1 (client 24, N-Plank)".
    static QString entryText(const MidiManager::ListedPort &port);

private:
    void fillMenu();
    void choose(int client);
    void askAboutOther(const MidiManager::ListedPort &gone, const QList<MidiManager::ListedPort> &others);

    QMenu *menu;
    // One for the menu's life: its entries are made afresh at each filling.
    QActionGroup *entries;
    SysexManager *device;
    QSettings *settings;
    NoticeDialog *notices;
};
