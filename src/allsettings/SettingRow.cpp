/*
 * Puts one preset parameter on a grid line and keeps its widgets in step with the stored preset.
 * makeEditor picks a number field, a combo of labels or a line edit according to the domain's
 * kind, and the musician's changes leave only through PresetEditing's store or resetToFactory.
 * show() is the way back in: it keeps the value in m_shown, works out whether it lies inside the
 * domain and whether it differs from the fallback, then updates the editor without storing,
 * restyles and rebuilds the read-out. detailText assembles that read-out, which is also the
 * editor's accessible description.
 */
#include "allsettings/SettingRow.h"

#include "allsettings/NumberField.h"
#include "allsettings/PresetEditing.h"
#include "monitor/MidiMessageText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

// DetailColumn is 2, the column SectionView stretches.
enum Column { NameColumn, EditorColumn, DetailColumn, ResetColumn };

constexpr int kNameWidth = 140;
constexpr int kEditorWidth = 130;
constexpr int kLineHeight = 22;
// MIDI note numbers run from 0 to 127; other values get no note name.
constexpr int kLargestNote = 127;

const char kPresetName[] = "Preset_Name";

// Text only equals text, so "5" and 5 differ; two invalid values are equal; numbers compare as
// doubles, so 5 and 5.0 are equal.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool aText = a.userType() == QMetaType::QString;
    const bool bText = b.userType() == QMetaType::QString;
    if (aText || bText)
        return aText == bText && a.toString() == b.toString();
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.toDouble() == b.toDouble();
}

// The value as the musician sees it: text unchanged, the domain's minimum as the special text when
// there is one, otherwise the number plus shownOffset, e.g. stored 0 with offset 1 reads "1".
QString shown(const QVariant &value, const PresetSchema::Parameter &parameter)
{
    if (value.userType() == QMetaType::QString)
        return value.toString();
    if (!parameter.specialText.isEmpty() && value.toInt() == parameter.domain.minimum())
        return parameter.specialText;
    return QString::number(value.toLongLong() + parameter.shownOffset);
}

// Style sheets read dynamic properties when a widget is polished, so a changed property takes
// effect only after unpolish and polish; an unchanged one skips both.
void restyle(QWidget *widget, const char *property, bool on)
{
    if (widget->property(property).toBool() == on)
        return;
    widget->setProperty(property, on);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

}

bool SettingRow::isEditable(const PresetSchema::Parameter &parameter)
{
    // A parameter that is not transmitted is read-only unless it is the preset name.
    return parameter.transmitted || parameter.key == QLatin1String(kPresetName);
}

SettingRow::SettingRow(const PresetSchema::Parameter &parameter, PresetEditing *editing, QGridLayout *grid, int line,
                       QWidget *section)
    : QObject(section)
    , m_parameter(parameter)
    , m_editing(editing)
    , m_editable(isEditable(parameter))
    , m_name(new QLabel(parameter.name, section))
    , m_editor(makeEditor(section))
    , m_detail(new QLabel(section))
    , m_reset(new QPushButton(QStringLiteral("RESET"), section))
{
    m_name->setFixedWidth(kNameWidth);
    m_name->setBuddy(m_editor);
    m_editor->setFixedSize(kEditorWidth, kLineHeight);
    m_editor->setObjectName(parameter.key);
    m_editor->setAccessibleName(fullName());
    m_detail->setProperty("role", "detail");
    // The read-out takes the room there is; it never widens the page.
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_reset->setProperty("role", "reset");
    m_reset->setFixedSize(44, kLineHeight - 4);
    m_reset->setFocusPolicy(Qt::TabFocus);
    m_reset->setAccessibleName(QStringLiteral("Reset %1").arg(fullName()));
    m_reset->setToolTip(QStringLiteral("Back to the factory value, %1.").arg(shown(parameter.domain.fallback(), parameter)));
    // A read-only row has no reset of its own; its key is not in the section reset's list either.
    m_reset->setVisible(m_editable);
    // A single key goes through the same call as the section reset, so it too is one step of the
    // preset's history.
    connect(m_reset, &QPushButton::clicked, this, [this] { m_editing->resetToFactory({m_parameter.key}); });

    QString tip = parameter.remark;
    // m_number was set by makeEditor during member initialisation; the range is the field's lowest
    // and highest, and "<p>" separates it from the remark only when there is one.
    if (parameter.domain.kind() == ParameterDomain::Kind::Number && m_number)
        tip += QStringLiteral("%1Range: %2 to %3").arg(tip.isEmpty() ? "" : "<p>").arg(m_number->lowest()).arg(m_number->highest());
    m_editor->setToolTip(tip);

    grid->addWidget(m_name, line, NameColumn);
    grid->addWidget(m_editor, line, EditorColumn);
    grid->addWidget(m_detail, line, DetailColumn);
    grid->addWidget(m_reset, line, ResetColumn);
}

