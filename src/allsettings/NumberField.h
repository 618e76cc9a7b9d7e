#pragma once

#include "widgets/SelectAllSpinbox.h"

#include <QVariant>

class ParameterDomain;

// A number setting as the musician reads it: channels 1 to 16 for the stored 0 to 15, a special
// text ("off") for -1 where that is its meaning. Any whole number may be typed; one outside the
// domain is brought to its nearest end when it is taken, and the field reports what was typed. A
// value stored outside the domain (a file edited by hand) is shown as it is; the next change
// brings it inside.
class NumberField : public SelectAllSpinbox
{
    Q_OBJECT

public:
    NumberField(const ParameterDomain &domain, int shownOffset, const QString &specialText, QWidget *parent);

    // Shows a stored value without reporting a change. False when it is outside the domain.
    bool showStored(const QVariant &stored);
    int storedValue() const { return value() - offset; }
    // The shown range of the domain.
    int lowest() const { return shownLowest; }
    int highest() const { return shownHighest; }

protected:
    int lowestTyped() const override { return shownLowest; }
    int highestTyped() const override { return shownHighest; }
    QString textFromValue(int value) const override;
    void stepBy(int steps) override;

private:
    void narrowToDomain();

    const int offset;
    const int shownLowest;
    const int shownHighest;
    const QString special;
};
