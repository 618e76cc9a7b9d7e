#pragma once

#include <QObject>
#include <QString>

class FieldHints;
class QSpinBox;

// Controller numbers 120 to 127 are the channel mode messages: most synthesizers take them as
// All Sound Off, All Notes Off and the like, not as a controller to play. Pressure or tilt sent on
// one of them is allowed, with a caution under its field saying what the number does.
class ChannelModeCaution : public QObject
{
    Q_OBJECT

public:
    ChannelModeCaution(FieldHints *hints, QSpinBox *pressureField, QSpinBox *tiltField);

    // The caution for a controller number; empty for one that is no channel mode message.
    static QString cautionFor(int controller);

private:
    void follow(QSpinBox *field);

    FieldHints *hints;
};
