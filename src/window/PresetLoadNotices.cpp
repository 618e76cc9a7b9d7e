/*
 * Turns what the store reports while loading the preset file into notices. Three signals map
 * straight to PresetNotices texts. The fourth, a good copy found, offers a choice, and the answer
 * acts on the store.
 */
#include "window/PresetLoadNotices.h"

#include "dialogs/PresetNotices.h"
#include "preset/PresetInterface.h"

PresetLoadNotices::PresetLoadNotices(PresetInterface *store, NoticeDialog *notices, OpenPreset openPreset,
                                     QObject *parent)
    : QObject(parent)
    , store(store)
    , notices(notices)
    , openPreset(std::move(openPreset))
{
    connect(store, &PresetInterface::signalLocationChanged, this,
            [this](const QString &from, const QString &to, const QString &keptAside) {
                // this-> selects the member, because the constructor's notices parameter shadows
                // it and the lambda does not capture it.
                this->notices->show(PresetNotices::locationChanged(from, to, keptAside));
            });
    connect(store, &PresetInterface::signalFactoryPresetLoaded, this,
            [this](const QString &path, const QString &reason, const QString &keptCopy) {
                this->notices->show(PresetNotices::factoryPresetLoaded(path, reason, keptCopy));
            });
    connect(store, &PresetInterface::signalBroughtIntoDomain, this,
            [this](const QString &path, const QStringList &keys, const QString &keptCopy) {
                this->notices->show(PresetNotices::broughtIntoDomain(path, keys, keptCopy));
            });
    connect(store, &PresetInterface::signalGoodCopyFound, this, &PresetLoadNotices::offerCopy);
}

// The copy, once its preset is saved in the file, has done its work. Declined, it stays.
void PresetLoadNotices::offerCopy(const QString &path, const QString &reason, const QString &copy)
{
    NoticeDialog::Notice notice = PresetNotices::goodCopyFound(path, reason, copy);
    // Any button other than UseTheCopy writes the stored preset to the file. Taking the copy opens
    // it through openPreset, and the copy is dropped only once the file is no longer behind.
    notice.chosen = [this, copy](int button) {
        if (button != PresetNotices::UseTheCopy) {
            store->slotWriteJson();
            return;
        }
        openPreset(copy);
        if (!store->isFileBehind())
            store->dropGoodCopy();
    };
    notices->show(notice);
}
