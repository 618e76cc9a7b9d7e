#pragma once

#include "ports/MidiMessage.h"

#include <QList>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <memory>

class PresetInterface;
class SysexManager;
class Ui_midiMonitorForm;

// Shows what the N-Plank sends while it is open, in one of two views: a list, one message a line
// as MidiMessageText reads it, newest at the bottom; or its keys (KeysView), labelled from the
// current preset. A window of its own beside the editor's rather than a dialog over the panel:
// the panel stays usable while the musician plays, so a new channel, controller number, bend
// range or sensitivity shows at once.
//
// It listens to the device link, and to the preset, only while it is shown and not paused;
// closed, it costs nothing. However fast messages come, the list is redrawn at most once per
// refresh interval, and only while it is shown; it and the messages waiting for it hold at most
// the history's number of lines. The keys are drawn at most once a frame.
class MidiMonitor : public QWidget
{
    Q_OBJECT

public:
    static constexpr int defaultHistoryLines = 1000;
    static constexpr int defaultRefreshMs = 50;

    // store: the preset the keys are labelled from. editorWindow: the window it opens beside;
    // as its child it goes when the editor quits.
    MidiMonitor(SysexManager *link, PresetInterface *store, QWidget *editorWindow);
    ~MidiMonitor() override;

    void setHistoryLines(int lines);
    void setRefreshInterval(int ms);
    bool isListening() const { return bool(listening); }

    const std::unique_ptr<Ui_midiMonitorForm> ui;

public slots:
    // Shows it beside the editor, listing from now on.
    void open();
    void showMessage(const MidiMessage &message);
    // Puts the lines that came since the last refresh into the list.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void lineUpColumns();
    void showView(bool keys);
    void placeBesideEditor();
    void updateListening();
    void updateStatus();
    void clear();

    SysexManager *link;
    PresetInterface *store;
    QMetaObject::Connection listening;
    QMetaObject::Connection followingPreset;
    QList<MidiMessage> waiting; // come but not listed yet, oldest first
    QTimer refreshTimer;
    int historyLines = defaultHistoryLines;
    QSize designedMinimum;
    bool placed = false;
};
