#pragma once

#include <QString>
#include <Qt>

class QWidget;

// What a screen reader says for the window's controls, its connection indicator and its dialogs.
// The panel's captions and the indicator are images, so their words are written here as the
// images read.
namespace AccessibleNames {

// Names the controls and the dialogs among the root and its descendants, and describes every one
// of them that has a tool tip by it. Call once the tool tips are in place.
void describe(QWidget *root);

// The indicator's name says what its image shows; a screen reader hears it change.
void showConnection(QWidget *indicator, bool connected);

// Text as a screen reader should get it: no markup, one line. Automatic text is taken for rich
// text when it looks like it, as Qt shows it.
QString plainText(const QString &text, Qt::TextFormat format = Qt::AutoText);

}
