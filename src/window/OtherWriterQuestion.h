#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class NoticeDialog;
class PresetHistory;
class PresetInterface;
class QWidget;

// Asks the musician whose preset counts when a save finds the preset file changed by another
// program: reload theirs (one step of the history, shown and sent as an opened preset is), keep
// mine (theirs kept beside it), or save mine in another file, the preset file from then on.
// Nothing is written to the file until they have chosen.
class OtherWriterQuestion : public QObject
{
    Q_OBJECT

public:
    OtherWriterQuestion(PresetInterface *store, PresetHistory *history, NoticeDialog *notices, QWidget *window);

signals:
    // Their preset was taken: the window shows it.
    void presetReloaded(const QVariantMap &preset);

private:
    void ask(const QString &path);
    void reloadTheirs();
    void saveMineElsewhere(const QString &path);

    PresetInterface *store;
    PresetHistory *history;
    NoticeDialog *notices;
    QWidget *window;
};
