/*
 * Builds one section: a header row with the title and a section-wide reset, then a four-column
 * grid in which each SettingRow places its widgets on a line of its own. While building the rows,
 * the constructor collects the keys of the editable ones, and the section reset hands exactly that
 * list to resetToFactory. show() passes each row its stored value, looked up by key, and then
 * enables the section reset only while some editable row differs from its factory value.
 */
#include "allsettings/SectionView.h"

#include "allsettings/PresetEditing.h"
#include "allsettings/SettingRow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SectionView::SectionView(const QString &title, const QVector<const PresetSchema::Parameter *> &parameters,
                         PresetEditing *editing, QWidget *parent)
    : QWidget(parent)
    , m_reset(new QPushButton(QStringLiteral("RESET %1").arg(title.toUpper()), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(4);
    auto *header = new QHBoxLayout;
    auto *heading = new QLabel(title, this);
    heading->setProperty("role", "section");
    heading->setAccessibleName(title);
    header->addWidget(heading);
    header->addStretch();
    m_reset->setFocusPolicy(Qt::TabFocus);
    m_reset->setMinimumSize(110, 18);
    m_reset->setToolTip(QStringLiteral("Every setting of %1 back to the factory preset, as one step.").arg(title));
    header->addWidget(m_reset);
    layout->addLayout(header);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    // Column 2 is the rows' detail read-out; only it stretches, so the name, editor and reset
    // columns keep their fixed widths.
    grid->setColumnStretch(2, 1);
    QStringList editable;
    for (const PresetSchema::Parameter *parameter : parameters) {
        m_rows.append(new SettingRow(*parameter, editing, grid, m_rows.size(), this));
        if (SettingRow::isEditable(*parameter))
            editable << parameter->key;
    }
    layout->addLayout(grid);
    // The key list is copied into the lambda, so a click resets the editable keys known when the
    // section was built, all in one call.
    connect(m_reset, &QPushButton::clicked, editing, [editing, editable] { editing->resetToFactory(editable); });
}

void SectionView::show(const QVariantMap &preset)
{
    bool differs = false;
    for (SettingRow *row : m_rows) {
        // A key absent from the preset reaches the row as an invalid QVariant.
        row->show(preset.value(row->parameter().key));
        // Each row is shown before it is asked, so differsFromFactory reflects the new value; a
        // read-only row that differs does not enable the reset, since its key is not in the
        // reset's list.
        differs = differs || (row->isEditable() && row->differsFromFactory());
    }
    m_reset->setEnabled(differs);
}
