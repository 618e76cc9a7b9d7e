#include "window/ChannelModeCaution.h"

#include "window/FieldHints.h"

#include <QSpinBox>

#include <iterator>

namespace {

// The channel mode messages, from controller number 120 on.
constexpr int kFirstChannelMode = 120;
const char *const kChannelModeMessages[] = {
    "All Sound Off", "Reset All Controllers", "Local Control", "All Notes Off",
    "Omni Off", "Omni On", "Mono On", "Poly On",
};

}

ChannelModeCaution::ChannelModeCaution(FieldHints *hints, QSpinBox *pressureField, QSpinBox *tiltField)
    : QObject(hints)
    , hints(hints)
{
    follow(pressureField);
    follow(tiltField);
}

QString ChannelModeCaution::cautionFor(int controller)
{
    const int index = controller - kFirstChannelMode;
    if (index < 0 || index >= int(std::size(kChannelModeMessages)))
        return QString();
    return QStringLiteral("CC %1: %2 on most synths").arg(controller).arg(kChannelModeMessages[index]);
}

// Also when a preset is shown or a step undone: the field's value is what counts.
void ChannelModeCaution::follow(QSpinBox *field)
{
    connect(field, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this, field](int controller) { hints->setCaution(field, cautionFor(controller)); });
    hints->setCaution(field, cautionFor(field->value()));
}
