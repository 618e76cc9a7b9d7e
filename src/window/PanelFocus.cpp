#include "window/PanelFocus.h"

#include <QEvent>
#include <QWidget>

#include <iterator>

namespace {

// Clicks on these end the editing of a field.
const char *const kFocusClearingWidgets[] = {
    "outer_frame", "inner_frame", "orx_logo", "title",
    "bend_range_label", "midi_channel_label", "tilt_cc_label", "pressure_cc_label",
};

// Tab reads the panel top to bottom: the fields, then the sliders (which the form creates first).
const char *const kPanelTabOrder[] = {
    "midi_channel", "pressure_cc", "tilt_cc", "bend_range", "bend_range_tilt",
    "velocity_sensitivity", "pressure_sensitivity", "tilt_sensitivity",
};

}

PanelFocus::PanelFocus(QWidget *window)
    : QObject(window)
    , window(window)
{
    for (size_t i = 1; i < std::size(kPanelTabOrder); ++i)
        QWidget::setTabOrder(window->findChild<QWidget *>(kPanelTabOrder[i - 1]),
                             window->findChild<QWidget *>(kPanelTabOrder[i]));
    for (const char *name : kFocusClearingWidgets)
        window->findChild<QWidget *>(name)->installEventFilter(this);
}

bool PanelFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (widget->hasFocus())
                widget->clearFocus();
        }
    }
    return QObject::eventFilter(watched, event);
}
