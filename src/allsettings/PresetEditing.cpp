/*
 * Routes edits from the settings window into the store. store writes one key after restarting the
 * send delay. storeAsOneStep merges values into the current preset, and inside the step recorder
 * stores the whole preset only when something changed, then writes the JSON. Both emit edited
 * afterwards.
 */
#include "allsettings/PresetEditing.h"

#include "preset/FactoryPreset.h"
#include "preset/PresetInterface.h"

PresetEditing::PresetEditing(PresetInterface *store, StepRecorder asOneStep, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_asOneStep(std::move(asOneStep))
{
}

QVariantMap PresetEditing::preset() const
{
    return m_store->preset();
}

void PresetEditing::store(const QString &key, const QVariant &value)
{
    m_store->restartSendDelay();
    m_store->slotStoreJson(key, value);
    emit edited();
}

void PresetEditing::storeAsOneStep(const QVariantMap &values)
{
    m_asOneStep([this, &values] {
        QVariantMap preset = m_store->preset();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            preset.insert(it.key(), it.value());
        // An unchanged preset stores nothing, but the JSON write and edited below still run.
        if (preset == m_store->preset())
            return;
        m_store->restartSendDelay();
        m_store->storePreset(preset);
    });
    m_store->slotWriteJson();
    emit edited();
}

void PresetEditing::resetToFactory(const QStringList &keys)
{
    const QVariantMap factory = FactoryPreset::values();
    QVariantMap values;
    for (const QString &key : keys)
        values.insert(key, factory.value(key));
    storeAsOneStep(values);
}
