/*
 * Drops tool-tip events while showToolTips is false, which starts true; all other events pass
 * through.
 */
#include "widgets/ToolTipEventFilter.h"

#include <QEvent>

ToolTipEventFilter::ToolTipEventFilter(QObject *parent)
    : QObject(parent)
    , showToolTips(true)
{
}

bool ToolTipEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true marks the event handled, so the watched widget never shows its tip.
    if (event->type() == QEvent::ToolTip && !showToolTips)
        return true;
    return QObject::eventFilter(watched, event);
}
