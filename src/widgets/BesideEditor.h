#pragma once

class QWidget;

// Windows of their own that stand beside the editor's (the MIDI monitor, All Settings), so that
// the panel stays in view and usable.
namespace BesideEditor {

// Right of the editor, else left of it; on a screen too narrow for either, at the screen's right
// edge; as tall as the editor, so the two stand side by side. The window manager may place it
// otherwise.
void place(QWidget *window, QWidget *editor);

}
