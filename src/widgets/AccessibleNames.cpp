#include "widgets/AccessibleNames.h"

#include <QAccessible>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWidget>

namespace {

struct AccessibleName
{
    const char *object;
    const char *name;
};

const AccessibleName kNames[] = {
    // The panel, as its caption images read.
    {"midi_channel", "MIDI channel"},
    {"pressure_cc", "Pressure CC"},
    {"tilt_cc", "Tilt CC"},
    {"bend_range", "Bend range"},
    {"bend_range_tilt", "Tilt bend range"},
    {"velocity_sensitivity", "Velocity sensitivity"},
    {"pressure_sensitivity", "Pressure sensitivity"},
    {"tilt_sensitivity", "Tilt sensitivity"},
    // The settings dialog's fields, as their labels read. On Linux, where a combo box's name is its
    // current item, the label it is the buddy of names it.
    {"velocity_curve", "Velocity curve"},
    {"pressure_disabled_return", "Pressure disabled return value"},
    {"tilt_disabled_return", "Tilt disabled return value"},
    {"on_thresh", "On threshold"},
    // The dialogs, by their titles (the settings dialog's is an image).
    {"aboutDialogForm", "About N-Plank Editor"},
    {"fwoodDialogForm", "Firmware update"},
    {"fwProgressDialogForm", "Updating firmware"},
    {"fwUpdateCompleteDialogForm", "Firmware update complete"},
    {"settingsDialogForm", "Settings"},
};

}

namespace AccessibleNames {

void describe(QWidget *root)
{
    // A widget without a description of its own is described by its tool tip, as it stands. A
    // rich-text tool tip gets a plain copy: a screen reader would read out its markup.
    const QList<QWidget *> widgets = root->findChildren<QWidget *>() << root;
    for (QWidget *widget : widgets) {
        for (const AccessibleName &entry : kNames) {
            if (widget->objectName() == QLatin1String(entry.object))
                widget->setAccessibleName(entry.name);
        }
        if (Qt::mightBeRichText(widget->toolTip()))
            widget->setAccessibleDescription(plainText(widget->toolTip()));
    }
}

void showConnection(QWidget *indicator, bool connected)
{
    const QString name = connected ? "Connected" : "Not connected";
    if (indicator->accessibleName() == name)
        return;
    indicator->setAccessibleName(name);
    // Qt does not announce a new name by itself.
    QAccessibleEvent changed(indicator, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

QString plainText(const QString &text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    const QString plain = rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    return plain.simplified();
}

}