QString SettingRow::fullName() const
{
    return m_parameter.section + QStringLiteral(", ") + m_parameter.name;
}

// Called while m_editor is initialised; m_parameter, m_editable and the three editor pointers are
// declared before m_editor, so they are ready here.
QWidget *SettingRow::makeEditor(QWidget *section)
{
    const ParameterDomain &domain = m_parameter.domain;
    switch (domain.kind()) {
    case ParameterDomain::Kind::Number:
        m_number = new NumberField(domain, m_parameter.shownOffset, m_parameter.specialText, section);
        // As the editor's fields: the arrow keys and the wheel step, no buttons.
        m_number->setButtonSymbols(QAbstractSpinBox::NoButtons);
        if (m_editable) {
            // Every value change stores at once; a burst of them before the send is one history
            // step in PresetEditing.
            connect(m_number, QOverload<int>::of(&QSpinBox::valueChanged), this, &SettingRow::storeNumber);
            connect(m_number, &SelectAllSpinbox::typedOutsideRange, this, &SettingRow::tellTypedOutside);
        } else {
            m_number->setReadOnly(true);
        }
        return m_number;
    case ParameterDomain::Kind::Label:
        m_labels = new QComboBox(section);
        m_labels->addItems(domain.labelTexts());
        m_labels->setEnabled(m_editable);
        // activated fires only on the musician's choice, not on setCurrentIndex, so show() never
        // stores back through it.
        connect(m_labels, QOverload<int>::of(&QComboBox::activated), this, &SettingRow::storeLabel);
        return m_labels;
    case ParameterDomain::Kind::Text:
        break;
    }
    // Text, and any kind not handled above, gets a line edit.
    m_text = new QLineEdit(section);
    m_text->setReadOnly(!m_editable);
    // editingFinished comes on Return or when the field loses focus.
    connect(m_text, &QLineEdit::editingFinished, this, &SettingRow::storeText);
    return m_text;
}

void SettingRow::storeNumber()
{
    // A new value retires the hint left by an earlier out-of-range entry.
    m_hint.clear();
    m_editing->store(m_parameter.key, m_number->storedValue());
}

// The number as typed, that is as shown.
void SettingRow::tellTypedOutside(qint64 typed)
{
    // The typed number is as shown, so the offset is removed before comparing with the stored
    // maximum: offset 1, maximum 15, typed 17 gives 16 > 15, so "17 is above the range: set to
    // 16".
    const bool above = typed - m_parameter.shownOffset > m_parameter.domain.maximum();
    m_hint = QStringLiteral("%1 is %2: set to %3")
                 .arg(typed)
                 .arg(above ? QStringLiteral("above the range") : QStringLiteral("below the range"))
                 .arg(shown(above ? m_parameter.domain.maximum() : m_parameter.domain.minimum(), m_parameter));
    updateDetail();
}

