/*
 * Builds the value domains of preset keys and tests and coerces values against them. Four
 * factories set a kind, an optional whole-number range and a factory fallback. contains() decides
 * membership by the variant's type: text is matched against the labels or taken whole by a text
 * domain, and anything else must be a whole number within the range of a domain that takes
 * numbers. clamped() keeps a member as it is and turns anything else into the nearest value the
 * domain holds, or the fallback.
 */
#include "preset/ParameterDomain.h"

#include <cmath>
#include <limits>

namespace {

// Beyond this a double no longer holds every whole number exactly.
constexpr double kLargestExactWhole = 9007199254740992.0;

// Only numeric variant types count. A bool, a string of digits or an invalid variant is of the
// wrong kind here.
bool isNumber(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

}

ParameterDomain ParameterDomain::numbers(int minimum, int maximum, const QVariant &fallback)
{
    ParameterDomain domain;
    domain.m_kind = Kind::Number;
    domain.m_takesNumbers = true;
    domain.m_minimum = minimum;
    domain.m_maximum = maximum;
    domain.m_fallback = fallback;
    return domain;
}

ParameterDomain ParameterDomain::labels(const QVector<ValueLabel> &labels, const QVariant &fallback)
{
    ParameterDomain domain;
    domain.m_kind = Kind::Label;
    domain.m_labels = labels;
    domain.m_fallback = fallback;
    return domain;
}

// This starts from the label domain, so the kind stays Label while numbers in the range are
// accepted as well.
ParameterDomain ParameterDomain::labelsOrNumbers(const QVector<ValueLabel> &labels, int minimum, int maximum,
                                                 const QVariant &fallback)
{
    ParameterDomain domain = ParameterDomain::labels(labels, fallback);
    domain.m_takesNumbers = true;
    domain.m_minimum = minimum;
    domain.m_maximum = maximum;
    return domain;
}

ParameterDomain ParameterDomain::text(const QVariant &fallback)
{
    ParameterDomain domain;
    domain.m_kind = Kind::Text;
    domain.m_fallback = fallback;
    return domain;
}

QStringList ParameterDomain::labelTexts() const
{
    QStringList texts;
    for (const ValueLabel &label : m_labels)
        texts << label.text;
    return texts;
}

bool ParameterDomain::wholeNumber(const QVariant &value, qint64 *number)
{
    if (!isNumber(value))
        return false;
    // A JSON file's whole numbers arrive as qlonglong, negative ones included.
    if (value.userType() == QMetaType::LongLong) {
        *number = value.toLongLong();
        return true;
    }
    // A ULongLong counts only up to the largest qint64; beyond that the answer is false.
    if (value.userType() == QMetaType::ULongLong) {
        const quint64 held = value.toULongLong();
        *number = qint64(held);
        return held <= quint64(std::numeric_limits<qint64>::max());
    }
    // Int, UInt, Double and Float land here: 3.0 gives 3, 3.5 fails the floor test, infinity and
    // NaN fail isfinite, and a magnitude past the exact limit is refused before the cast.
    const double held = value.toDouble();
    if (!std::isfinite(held) || std::floor(held) != held || std::fabs(held) > kLargestExactWhole)
        return false;
    *number = qint64(held);
    return true;
}

bool ParameterDomain::contains(const QVariant &value) const
{
    if (value.userType() == QMetaType::QString) {
        if (m_kind == Kind::Text)
            return true;
        const QString &text = *static_cast<const QString *>(value.constData());
        for (const ValueLabel &label : m_labels) {
            if (label.text == text)
                return true;
        }
        return false;
    }
    // A non-text value needs a domain that takes numbers, a whole value and a place in the range.
    // labels() never sets a range, so 2 is refused there even when a label has code 2.
    qint64 number = 0;
    return m_takesNumbers && wholeNumber(value, &number) && number >= m_minimum && number <= m_maximum;
}

int ParameterDomain::boundedNumber(double number) const
{
    // The number is rounded half away from zero and then bounded: with range 0..127, 127.6 rounds
    // to 128 and becomes 127.
    return int(qBound(double(m_minimum), std::round(number), double(m_maximum)));
}

QVariant ParameterDomain::clamped(const QVariant &value) const
{
    // A member number comes back as an int, so a JSON qlonglong 5 becomes int 5.
    if (contains(value))
        return value.userType() == QMetaType::QString ? value : QVariant(value.toInt());
    if (m_kind == Kind::Text)
        return value.isValid() && value.canConvert<QString>() ? QVariant(value.toString()) : m_fallback;
    if (!isNumber(value) || std::isnan(value.toDouble()))
        return m_fallback;
    const double number = value.toDouble();
    // In any domain that takes numbers, including a label domain with a range, a number is rounded
    // and bounded and never matched against label codes.
    if (m_takesNumbers)
        return boundedNumber(number);
    if (m_kind == Kind::Label) {
        for (const ValueLabel &label : m_labels) {
            // A label-only domain maps a number to the label with that code: 2.0 picks the label
            // coded 2, and no match gives the fallback.
            if (label.code == number)
                return label.text;
        }
    }
    return m_fallback;
}
