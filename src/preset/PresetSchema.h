#pragma once

#include "preset/ParameterDomain.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVariant>
#include <QVector>

// Every key of the preset as a musician meets it: the block and section it belongs to, a
// readable name, the values it may hold, and whether the preset message carries it. Derived from
// the encoder's tables (sending order, widths, value groups) and the factory preset, so that
// editors, checks and the bringing of a value into its domain all agree with the message.
class PresetSchema
{
public:
    enum class Block { Global, KeyboardStreams, Keys, BendPad, CvInputs, CvOutputs, GateAndPitch };
    static constexpr int blockCount = 7;

    struct Parameter
    {
        QString key;
        Block block;
        // "Key 4", "Pitch bend", "CV output 2"; the 25 keys count from 1, as the controller's
        // keys are numbered for the player.
        QString section;
        int sectionIndex; // the section's place in its block
        // From the key by one rule: "Keyboard_Global_Channel_Rotation_Active" is "Channel
        // rotation active" in the section "Global".
        QString name;
        ParameterDomain domain;
        bool transmitted;
        int width; // bytes in the preset message; 0 when not transmitted
        bool noteNumber;
        // Shown this much above the stored value: channels 1 to 16 are stored as 0 to 15.
        int shownOffset;
        // Shown in place of the domain's minimum, where that means something else than a number.
        QString specialText;
        // What else the key carries, for the musician; empty for most.
        QString remark;
    };

    static const PresetSchema &instance();

    // All 494 keys: by block, section and then in the message's order, untransmitted keys last.
    const QVector<Parameter> &parameters() const { return m_parameters; }
    // Null for a key the preset does not have.
    const Parameter *find(const QString &key) const;
    static QString blockTitle(Block block);

    // A key the preset does not have is in no domain, and is left as it is by clamped().
    bool contains(const QString &key, const QVariant &value) const;
    QVariant clamped(const QString &key, const QVariant &value) const;
    // The preset with each value outside its key's domain clamped, the keys of those values added
    // to changed (in key order); values within their domains and keys the preset does not have
    // stay as they are.
    QVariantMap withinDomains(QVariantMap preset, QStringList *changed) const;

private:
    PresetSchema();

    QVector<Parameter> m_parameters;
    QHash<QString, int> m_positions;
};
