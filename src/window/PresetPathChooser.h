#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks, in a file dialog over the window, for the file to save the preset in, when saving it
// where it is has failed. The dialog does not block: it answers through chosen or cancelled.
namespace PresetPathChooser {

void ask(QWidget *window, const QString &suggested, const std::function<void(const QString &path)> &chosen,
         const std::function<void()> &cancelled);

}
