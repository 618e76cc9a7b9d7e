#include "window/PanelBinding.h"

#include "preset/BendRange.h"
#include "preset/PresetInterface.h"
#include "preset/PresetSchema.h"
#include "window/PresetHistory.h"

#include <QComboBox>
#include <QSlider>
#include <QSpinBox>

#include <iterator>

namespace {

// How a control's value becomes a preset value, and back when a preset is shown.
enum class Conversion {
    Number,    // stored as it is
    Channel,   // channel 1 to 16 stored as 0 to 15
    BendRange, // semitones stored as the lower and upper bend limits
    Text,      // the combo box's item text
};

struct ControlBinding
{
    const char *control;
    Conversion conversion;
    const char *key;    // for a bend range: the minimum, written first and read back
    const char *maxKey; // for a bend range: the maximum, written second and never read
};

// The twelve controls in the order they are connected and shown; the first eight are on the
// main panel, the last four in the settings dialog.
const ControlBinding kControlBindings[] = {
    {"midi_channel", Conversion::Channel, "Keyboard_Global_USB_1_Channel", nullptr},
    {"pressure_cc", Conversion::Number, "Keyboard_CC_00_Control_Number", nullptr},
    {"tilt_cc", Conversion::Number, "Keyboard_CC_01_Control_Number", nullptr},
    {"bend_range_tilt", Conversion::BendRange, "Keyboard_Pitch_Bend_Min", "Keyboard_Pitch_Bend_Max"},
    {"bend_range", Conversion::BendRange, "Keyboard_Global_Key_Selection_Criteria", "Keyboard_Global_USB_2_Channel"},
    {"pressure_sensitivity", Conversion::Number, "Keyboard_CC_00_Gain", nullptr},
    {"tilt_sensitivity", Conversion::Number, "Globals_Tilt_Sensitivity", nullptr},
    {"velocity_sensitivity", Conversion::Number, "Keyboard_Velocity_Gain", nullptr},
    {"velocity_curve", Conversion::Text, "Keyboard_Velocity_Curve", nullptr},
    {"pressure_disabled_return", Conversion::Number, "Keyboard_Global_Program_Change_A", nullptr},
    {"tilt_disabled_return", Conversion::Number, "Keyboard_Global_Program_Change_B", nullptr},
    {"on_thresh", Conversion::Number, "Globals_On_Thresh", nullptr},
};

// The window's own revert values (not the factory preset), in the order a revert sets them.
struct RevertValue
{
    const char *control;
    int number;
    const char *text; // for the combo box
    unsigned reverts; // the reverts that set it
};

const RevertValue kRevertValues[] = {
    {"midi_channel", 1, nullptr, PanelBinding::RevertPreset},
    {"pressure_cc", 1, nullptr, PanelBinding::RevertPreset},
    {"tilt_cc", -1, nullptr, PanelBinding::RevertPreset},
    {"bend_range", 12, nullptr, PanelBinding::RevertPreset},
    {"bend_range_tilt", 1, nullptr, PanelBinding::RevertPreset},
    {"velocity_sensitivity", 100, nullptr, PanelBinding::RevertPreset | PanelBinding::RevertSensitivities},
    {"pressure_sensitivity", 100, nullptr, PanelBinding::RevertPreset | PanelBinding::RevertSensitivities},
    {"tilt_sensitivity", 50, nullptr, PanelBinding::RevertPreset | PanelBinding::RevertSensitivities},
    {"velocity_curve", 0, "Linear", PanelBinding::RevertPreferences},
    {"pressure_disabled_return", -1, nullptr, PanelBinding::RevertPreferences},
    {"tilt_disabled_return", -1, nullptr, PanelBinding::RevertPreferences},
    {"on_thresh", 15, nullptr, PanelBinding::RevertPreferences},
};

// A stored number as the controls take it: within its key's domain first, so that no arithmetic
// on it can overflow. A key the preset lacks reads as 0.
int storedNumber(const QVariantMap &preset, const char *key)
{
    const auto stored = preset.constFind(QLatin1String(key));
    return stored == preset.constEnd() ? 0 : PresetSchema::instance().clamped(QLatin1String(key), *stored).toInt();
}

// A number goes through the control's setValue, a text through the combo box's setCurrentText.
void setControl(QWidget *control, const QVariant &value)
{
    if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setCurrentText(value.toString());
    else
        control->setProperty("value", value.toInt());
}

}

