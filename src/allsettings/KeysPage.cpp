/*
 * Gives the Keys block a keyboard picture, a stack of per-key sections and a fill rule. The
 * parameter lists for each key are built once, by exact section name "Key N". Selecting a key on
 * the picture calls showKey, which makes that key's SectionView the first time, adds it to the
 * stack and emits sectionMade. fill works out one value per key from a start and a step, stores
 * them all through PresetEditing as one step, and emits told. showPreset rebuilds the picture's
 * note names and change dots from a preset.
 */
#include "allsettings/KeysPage.h"

#include "allsettings/KeyboardPicture.h"
#include "allsettings/PresetEditing.h"
#include "allsettings/SectionView.h"
#include "monitor/MidiMessageText.h"
#include "preset/PresetInterface.h"
#include "widgets/SelectAllSpinbox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kKeys = KeyboardPicture::keyCount;
constexpr int kLargestStep = 127;
constexpr int kLargestNote = 127;

const PresetSchema &schema()
{
    return PresetSchema::instance();
}

// Keys count from 0 in code and from 1 in the section name: key 6 is "Key 7".
QString keySection(int key)
{
    return QStringLiteral("Key %1").arg(key + 1);
}

QString noteNameOf(const QVariant &value)
{
    qint64 note = 0;
    // A value that is not a whole number is shown as its text; whole numbers outside 0 to 127 are
    // shown as plain numbers.
    if (!ParameterDomain::wholeNumber(value, &note))
        return value.toString();
    return note >= 0 && note <= kLargestNote ? MidiMessageText::noteName(int(note)) : QString::number(note);
}

QVector<QVector<const PresetSchema::Parameter *>> keyParameters()
{
    // Section names must match exactly, so a "Key 10" parameter joins key 9 only, never key 0.
    QVector<QVector<const PresetSchema::Parameter *>> keys(kKeys);
    for (const PresetSchema::Parameter &parameter : schema().parameters()) {
        if (parameter.block != PresetSchema::Block::Keys)
            continue;
        for (int key = 0; key < kKeys; ++key) {
            if (parameter.section == keySection(key))
                keys[key].append(&parameter);
        }
    }
    return keys;
}

}

KeysPage::KeysPage(PresetEditing *editing, QWidget *parent)
    : QWidget(parent)
    , m_editing(editing)
    , m_picture(new KeyboardPicture(this))
    , m_fillField(new QComboBox(this))
    , m_fillFrom(new SelectAllSpinbox(this))
    , m_fillStep(new SelectAllSpinbox(this))
    , m_fillButton(new QPushButton(QStringLiteral("FILL ALL KEYS"), this))
    , m_stack(new QStackedWidget(this))
    , m_sections(kKeys, nullptr)
    , m_parameters(keyParameters())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_picture);

    // The numbers of a key that a rule can set: the key's own fields, as the first key names them.
    for (const PresetSchema::Parameter *parameter : m_parameters.at(0)) {
        // The fill list takes only transmitted number settings, named from key 0's list. fill then
        // finds each key's setting by that name, so keys without the same name are left out.
        if (parameter->transmitted && parameter->domain.kind() == ParameterDomain::Kind::Number)
            m_fillField->addItem(parameter->name);
    }
    m_fillField->setAccessibleName(QStringLiteral("Fill, setting"));
    m_fillFrom->setAccessibleName(QStringLiteral("Fill, key 1 gets"));
    m_fillStep->setAccessibleName(QStringLiteral("Fill, step from key to key"));
    m_fillStep->setRange(-kLargestStep, kLargestStep);
    for (QSpinBox *number : {m_fillFrom, m_fillStep}) {
        number->setButtonSymbols(QAbstractSpinBox::NoButtons);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Tab can reach the fill button, but a click does not move focus to it.
    m_fillButton->setFocusPolicy(Qt::TabFocus);
    m_fillButton->setToolTip(QStringLiteral("Key 1 gets the first value, each next key the step more; as one step that Undo takes back."));
    m_fillButton->setMinimumSize(100, 20);
    for (QWidget *field : {static_cast<QWidget *>(m_fillField), static_cast<QWidget *>(m_fillFrom),
                           static_cast<QWidget *>(m_fillStep)})
        field->setFixedHeight(22);
    m_fillField->setMinimumWidth(160);
    m_fillFrom->setFixedWidth(60);
    m_fillStep->setFixedWidth(50);
    auto *fillLine = new QHBoxLayout;
    fillLine->setSpacing(6);
    fillLine->addWidget(new QLabel(QStringLiteral("Fill"), this));
    fillLine->addWidget(m_fillField);
    fillLine->addWidget(new QLabel(QStringLiteral("from"), this));
    fillLine->addWidget(m_fillFrom);
    fillLine->addWidget(new QLabel(QStringLiteral("step"), this));
    fillLine->addWidget(m_fillStep);
    fillLine->addStretch();
    fillLine->addWidget(m_fillButton);
    layout->addLayout(fillLine);
    layout->addWidget(m_stack);

    // Choosing another setting resets from and step to that setting's defaults.
    connect(m_fillField, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &KeysPage::chooseFillField);
    connect(m_fillButton, &QPushButton::clicked, this,
            [this] { fill(m_fillField->currentText(), m_fillFrom->value(), m_fillStep->value()); });
    connect(m_picture, &KeyboardPicture::keySelected, this, &KeysPage::showKey);
    // The fill a player reaches for first: a scale laid across the keys.
    for (const PresetSchema::Parameter *parameter : m_parameters.at(0)) {
        // If several note settings exist, the last one wins. setCurrentText changes nothing when
        // the name is not in the list.
        if (parameter->noteNumber)
            m_fillField->setCurrentText(parameter->name);
    }
    // The first addItem made row 0 current before the connection existed, so this call makes sure
    // the range and defaults are set even if the selection never changed.
    chooseFillField();
}