void SettingRow::storeLabel(int index)
{
    const QStringList labels = m_parameter.domain.labelTexts();
    // The index can point at the extra item show() appends for a value that is not a label; that
    // item stores nothing.
    if (index < labels.size())
        m_editing->store(m_parameter.key, labels.at(index));
}

void SettingRow::storeText()
{
    // Leaving the field with the text unchanged adds no step, unless the stored value was not
    // text, e.g. invalid or a number, which the text then replaces.
    if (m_text->text() != m_shown.toString() || m_shown.userType() != QMetaType::QString)
        m_editing->store(m_parameter.key, m_text->text());
}

void SettingRow::show(const QVariant &stored)
{
    // The type is checked as well because QVariant's == converts, so 5 and "5" could pass as
    // equal; m_shownOnce makes the first call run even when the first value is invalid, like the
    // initial m_shown.
    if (m_shownOnce && stored == m_shown && stored.userType() == m_shown.userType())
        return;
    m_shownOnce = true;
    m_shown = stored;
    m_inside = m_parameter.domain.contains(stored);
    m_differs = !sameValue(stored, m_parameter.domain.fallback());
    if (m_number) {
        m_number->showStored(stored);
    } else if (m_labels) {
        // Blocks the combo's signals while its items are rebuilt and its index is set.
        const QSignalBlocker blocker(m_labels);
        const int labels = m_parameter.domain.valueLabels().size();
        // Drops the extra item an earlier out-of-label value added.
        while (m_labels->count() > labels)
            m_labels->removeItem(labels);
        int index = stored.userType() == QMetaType::QString ? m_labels->findText(stored.toString(), Qt::MatchExactly) : -1;
        if (index < 0 || index >= labels) {
            // Not one of its labels: shown as stored, after them.
            m_labels->addItem(stored.isValid() ? shown(stored, m_parameter) : QStringLiteral("(none)"));
            index = labels;
        }
        m_labels->setCurrentIndex(index);
    } else if (!m_text->hasFocus() || m_text->text() != stored.toString()) {
        m_text->setText(stored.toString());
    }
    restyle(m_editor, "outOfDomain", !m_inside);
    restyle(m_name, "differs", m_differs);
    // The row's reset is enabled only while the value differs from the factory value.
    m_reset->setEnabled(m_differs);
    updateDetail();
}

QString SettingRow::detailText() const
{
    QStringList parts;
    if (!m_hint.isEmpty())
        parts << m_hint;
    qint64 note = 0;
    // Only a whole number from 0 to 127 gets a note name; 200 or 12.5 get none.
    if (m_parameter.noteNumber && ParameterDomain::wholeNumber(m_shown, &note) && note >= 0 && note <= kLargestNote)
        parts << MidiMessageText::noteName(int(note));
    if (!m_inside) {
        const ParameterDomain &domain = m_parameter.domain;
        // A Number domain always has m_number, as makeEditor made it.
        parts << (domain.kind() == ParameterDomain::Kind::Number
                      ? QStringLiteral("outside %1 to %2").arg(m_number->lowest()).arg(m_number->highest())
                      : QStringLiteral("not one of its values"));
    }
    // "Not sent" takes the place of the factory value in the read-out.
    if (!m_parameter.transmitted)
        parts << QStringLiteral("not sent to the controller");
    else if (m_differs)
        parts << QStringLiteral("factory: %1").arg(shown(m_parameter.domain.fallback(), m_parameter));
    // Parts are joined by a middle dot, e.g. a hint followed by "factory: 64".
    return parts.join(QStringLiteral(" · "));
}

void SettingRow::updateDetail()
{
    const QString text = detailText();
    m_detail->setText(text);
    QString description = text;
    if (!m_parameter.remark.isEmpty())
        description += (description.isEmpty() ? QString() : QStringLiteral(". ")) + m_parameter.remark;
    m_editor->setAccessibleDescription(description);
}
