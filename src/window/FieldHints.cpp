/*
 * Keeps one label under each spin box it is asked about, made on first use and kept by field. The
 * label shows either a lasting caution set by callers or, for shownMs, a note that a typed number
 * was clamped. While that note's timer runs, a new caution is only stored; the timeout shows it.
 */
#include "window/FieldHints.h"

#include "widgets/SelectAllSpinbox.h"

#include <QLabel>
#include <QTimer>

namespace {

// In the letters' colour of the panel or dialog it is on.
const char kHintStyle[] = "QLabel { border: none; background: transparent; font: 11px 'Futura PT'; }";
// The gap between two rows of fields.
constexpr int kLineHeight = 19;

}

FieldHints::FieldHints(QWidget *panel)
    : QObject(panel)
{
    // Only the SelectAllSpinbox children present at construction get their clamp notes.
    for (SelectAllSpinbox *field : panel->findChildren<SelectAllSpinbox *>()) {
        connect(field, &SelectAllSpinbox::typedOutsideRange, this,
                [this, field](qint64 typed) { showClamped(field, typed); });
    }
}

QLabel *FieldHints::line(QSpinBox *field)
{
    return hintFor(field).label;
}

// As wide as the row: from the field's parent's margin to the field's right edge, the text
// ending under the field.
FieldHints::Hint &FieldHints::hintFor(QSpinBox *field)
{
    auto found = hints.find(field);
    if (found != hints.end())
        return *found;
    QWidget *row = field->parentWidget();
    const QRect place = field->geometry();
    // The field's right-hand gap mirrored on the left: in a row 300 wide with the field's right
    // edge at x 279, margin is 300 - 279 - 1 = 20, and the label spans x 20 to 279, width 279 + 1
    // - 20 = 260.
    const int margin = row->width() - place.right() - 1;
    auto *label = new QLabel(row);
    label->setObjectName(field->objectName() + "_hint");
    label->setStyleSheet(kHintStyle);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(margin, place.bottom() + 1, place.right() + 1 - margin, kLineHeight);
    label->hide();
    auto *timer = new QTimer(label);
    timer->setSingleShot(true);
    timer->setInterval(shownMs);
    auto hint = hints.insert(field, {label, timer, QString()});
    // On timeout the field is looked up again and its caution put back, which hides the label when
    // there is none.
    connect(timer, &QTimer::timeout, this, [this, field] { showCaution(hints.value(field)); });
    return *hint;
}

void FieldHints::setCaution(QSpinBox *field, const QString &caution)
{
    Hint &hint = hintFor(field);
    hint.caution = caution;
    // While a clamp note is showing, the caution waits for the timer.
    if (!hint.timer->isActive())
        showCaution(hint);
}

void FieldHints::showCaution(const Hint &hint)
{
    hint.label->setText(hint.caution);
    hint.label->setVisible(!hint.caution.isEmpty());
}

void FieldHints::showClamped(QSpinBox *field, qint64 typed)
{
    Hint &hint = hintFor(field);
    // Anything not above the maximum counts as too low. Example: range 0 to 127 with no prefix or
    // suffix, 300 typed, reads "300 is too high: set to 127".
    const QString bound = typed > field->maximum() ? QStringLiteral("too high") : QStringLiteral("too low");
    hint.label->setText(QStringLiteral("%1 is %2: set to %3").arg(typed).arg(bound, field->text()));
    // raise() lifts the label above sibling widgets it overlaps.
    hint.label->raise();
    hint.label->show();
    // start() restarts a running timer, so each new clamp note stays the full shownMs.
    hint.timer->start();
}