// Note numbers rise a semitone a key from the first key's note; other numbers keep one value.
void KeysPage::chooseFillField()
{
    const PresetSchema::Parameter *first = nullptr;
    for (const PresetSchema::Parameter *parameter : m_parameters.at(0)) {
        if (parameter->name == m_fillField->currentText())
            first = parameter;
    }
    if (!first)
        return;
    const ParameterDomain &domain = first->domain;
    // The range is shown with the offset added: a 0 to 15 domain with offset 1 gives 1 to 16, and
    // a fallback of 0 is shown as 1.
    m_fillFrom->setRange(domain.minimum() + first->shownOffset, domain.maximum() + first->shownOffset);
    // The special text shows at the minimum, as in QSpinBox.
    m_fillFrom->setSpecialValueText(first->specialText);
    m_fillFrom->setValue(first->domain.fallback().toInt() + first->shownOffset);
    // A note start of 60 with step 1 fills keys 1 to 25 with 60 to 84.
    m_fillStep->setValue(first->noteNumber ? 1 : 0);
}

void KeysPage::showKey(int key)
{
    // key must be 0 to 24; the picture's clamp keeps its own calls inside that range.
    if (!m_sections.at(key)) {
        auto *section = new SectionView(keySection(key), m_parameters.at(key), m_editing, m_stack);
        m_sections[key] = section;
        m_stack->addWidget(section);
        emit sectionMade(section);
    }
    // selectKey emits keySelected only on a change, which calls showKey again. That second call
    // finds the section made and the key already selected, so the loop stops.
    m_picture->selectKey(key);
    m_stack->setCurrentWidget(m_sections.at(key));
}

void KeysPage::showPreset(const QVariantMap &preset)
{
    QStringList names;
    QVector<bool> changed(kKeys, false);
    for (int key = 0; key < kKeys; ++key) {
        // The stored key number counts from 0 here, while section names count from 1.
        names << noteNameOf(preset.value(QStringLiteral("Controller_Key_%1_Note_Number").arg(key)));
        for (const PresetSchema::Parameter *parameter : m_parameters.at(key)) {
            const QVariant value = preset.value(parameter->key);
            // A key gets a dot when any of its transmitted settings differs from its domain's
            // fallback.
            if (parameter->transmitted && value != parameter->domain.fallback())
                changed[key] = true;
        }
    }
    m_picture->showKeys(names, changed);
}

void KeysPage::fill(const QString &field, int from, int step)
{
    QVariantMap values;
    int broughtIn = 0;
    int offset = 0;
    QString first;
    QString last;
    for (int key = 0; key < kKeys; ++key) {
        for (const PresetSchema::Parameter *parameter : m_parameters.at(key)) {
            if (parameter->name != field || !parameter->transmitted)
                continue;
            offset = parameter->shownOffset;
            // Computed as stored values, not shown ones: from 1 with step 0 for a setting with
            // offset 1 stores 0 on every key. If a note domain ends at 127, from 120 with step 1
            // wants 128 to 144 on keys 9 to 25, and those 17 clamped keys are counted in
            // broughtIn.
            const qint64 wanted = qint64(from) - offset + qint64(step) * key;
            const QVariant value = parameter->domain.clamped(wanted);
            broughtIn += value.toLongLong() == wanted ? 0 : 1;
            values.insert(parameter->key, value);
            (key == 0 ? first : last) = QString::number(value.toInt() + offset);
        }
    }
    // When no key has a transmitted setting of that name, nothing is stored or told.
    if (values.isEmpty())
        return;
    m_editing->storeAsOneStep(values);
    // For example "Note number of keys 1 to 25: 60 to 84."
    QString message = QStringLiteral("%1 of keys 1 to %2: %3 to %4.").arg(field).arg(kKeys).arg(first, last);
    if (broughtIn > 0)
        message += QStringLiteral(" %1 went past the range and stayed at its end.").arg(broughtIn == 1 ? QStringLiteral("1 key") : QStringLiteral("%1 keys").arg(broughtIn));
    emit told(message);
}
