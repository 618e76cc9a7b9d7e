/*
 * Shows a stored number with the offset added, inside the domain's shown range. showStored widens
 * the range to show a stored value outside the domain. It shows a value that is not a number as
 * text, placed one step below the range. stepBy brings either case back inside on the first step.
 */
#include "allsettings/NumberField.h"

#include "preset/ParameterDomain.h"

#include <QLineEdit>

#include <climits>
#include <cmath>

NumberField::NumberField(const ParameterDomain &domain, int shownOffset, const QString &specialText, QWidget *parent)
    : SelectAllSpinbox(parent)
    , offset(shownOffset)
    , shownLowest(domain.minimum() + shownOffset)
    , shownHighest(domain.maximum() + shownOffset)
    , special(specialText)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    narrowToDomain();
}

void NumberField::narrowToDomain()
{
    setRange(shownLowest, shownHighest);
    setSpecialValueText(special);
}

bool NumberField::showStored(const QVariant &stored)
{
    // Blocked so that showing a stored value reports no change.
    const QSignalBlocker blocker(this);
    qint64 whole = 0;
    const bool exact = ParameterDomain::wholeNumber(stored, &whole);
    // A string counts as numeric only when wholeNumber accepts it; otherwise a value needs a
    // finite double conversion.
    const bool numeric = exact
                         || (stored.isValid() && stored.userType() != QMetaType::QString
                             && stored.canConvert<double>() && std::isfinite(stored.toDouble()));
    if (!numeric) {
        // Shown as text in place of a value below the range, which no change can reach.
        narrowToDomain();
        const QString text = stored.isValid() ? stored.toString() : QString();
        // The slot one below the range carries the text as special text, and no value typed inside
        // the domain can reach it.
        setRange(shownLowest - 1, shownHighest);
        setSpecialValueText(text.isEmpty() ? QStringLiteral("(none)") : text);
        setValue(shownLowest - 1);
        return false;
    }
    if (!exact)
        whole = std::llround(qBound(-1e15, stored.toDouble(), 1e15));
    // Bounded to half the int range, so the int casts and the widened range stay within int.
    const qint64 shown = qBound(qint64(INT_MIN / 2), whole + offset, qint64(INT_MAX / 2));
    const bool inside = exact && shown >= shownLowest && shown <= shownHighest;
    narrowToDomain();
    if (shown < shownLowest || shown > shownHighest) {
        // The special text stands for the domain's minimum only.
        setSpecialValueText(QString());
        // With shown range 1 to 16 and a stored 20 at offset 1, the value shows as 21 and the
        // range becomes 1 to 21.
        setRange(int(qMin<qint64>(shownLowest, shown)), int(qMax<qint64>(shownHighest, shown)));
    }
    setValue(int(shown));
    return inside;
}

QString NumberField::textFromValue(int value) const
{
    return QString::number(value);
}

// From a value outside the domain, the first step lands at the domain's nearer end.
void NumberField::stepBy(int steps)
{
    if (value() >= shownLowest && value() <= shownHighest) {
        SelectAllSpinbox::stepBy(steps);
        return;
    }
    // From 21 with range 1 to 16, one step down gives qBound(1, 20, 16), which is 16.
    setValue(qBound(shownLowest, value() + steps, shownHighest));
}
