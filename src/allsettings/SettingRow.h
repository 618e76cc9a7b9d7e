#pragma once

#include "preset/PresetSchema.h"

#include <QObject>
#include <QVariant>

class NumberField;
class PresetEditing;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// One setting on a line of a section's grid: its name, an editor of its kind, what the musician
// should know about its value (its note, that it differs from the factory, that it lies outside
// what the controller takes, that it is not sent) and a reset to the factory value.
class SettingRow : public QObject
{
    Q_OBJECT

public:
    SettingRow(const PresetSchema::Parameter &parameter, PresetEditing *editing, QGridLayout *grid, int line,
               QWidget *section);

    const PresetSchema::Parameter &parameter() const { return m_parameter; }
    // What the editor, tab and screen reader show; a setting the musician may change.
    QWidget *editor() const { return m_editor; }
    QPushButton *resetButton() const { return m_reset; }
    bool isEditable() const { return m_editable; }
    // Shows the stored value without storing anything back.
    void show(const QVariant &stored);
    // The read-out beside the editor, as it stands.
    QString detailText() const;
    bool differsFromFactory() const { return m_differs; }
    bool isInsideDomain() const { return m_inside; }

    // The one preset key that is never sent and still edited: the preset's name.
    static bool isEditable(const PresetSchema::Parameter &parameter);

private:
    QWidget *makeEditor(QWidget *section);
    void storeNumber();
    void tellTypedOutside(qint64 typed);
    void storeLabel(int index);
    void storeText();
    void updateDetail();
    QString fullName() const;

    const PresetSchema::Parameter &m_parameter;
    PresetEditing *m_editing;
    const bool m_editable;
    // Set while the editor is made, so declared before it.
    NumberField *m_number = nullptr;
    QComboBox *m_labels = nullptr;
    QLineEdit *m_text = nullptr;
    QLabel *m_name;
    QWidget *m_editor;
    QLabel *m_detail;
    QPushButton *m_reset;
    QVariant m_shown;
    bool m_shownOnce = false;
    bool m_differs = false;
    bool m_inside = true;
    // Said once after a typed value was brought into the domain, until the next change.
    QString m_hint;
};
