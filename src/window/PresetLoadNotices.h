#pragma once

#include <QObject>
#include <QString>

#include <functional>

class NoticeDialog;
class PresetInterface;

// Tells what the store found as it looked for and read the preset file: that the preset moved,
// that the file gave no preset, that values in it were brought into their range, or that the
// file is empty or damaged while a good copy of it was kept, which the musician may take (opened
// as a preset file is) or leave for the factory settings.
class PresetLoadNotices : public QObject
{
    Q_OBJECT

public:
    using OpenPreset = std::function<void(const QString &path)>;

    PresetLoadNotices(PresetInterface *store, NoticeDialog *notices, OpenPreset openPreset, QObject *parent);

private:
    void offerCopy(const QString &path, const QString &reason, const QString &copy);

    PresetInterface *store;
    NoticeDialog *notices;
    OpenPreset openPreset;
};
