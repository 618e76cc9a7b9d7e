#pragma once

#include "preset/SysExEncode.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The values a preset key may hold: those the preset message carries unchanged and that the
// key's meaning allows. A number is whole and within a range; a label is one of its value
// group's labels, whose codes the message carries; free text is any text. A preset read from a
// file may hold anything: contains() says whether a value is in the domain, clamped() brings a
// value into it as close as the controller would take it.
class ParameterDomain
{
public:
    enum class Kind { Number, Label, Text };
    using ValueLabel = SysExEncode::ValueLabel;

    // Whole numbers from minimum to maximum.
    static ParameterDomain numbers(int minimum, int maximum, const QVariant &fallback);
    // The labels of a value group; with a range, whole numbers within it as well.
    static ParameterDomain labels(const QVector<ValueLabel> &labels, const QVariant &fallback);
    static ParameterDomain labelsOrNumbers(const QVector<ValueLabel> &labels, int minimum, int maximum,
                                           const QVariant &fallback);
    static ParameterDomain text(const QVariant &fallback);

    Kind kind() const { return m_kind; }
    // For numbers, and for the numbers a label key takes as well.
    bool takesNumbers() const { return m_takesNumbers; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    QStringList labelTexts() const;
    const QVector<ValueLabel> &valueLabels() const { return m_labels; }
    // What a value of the wrong kind becomes: the factory value.
    const QVariant &fallback() const { return m_fallback; }

    bool contains(const QVariant &value) const;
    // In the domain already: the value as it is. A number (a fraction rounded) is bounded by the
    // range; a number in a label key becomes the label with that code, as the message would
    // carry it; anything else becomes the factory value.
    QVariant clamped(const QVariant &value) const;

    // A whole number held by a variant: an int, or a double from a JSON file that holds one.
    static bool wholeNumber(const QVariant &value, qint64 *number);

private:
    ParameterDomain() = default;
    int boundedNumber(double number) const;

    Kind m_kind = Kind::Number;
    bool m_takesNumbers = false;
    int m_minimum = 0;
    int m_maximum = 0;
    QVector<ValueLabel> m_labels;
    QVariant m_fallback;
};
