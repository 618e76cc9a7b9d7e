#include "dialogs/AccessibleDialog.h"

#include "widgets/AccessibleNames.h"

#include <QLabel>
#include <QMap>

namespace {

// Set on the hosts that this interface describes.
const char kDialogHost[] = "accessibleDialogHost";

QAccessibleInterface *dialogFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    return widget && widget->property(kDialogHost).toBool() ? new AccessibleDialog(widget) : nullptr;
}

}

AccessibleDialog::AccessibleDialog(QWidget *host)
    : AccessibleReadingOrder(host, QAccessible::Dialog)
{
}

void AccessibleDialog::mark(QWidget *host)
{
    // Installed factories are asked before Qt's own, so a marked host is never taken for a plain widget.
    static const bool installed = (QAccessible::installFactory(dialogFactory), true);
    Q_UNUSED(installed)
    host->setProperty(kDialogHost, true);
    AccessibleReadingOrder::markAsDerived(host);
}

QString AccessibleDialog::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty())
        return visibleTexts();
    return AccessibleReadingOrder::text(kind);
}

// The labels showing text, in reading order: by their tops, then from the left. A label that
// names a field is left out: the field carries its name, and it would be heard twice.
QString AccessibleDialog::visibleTexts() const
{
    QMultiMap<QPair<int, int>, QString> texts;
    for (const QLabel *label : widget()->findChildren<QLabel *>()) {
        const QString text = AccessibleNames::plainText(label->text(), label->textFormat());
        if (label->isVisibleTo(widget()) && !text.isEmpty() && !label->buddy()) {
            const QPoint at = label->mapTo(widget(), QPoint(0, 0));
            texts.insert({at.y(), at.x()}, text);
        }
    }
    return QStringList(texts.values()).join(' ');
}
