#pragma once

#include "preset/PresetSchema.h"

#include <QVariantMap>
#include <QVector>
#include <QWidget>

class KeyboardPicture;
class PresetEditing;
class QComboBox;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class SectionView;

// The Keys block: the keyboard at a glance, the settings of the key selected on it, and a fill
// that sets one setting across all 25 keys by a rule (a start and a step), as one step.
class KeysPage : public QWidget
{
    Q_OBJECT

public:
    KeysPage(PresetEditing *editing, QWidget *parent);

    KeyboardPicture *picture() const { return m_picture; }
    // Shows a key's section, made the first time it is asked for.
    void showKey(int key);
    SectionView *section(int key) const { return m_sections.value(key); }
    // The keyboard picture's names and marks, from a preset.
    void showPreset(const QVariantMap &preset);
    // Field: a key's setting by its name ("Note number"); from and step as shown (channels 1 to 16).
    void fill(const QString &field, int from, int step);

    QComboBox *fillField() const { return m_fillField; }
    QSpinBox *fillFrom() const { return m_fillFrom; }
    QSpinBox *fillStep() const { return m_fillStep; }
    QPushButton *fillButton() const { return m_fillButton; }

signals:
    void sectionMade(SectionView *section);
    void told(const QString &message);

private:
    void chooseFillField();

    PresetEditing *m_editing;
    KeyboardPicture *m_picture;
    QComboBox *m_fillField;
    QSpinBox *m_fillFrom;
    QSpinBox *m_fillStep;
    QPushButton *m_fillButton;
    QStackedWidget *m_stack;
    QVector<SectionView *> m_sections;
    // Each key's settings, in the schema's order.
    QVector<QVector<const PresetSchema::Parameter *>> m_parameters;
};
