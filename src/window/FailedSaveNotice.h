#pragma once

#include <QObject>
#include <QString>

class NoticeDialog;
class PresetInterface;
class QWidget;

// Tells the musician at once when a save fails while the editor runs (after a send, a revert,
// an opened preset), with the file and the reason, and offers to try again or to save the preset
// in another file, which the store keeps it in from then on. A failure of the kind already told
// is not told again until a save has succeeded; while the file is behind, the window's title
// says so.
class FailedSaveNotice : public QObject
{
    Q_OBJECT

public:
    FailedSaveNotice(PresetInterface *store, NoticeDialog *notices, QWidget *window);

    // Appended to the window's title while the file is behind.
    static const QString behindTitle;

private:
    void failed(const QString &path, const QString &reason);
    void tell(const QString &path, const QString &reason);
    void tryAgain();
    void saveElsewhere();
    void showBehind(bool behind);

    PresetInterface *store;
    NoticeDialog *notices;
    QWidget *window;
    // The window's own title, without the cue.
    QString title;
    // The reason last told; empty once a save has succeeded.
    QString toldReason;
};