PanelBinding::PanelBinding(QWidget *panel, PresetInterface *store, PresetHistory *history)
    : QObject(panel)
    , store(store)
    , history(history)
{
    for (const ControlBinding &binding : kControlBindings)
        controls << panel->findChild<QWidget *>(binding.control);
    connect(this, &PanelBinding::signalStoreValue, store, &PresetInterface::slotStoreJson);
    slotConnectElements();
}

QWidget *PanelBinding::control(const char *name) const
{
    for (size_t i = 0; i < std::size(kControlBindings); ++i) {
        if (!qstrcmp(kControlBindings[i].control, name))
            return controls.at(int(i));
    }
    return nullptr;
}

// The combo box reports its item text, the fields and sliders their values.
QMetaObject::Connection PanelBinding::connectControl(int index)
{
    QWidget *widget = controls.at(index);
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                       [this, index, combo] { storeValue(index, combo->currentText()); });
    if (auto *field = qobject_cast<QSpinBox *>(widget))
        return connect(field, QOverload<int>::of(&QSpinBox::valueChanged), this,
                       [this, index](int value) { storeValue(index, value); });
    return connect(qobject_cast<QAbstractSlider *>(widget), &QAbstractSlider::valueChanged, this,
                   [this, index](int value) { storeValue(index, value); });
}

void PanelBinding::slotConnectElements()
{
    for (int i = 0; i < controls.size(); ++i)
        connections << connectControl(i);
}

void PanelBinding::slotDisconnectElements()
{
    for (const QMetaObject::Connection &connection : connections)
        disconnect(connection);
    connections.clear();
}

// Every edit restarts the quiet period after which the whole preset goes to the controller.
void PanelBinding::storeValue(int index, const QVariant &value)
{
    store->restartSendDelay();
    const ControlBinding &binding = kControlBindings[index];
    switch (binding.conversion) {
    case Conversion::Channel:
        emit signalStoreValue(binding.key, value.toInt() - 1);
        break;
    case Conversion::BendRange:
        emit signalStoreValue(binding.key, BendRange::minimumFor(value.toInt()));
        emit signalStoreValue(binding.maxKey, BendRange::maximumFor(value.toInt()));
        break;
    case Conversion::Number:
    case Conversion::Text:
        emit signalStoreValue(binding.key, value);
    }
}

void PanelBinding::slotRecallJson(QVariantMap preset)
{
    slotDisconnectElements();
    for (int i = 0; i < controls.size(); ++i) {
        const ControlBinding &binding = kControlBindings[i];
        switch (binding.conversion) {
        case Conversion::Text:
            setControl(controls.at(i), preset.value(binding.key).toString());
            break;
        case Conversion::Channel:
            setControl(controls.at(i), storedNumber(preset, binding.key) + 1);
            break;
        case Conversion::BendRange:
            setControl(controls.at(i), BendRange::semitonesFor(storedNumber(preset, binding.key)));
            break;
        case Conversion::Number:
            setControl(controls.at(i), storedNumber(preset, binding.key));
        }
    }
    slotConnectElements();
}

void PanelBinding::revert(Revert group)
{
    history->recordAsOneStep([this, group] {
        for (const RevertValue &value : kRevertValues) {
            if (value.reverts & group)
                setControl(control(value.control), value.text ? QVariant(value.text) : QVariant(value.number));
        }
    });
    store->slotWriteJson();
}
