#pragma once

#include "dialogs/NoticeDialog.h"

#include <QWidget>

class DialogHosts;

// One notice in a window of its own, the width of the panel, for what the musician must know
// when the editor's window does not open (another editor holds the preset file). The notice
// looks as it does over the panel; pressing its button closes the window.
class NoticeWindow : public QWidget
{
    Q_OBJECT

public:
    explicit NoticeWindow(NoticeDialog::Notice notice);

    NoticeDialog *notices() const { return noticeDialog; }

private:
    DialogHosts *dialogs;
    NoticeDialog *noticeDialog;
};
