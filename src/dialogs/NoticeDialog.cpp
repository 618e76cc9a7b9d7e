/*
 * Shows notices one at a time on a single host, built once and added to DialogHosts; notices wait
 * in a queue whose head is the one on screen. show enqueues and calls showNext, which does nothing
 * while a notice is showing. A button press dequeues the head, closes the host, runs its callback
 * and then shows the next. Each notice is laid out afresh, and its Return and Escape buttons are
 * set before the host opens.
 */
#include "dialogs/NoticeDialog.h"

#include "dialogs/DialogHosts.h"
#include "ui_noticeDialogForm.h"

#include <QPushButton>

namespace {

// In pixels, as the other dialogs are drawn.
constexpr int kWidth = 280;
constexpr int kFrameMargin = 8;
constexpr int kTextMargin = 8;
constexpr int kTopMargin = 6;
constexpr int kGap = 4;
constexpr int kButtonHeight = 20;
constexpr int kButtonMinWidth = 40;
constexpr int kButtonPadding = 16;
constexpr int kButtonGap = 8;
constexpr int kBottomMargin = 10;

// Polishing first applies the style's font, so the height matches what is drawn; an empty label
// takes no height.
int textHeight(QLabel *label, int width)
{
    label->ensurePolished();
    return label->text().isEmpty() ? 0 : label->heightForWidth(width);
}

}

NoticeDialog::NoticeDialog(DialogHosts *dialogs, QWidget *panel)
    : QObject(panel)
    , dialogs(dialogs)
    , noticeHost(new QWidget(panel))
    , ui(std::make_unique<Ui_noticeDialogForm>())
{
    noticeHost->hide();
    ui->setupUi(noticeHost);
    const QList<QAbstractButton *> all = buttons();
    // Each button's click passes its own index to press, so chosen receives 0, 1 or 2.
    for (int i = 0; i < all.size(); ++i)
        connect(all[i], &QAbstractButton::clicked, this, [this, i] { press(i); });
    // Added with no keys; showNext sets them for each notice.
    dialogs->add(noticeHost, {});
}

NoticeDialog::~NoticeDialog() = default;

QList<QAbstractButton *> NoticeDialog::buttons() const
{
    return {ui->first, ui->second, ui->third};
}

void NoticeDialog::show(const Notice &notice)
{
    queue.enqueue(notice);
    showNext();
}

void NoticeDialog::showNext()
{
    if (showing || queue.isEmpty())
        return;
    showing = true;
    const Notice &notice = queue.head();
    layOut(notice);
    const int last = notice.buttons.size() - 1;
    // value() gives null for an index beyond the three buttons. Example: buttons {"Not Now", "Try
    // Again Slower"} with acceptButton -1 make last 1, so Return presses the second button.
    QAbstractButton *accept = buttons().value(notice.acceptButton < 0 ? last : notice.acceptButton);
    QAbstractButton *escape = buttons().value(notice.escapeButton < 0 ? 0 : notice.escapeButton);
    dialogs->setKeys(noticeHost, {accept, escape, accept});
    dialogs->open(noticeHost);
}

// The headline and the message wrap within the dialog's width, which grows downwards to hold
// them, and sideways only when the row of buttons needs it; the buttons sit centred below. The
// whole is centred on the panel.
void NoticeDialog::layOut(const Notice &notice)
{
    const QList<QAbstractButton *> all = buttons();
    QList<int> widths;
    // Starting at minus one gap means n buttons count n-1 gaps: buttons 60 and 100 wide give a row
    // of 168.
    int rowWidth = -kButtonGap;
    for (int i = 0; i < all.size(); ++i) {
        const bool used = i < notice.buttons.size();
        all[i]->setVisible(used);
        if (!used)
            continue;
        all[i]->setText(notice.buttons[i]);
        all[i]->ensurePolished();
        widths << qMax(kButtonMinWidth, all[i]->fontMetrics().horizontalAdvance(notice.buttons[i]) + kButtonPadding);
        rowWidth += widths.last() + kButtonGap;
    }

    // Example: a row of 168 needs 168 + 32 = 200 pixels, less than 280, so the width stays 280,
    // subWidth is 264 and textWidth is 248.
    const int width = qMax(kWidth, rowWidth + 2 * (kFrameMargin + kTextMargin));
    const int subWidth = width - 2 * kFrameMargin;
    const int textWidth = subWidth - 2 * kTextMargin;
    ui->headline->setText(notice.headline);
    noticeHost->setAccessibleName(notice.headline);
    ui->message->setText(notice.message);
    // Plain text shows any markup in a message as it is written.
    ui->message->setTextFormat(Qt::PlainText);

    int y = kTopMargin;
    const int headlineHeight = textHeight(ui->headline, textWidth);
    ui->headline->setGeometry(kTextMargin, y, textWidth, headlineHeight);
    y += headlineHeight + kGap;
    const int messageHeight = textHeight(ui->message, textWidth);
    ui->message->setGeometry(kTextMargin, y, textWidth, messageHeight);
    ui->message->setVisible(messageHeight > 0);
    y += messageHeight + kGap + kGap;

    // Buttons are centred in the sub-frame: (264 - 168) / 2 puts the first one at x 48.
    int x = (subWidth - rowWidth) / 2;
    for (int i = 0; i < widths.size(); ++i) {
        all[i]->setGeometry(x, y, widths[i], kButtonHeight);
        x += widths[i] + kButtonGap;
    }
    const int subHeight = y + kButtonHeight + kBottomMargin;

    ui->warningSubFrameDialog->setGeometry(kFrameMargin, kFrameMargin, subWidth, subHeight);
    const QSize size(width, subHeight + 2 * kFrameMargin);
    ui->warningFrameDialog->setGeometry(QRect(QPoint(0, 0), size));
    const QRect area = dialogs->area();
    noticeHost->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

// The notice is copied before it is dequeued, and showing is cleared before the callback runs. A
// callback that shows another notice therefore opens the queue's next one at once, and the final
// showNext then finds it showing and does nothing.
void NoticeDialog::press(int button)
{
    const Notice notice = queue.dequeue();
    showing = false;
    dialogs->close(noticeHost);
    if (notice.chosen)
        notice.chosen(button);
    showNext();
}
