/*
 * Places a window beside the editor after giving it the editor's height, or its own minimum height
 * if that is taller.
 */
#include "widgets/BesideEditor.h"

#include <QScreen>
#include <QWidget>

namespace {

// Between the editor's window and the one beside it.
constexpr int kGapToEditor = 8;

}

void BesideEditor::place(QWidget *window, QWidget *editor)
{
    const QRect beside = editor->frameGeometry();
    window->resize(window->width(), qMax(window->minimumHeight(), editor->height()));
    QRect place(beside.topRight() + QPoint(kGapToEditor, 0), window->frameGeometry().size());
    const QScreen *screen = editor->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // Without a screen the room is invalid and the right-hand place is kept; the last fallback
    // keeps the top and moves only the right edge to the screen's.
    if (room.isValid() && !room.contains(place)) {
        QRect left = place;
        left.moveTopRight(beside.topLeft() - QPoint(kGapToEditor, 0));
        if (room.contains(left))
            place = left;
        else
            place.moveRight(room.right());
    }
    window->move(place.topLeft());
}
