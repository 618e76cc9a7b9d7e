#include "window/PresetHistory.h"

#include "preset/PresetInterface.h"

#include <QUndoStack>

// One step: the preset before and after it. A step is pushed already done.
class PresetHistory::Step : public QUndoCommand
{
public:
    Step(PresetHistory *history, const QVariantMap &before, const QVariantMap &after, int number)
        : history(history), before(before), after(after), number(number)
    {
    }

    int id() const override { return 1; }

    // A later change of the same step: the step now ends where it does. A step that has come
    // back to where it began is no step, and leaves the history.
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const Step *>(other);
        if (next->number != number)
            return false;
        after = next->after;
        setObsolete(after == before);
        return true;
    }

    void undo() override { history->restore(before); }

    void redo() override
    {
        if (done)
            history->restore(after);
        done = true;
    }

private:
    PresetHistory *history;
    QVariantMap before;
    QVariantMap after;
    int number;
    bool done = false;
};

PresetHistory::PresetHistory(PresetInterface *store, QObject *parent)
    : QObject(parent)
    , store(store)
    , stack(new QUndoStack(this))
    , known(store->preset())
{
    connect(store, &PresetInterface::signalPresetChanged, this, &PresetHistory::recordChange);
    // Once an edit has gone out, the next one starts a new step.
    connect(store, &PresetInterface::signalSendEncodedJson, this, &PresetHistory::endStep);
    connect(stack, &QUndoStack::canUndoChanged, this, &PresetHistory::availabilityChanged);
    connect(stack, &QUndoStack::canRedoChanged, this, &PresetHistory::availabilityChanged);
}

bool PresetHistory::canUndo() const
{
    return stack->canUndo();
}

bool PresetHistory::canRedo() const
{
    return stack->canRedo();
}

void PresetHistory::undo()
{
    endStep();
    stack->undo();
}

void PresetHistory::redo()
{
    endStep();
    stack->redo();
}

void PresetHistory::recordAsOneStep(const std::function<void()> &change)
{
    endStep();
    change();
    endStep();
}

void PresetHistory::recordChange()
{
    const QVariantMap now = store->preset();
    // A value stored again as it was is no change.
    if (restoring || now == known)
        return;
    stack->push(new Step(this, known, now, stepNumber));
    known = now;
}

void PresetHistory::endStep()
{
    ++stepNumber;
}

// Stored as a whole and sent after the quiet period, as an edit is: undoing quickly several
// times sends once.
void PresetHistory::restore(const QVariantMap &preset)
{
    restoring = true;
    store->storePreset(preset);
    restoring = false;
    known = preset;
    endStep();
    emit presetRestored(preset);
    store->restartSendDelay();
}
