#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class PresetInterface;

// How the All Settings window changes the preset: through the store, as the panel does, so that
// every change is undone, sent after the quiet period, kept pending until the controller has it
// and saved once sent.
class PresetEditing : public QObject
{
    Q_OBJECT

public:
    // Runs a change as one step of the preset's history.
    using StepRecorder = std::function<void(const std::function<void()> &)>;

    PresetEditing(PresetInterface *store, StepRecorder asOneStep, QObject *parent = nullptr);

    QVariantMap preset() const;
    // One value, as an edit on the panel: a burst of them before the send is one step.
    void store(const QString &key, const QVariant &value);
    // Several values at once, as a step of their own, saved at once as the panel's reverts are.
    void storeAsOneStep(const QVariantMap &values);
    void resetToFactory(const QStringList &keys);

signals:
    // The window changed the preset: whatever else shows it follows.
    void edited();

private:
    PresetInterface *m_store;
    StepRecorder m_asOneStep;
};
