#include "widgets/SelectAllSpinbox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

// The letter keys that set a field to its special value, keyed by that value's text.
struct SpecialValueKey
{
    const char *specialValueText;
    int key;
};

const SpecialValueKey kSpecialValueKeys[] = {
    {"Bend", Qt::Key_B},
    {"Bend", Qt::Key_P},
    {"Chan Pres", Qt::Key_C},
    {"off", Qt::Key_O},
};

// Every field with a special value text has it at its minimum, -1.
constexpr int kSpecialValue = -1;

// A typed number is read as a 64-bit one: longer input is no number.
constexpr int kLongestNumber = 18;

bool isUndoOrRedo(const QKeyEvent *key)
{
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo);
}

}

SelectAllSpinbox::SelectAllSpinbox(QWidget *parent)
    : QSpinBox(parent)
    , selectOnClick(false)
{
    // Mouse presses land on the inner line edit, not on the spin box itself.
    lineEdit()->installEventFilter(this);
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Return and leaving the field both end the editing; the value is taken before.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        std::optional<qint64> typed;
        typed.swap(typedOutside);
        if (typed)
            emit typedOutsideRange(*typed);
    });
}

// Any whole number is taken while typing, and the special value text or its beginning.
QValidator::State SelectAllSpinbox::validate(QString &input, int &) const
{
    const QString text = input.trimmed();
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+"))
        return QValidator::Intermediate;
    if (!specialValueText().isEmpty() && specialValueText().startsWith(text, Qt::CaseInsensitive))
        return text.compare(specialValueText(), Qt::CaseInsensitive) == 0 ? QValidator::Acceptable
                                                                          : QValidator::Intermediate;
    bool isNumber = false;
    text.toLongLong(&isNumber);
    return isNumber && text.size() <= kLongestNumber ? QValidator::Acceptable : QValidator::Invalid;
}

int SelectAllSpinbox::valueFromText(const QString &text) const
{
    typedOutside.reset();
    const QString trimmed = text.trimmed();
    if (!specialValueText().isEmpty() && trimmed.compare(specialValueText(), Qt::CaseInsensitive) == 0)
        return minimum();
    bool isNumber = false;
    const qint64 typed = trimmed.toLongLong(&isNumber);
    if (!isNumber)
        return value();
    if (typed < lowestTyped() || typed > highestTyped())
        typedOutside = typed;
    return int(qBound<qint64>(lowestTyped(), typed, highestTyped()));
}

bool SelectAllSpinbox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && selectOnClick) {
        selectAll();
        selectOnClick = false;
        return true;
    }
    return QSpinBox::eventFilter(watched, event);
}

// Not taken over from the window's shortcuts: the window's undo and redo commands get the keys.
bool SelectAllSpinbox::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && isUndoOrRedo(static_cast<QKeyEvent *>(event))) {
        event->ignore();
        return true;
    }
    return QSpinBox::event(event);
}

void SelectAllSpinbox::keyPressEvent(QKeyEvent *event)
{
    // Reaches here only while the window's command cannot be chosen.
    if (isUndoOrRedo(event)) {
        event->ignore();
        return;
    }
    for (const SpecialValueKey &shortcut : kSpecialValueKeys) {
        if (specialValueText() == QLatin1String(shortcut.specialValueText) && event->key() == shortcut.key) {
            setValue(kSpecialValue);
            selectAll();
            return;
        }
    }
    QSpinBox::keyPressEvent(event);
}

void SelectAllSpinbox::focusInEvent(QFocusEvent *event)
{
    QSpinBox::focusInEvent(event);
    selectAll();
    selectOnClick = true;
}
