#pragma once

#include "monitor/KeyMapping.h"
#include "monitor/KeysState.h"
#include "ports/MidiMessage.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <optional>

class LevelMeter;
class LiveKeyboard;
class QLabel;
class QPlainTextEdit;

// The monitor's Keys view: what the controller plays, as a picture of its keys and bend pad
// (LiveKeyboard), with the velocity, pressure and tilt the key touched last had as numbers,
// meters for the bend pad, channel pressure and pitch bend, and the last value of every other
// controller number. Its labels are the preset's: the note, channel and controller numbers of
// each key and of the keyboard's pressure and tilt.
//
// A message only changes what it holds (KeysState); what it shows is drawn at most once a frame,
// and only while it is shown, so however fast messages come nothing queues and nothing else is
// redrawn.
class KeysView : public QWidget
{
    Q_OBJECT

public:
    enum Meter { BendPadPressure, BendPadTilt, ChannelPressure, PitchBend };
    static constexpr int meterCount = 4;
    // The shortest time between two frames, in milliseconds: one frame at 60 Hz.
    static constexpr int frameMs = 16;

    explicit KeysView(QWidget *parent = nullptr);

    // What the last frame showed.
    const KeysState &shown() const;
    LiveKeyboard *keyboard() const { return m_keyboard; }
    LevelMeter *meter(Meter meter) const { return m_meters[meter]; }
    QLabel *meterCaption(Meter meter) const { return m_meterCaptions[meter]; }
    QLabel *touchedKey() const { return m_touchedKey; }
    // The velocity, pressure and tilt of the key touched last.
    QLabel *velocity() const { return m_readings[0]; }
    QLabel *pressure() const { return m_readings[1]; }
    QLabel *tilt() const { return m_readings[2]; }
    QLabel *keyboardStreams() const { return m_keyboardStreams; }
    QPlainTextEdit *controllers() const { return m_controllers; }

public slots:
    void take(const MidiMessage &message);
    void showPreset(const QVariantMap &preset);
    void clear();

signals:
    // A frame has shown what had come.
    void frameShown();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void requestFrame();
    void showFrame();
    void showTouchedKey(const KeysState &state);
    void showControllers(const KeysState &state);

    KeyMapping m_mapping;
    KeysState m_state;
    QTimer m_frameTimer;
    QElapsedTimer m_sinceFrame;
    std::optional<int> m_describedKey; // the key the line above the numbers names

    LiveKeyboard *m_keyboard;
    QLabel *m_touchedKey;
    std::array<QLabel *, 3> m_readings;
    std::array<QLabel *, meterCount> m_meterCaptions;
    std::array<LevelMeter *, meterCount> m_meters;
    QLabel *m_keyboardStreams;
    QPlainTextEdit *m_controllers;
};
