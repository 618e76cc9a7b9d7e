#pragma once

#include "allsettings/PresetEditing.h"
#include "preset/PresetSchema.h"

#include <QVector>
#include <QWidget>

#include <memory>

class KeysPage;
class PresetInterface;
class SectionView;
class SettingRow;
class Ui_allSettingsForm;

// Every setting of the preset, by block, in a window of its own beside the editor's: a field of
// the right kind for each key, what differs from the factory preset, resets and a fill across
// the keys, and a search by name. It edits the store the panel edits, so both always show the
// same preset.
//
// Built as it is needed: the window at its first opening, each block's page when it is first
// shown, each key's settings when its key is first selected.
class AllSettingsWindow : public QWidget
{
    Q_OBJECT

public:
    using Block = PresetSchema::Block;

    AllSettingsWindow(PresetInterface *store, PresetEditing::StepRecorder asOneStep, QWidget *editorWindow);
    ~AllSettingsWindow() override;

    // Shows it beside the editor, in front.
    void open();
    void showBlock(Block block);
    // The Keys block with a key's settings, counted from 0.
    void showKey(int key);
    // The editor of a setting whose page has been made, else null.
    QWidget *editorOf(const QString &key) const;
    SettingRow *rowOf(const QString &key) const;
    KeysPage *keysPage() const { return m_keys; }
    PresetEditing *editing() const { return m_editing; }

    const std::unique_ptr<Ui_allSettingsForm> ui;

signals:
    // The window changed the preset: the panel shows it.
    void presetEdited();
    // Widgets were made under this one, after the window itself (a page, a key's settings, the
    // results of a search): the editor's tool-tip switch is to reach them too.
    void widgetsMade(QWidget *under);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *pageOf(Block block);
    QWidget *makeBlockPage(Block block);
    void addSection(SectionView *section, QVector<SectionView *> &sections);
    void find(const QString &text);
    void refresh();
    void showCount();
    void tell(const QString &message);
    void keepButtonsLast();

    PresetInterface *m_store;
    PresetEditing *m_editing;
    QVector<QWidget *> m_pages;
    KeysPage *m_keys = nullptr;
    QWidget *m_results = nullptr;
    // The sections of the block pages, and of the search results while they are shown.
    QVector<SectionView *> m_sections;
    QVector<SectionView *> m_resultSections;
    QString m_message;
    bool m_placed = false;
    // The preset changed while the window was hidden.
    bool m_stale = true;
};
