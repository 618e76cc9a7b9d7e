#pragma once

#include "preset/PresetSchema.h"

#include <QVariantMap>
#include <QVector>
#include <QWidget>

class PresetEditing;
class QPushButton;
class SettingRow;

// A section of a block (a key, a stream, a CV output) under its title, one setting a line, with
// a reset of the whole section.
class SectionView : public QWidget
{
    Q_OBJECT

public:
    SectionView(const QString &title, const QVector<const PresetSchema::Parameter *> &parameters,
                PresetEditing *editing, QWidget *parent);

    const QVector<SettingRow *> &rows() const { return m_rows; }
    // Shows the stored values; the section's reset is there while one of them differs from the
    // factory preset.
    void show(const QVariantMap &preset);
    QPushButton *resetButton() const { return m_reset; }

private:
    QVector<SettingRow *> m_rows;
    QPushButton *m_reset;
};
