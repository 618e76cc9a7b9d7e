#pragma once

#include <QObject>
#include <QVariantMap>

#include <functional>

class PresetInterface;
class QUndoStack;

// Undo and redo of the stored preset. Every change the store takes is recorded; the changes that
// follow each other until the delayed send goes out (a slider dragged, a number typed, the two
// values of a bend range) make one step. Undoing or redoing a step stores the preset as it was,
// and sends it as an edit does. The history starts empty.
class PresetHistory : public QObject
{
    Q_OBJECT

public:
    explicit PresetHistory(PresetInterface *store, QObject *parent = nullptr);

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    // Runs `change` as a step of its own, merged with no edit before or after it.
    void recordAsOneStep(const std::function<void()> &change);

signals:
    // A step was undone or redone: the window shows this preset.
    void presetRestored(const QVariantMap &preset);
    // canUndo() or canRedo() may have changed.
    void availabilityChanged();

private:
    class Step;

    void recordChange();
    void endStep();
    void restore(const QVariantMap &preset);

    PresetInterface *store;
    QUndoStack *stack;
    QVariantMap known; // the preset as of the last change recorded or restored
    int stepNumber = 0; // the changes recorded under one number merge into one step
    bool restoring = false;
};
