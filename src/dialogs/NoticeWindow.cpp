/*
 * Builds a window of its own holding its own DialogHosts and NoticeDialog and shows the given
 * notice there. The notice's callback is wrapped so that the window closes once the musician's
 * choice has been passed on.
 */
#include "dialogs/NoticeWindow.h"

#include "dialogs/DialogHosts.h"

#include <QCoreApplication>

namespace {

// The panel's width, and room for a notice of a few lines.
const QSize kSize(340, 240);

}

NoticeWindow::NoticeWindow(NoticeDialog::Notice notice)
{
    setWindowTitle(QCoreApplication::applicationName());
    setFixedSize(kSize);
    setStyleSheet(QStringLiteral("background: rgb(169, 169, 169);"));
    auto *area = new QWidget(this);
    area->setGeometry(rect());
    dialogs = new DialogHosts(this, area, kSize);
    noticeDialog = new NoticeDialog(dialogs, this);
    const auto chosen = notice.chosen;
    notice.chosen = [this, chosen](int button) {
        if (chosen)
            chosen(button);
        close();
    };
    noticeDialog->show(notice);
}
