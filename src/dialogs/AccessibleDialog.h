#pragma once

#include "widgets/AccessibleReadingOrder.h"

// A dialog host is a plain child widget, which assistive technology would take for one more part
// of the panel. This interface gives it the dialog role, so that a screen reader announces a
// dialog when the focus enters it, and a description that reads the dialog's texts top to
// bottom as they stand at that moment (the version found, the stage of an update, a notice's
// message), unless the host has a description of its own. Its widgets are listed as they are read.
class AccessibleDialog : public AccessibleReadingOrder
{
public:
    explicit AccessibleDialog(QWidget *host);

    QString text(QAccessible::Text kind) const override;

    // Makes this the host's interface; call before anything asks for one.
    static void mark(QWidget *host);

private:
    QString visibleTexts() const;
};
