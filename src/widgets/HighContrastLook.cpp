#include "widgets/HighContrastLook.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace {

// What a widget's style sheet of the specified look becomes.
struct Replacement
{
    const char *specified;
    const char *contrast;
};

const Replacement kReplacements[] = {
    // The middle grey of the panel, the dialogs, the fields and the tool tips, and the grey
    // digits of the settings dialog: 1.97:1 against the light grey, 8.6:1 darkened.
    {"rgb(169, 169, 169)", "rgb(64, 64, 64)"},
    // The buttons' grey letters.
    {"rgb(120, 120, 120)", "rgb(64, 64, 64)"},
    // The dark marks on the middle grey turn light on the darkened one.
    {"rgb(40, 40, 40)", "rgb(255, 255, 255)"},
    // The images in their high-contrast variant.
    {"_grey.png", "_contrast.png"},
};

// The specified look of a widget while the high-contrast one shows.
const char kSpecifiedSheet[] = "specifiedStyleSheet";

}

HighContrastLook::HighContrastLook(QObject *parent)
    : QObject(parent)
{
}

HighContrastLook::~HighContrastLook()
{
    if (on)
        qApp->removeEventFilter(this);
}

QString HighContrastLook::contrasted(const QString &styleSheet)
{
    QString sheet = styleSheet;
    for (const Replacement &replacement : kReplacements)
        sheet.replace(QLatin1String(replacement.specified), QLatin1String(replacement.contrast));
    return sheet;
}

void HighContrastLook::setOn(bool nowOn)
{
    if (on == nowOn)
        return;
    on = nowOn;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    for (QWidget *widget : QApplication::allWidgets())
        restyle(widget);
}

// Keeps the specified sheet aside, so that switching back restores it exactly.
void HighContrastLook::restyle(QWidget *widget)
{
    const QVariant kept = widget->property(kSpecifiedSheet);
    if (!on) {
        if (kept.isValid()) {
            widget->setProperty(kSpecifiedSheet, QVariant());
            widget->setStyleSheet(kept.toString());
        }
        return;
    }
    const QString current = widget->styleSheet();
    const QString wanted = contrasted(current);
    if (wanted == current && kept.isValid() && contrasted(kept.toString()) == current)
        return;
    widget->setProperty(kSpecifiedSheet, current);
    if (wanted != current)
        widget->setStyleSheet(wanted);
}

// A style sheet set while the look is on arrives as a change of style; one set as the look
// wants it changes nothing more.
bool HighContrastLook::eventFilter(QObject *watched, QEvent *event)
{
    // A widget whose sheet was set before it was first polished is told at its polish.
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::Polish) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        const QVariant kept = widget->property(kSpecifiedSheet);
        if (!kept.isValid() || contrasted(kept.toString()) != widget->styleSheet())
            restyle(widget);
    }
    return QObject::eventFilter(watched, event);
}
