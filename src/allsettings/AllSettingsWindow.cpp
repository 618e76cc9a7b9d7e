/*
 * Shows every preset setting in one window, with a stacked page per block that pageOf builds the
 * first time the block is shown. Typing in the search box replaces the shown page with a results
 * page, which is rebuilt from scratch on each change of text. Every edit goes through m_editing,
 * and the store's change signal runs refresh; refresh shows the preset again in each section of
 * m_sections and m_resultSections, or only marks the window stale while it is hidden. The status
 * line joins the last message passed to tell with counts over the whole schema. After each batch
 * of new widgets, widgetsMade is emitted and keepButtonsLast puts the two buttons back at the end
 * of the Tab order.
 */
#include "allsettings/AllSettingsWindow.h"

#include "allsettings/KeyboardPicture.h"
#include "allsettings/KeysPage.h"
#include "allsettings/SectionView.h"
#include "allsettings/SettingRow.h"
#include "preset/PresetInterface.h"
#include "ui_allSettingsForm.h"
#include "widgets/BesideEditor.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Search results shown at most: enough to find by a few letters, few enough to make at once.
constexpr int kLargestResult = 40;

const PresetSchema &schema()
{
    return PresetSchema::instance();
}

// widgetResizable makes the content follow the area's width, and with the horizontal bar off the
// content must fit that width. NoFocus keeps Tab from stopping on the area itself, and
// keepButtonsLast skips such widgets.
QScrollArea *scrolling(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    return area;
}

// Every word searched for begins a word of the setting's section or name, in any case: "vel"
// finds velocities, "key 7" the seventh key and not the seventeenth.
bool matches(const PresetSchema::Parameter &parameter, const QStringList &words)
{
    // Section and name are split at single spaces: section "Key 7" with name "Note number" gives
    // Key, 7, Note, number, so the words "key 7" match while "key 1" does not. With no words this
    // returns true, but find returns before calling it in that case.
    const QStringList named = (parameter.section + QLatin1Char(' ') + parameter.name).split(QLatin1Char(' '));
    for (const QString &word : words) {
        const bool found = std::any_of(named.cbegin(), named.cend(), [&word](const QString &part) {
            return part.startsWith(word, Qt::CaseInsensitive);
        });
        if (!found)
            return false;
    }
    return true;
}

}

// m_pages holds one null entry per block until pageOf fills it.
AllSettingsWindow::AllSettingsWindow(PresetInterface *store, PresetEditing::StepRecorder asOneStep,
                                     QWidget *editorWindow)
    : QWidget(editorWindow, Qt::Window)
    , ui(std::make_unique<Ui_allSettingsForm>())
    , m_store(store)
    , m_editing(new PresetEditing(store, std::move(asOneStep), this))
    , m_pages(PresetSchema::blockCount, nullptr)
{
    ui->setupUi(this);
    // Rows are added in block order, so a row number equals its Block value, which the
    // currentRowChanged handler below relies on.
    for (int block = 0; block < PresetSchema::blockCount; ++block)
        ui->blocks->addItem(PresetSchema::blockTitle(Block(block)));
    connect(ui->blocks, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means no row is current and is ignored.
        if (row >= 0)
            showBlock(Block(row));
    });
    connect(ui->find, &QLineEdit::textChanged, this, &AllSettingsWindow::find);
    connect(ui->resetAll, &QPushButton::clicked, this, [this] {
        QStringList keys;
        for (const PresetSchema::Parameter &parameter : schema().parameters()) {
            // Only settings a SettingRow can edit are reset, all together as one step.
            if (SettingRow::isEditable(parameter))
                keys << parameter.key;
        }
        m_editing->resetToFactory(keys);
        tell(QStringLiteral("Every setting is back at the factory preset."));
    });
    connect(ui->close, &QAbstractButton::clicked, this, &QWidget::close);
    // Escape and Ctrl+W close the window like the Close button does.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL + Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    connect(m_editing, &PresetEditing::edited, this, &AllSettingsWindow::presetEdited);
    connect(store, &PresetInterface::signalPresetChanged, this, &AllSettingsWindow::refresh);
    // Selecting row 0 reaches showBlock through the connection above, so the first block's page is
    // made here in the constructor.
    ui->blocks->setCurrentRow(0);
    // Lays the window out now, so its size follows its contents before open() places it.
    layout()->activate();
}

AllSettingsWindow::~AllSettingsWindow() = default;

void AllSettingsWindow::open()
{
    // The window is placed beside the editor only on its first opening, and later openings keep
    // wherever it was moved to.
    if (!m_placed) {
        m_placed = true;
        BesideEditor::place(this, parentWidget());
    }
    show();
    raise();
    activateWindow();
}

void AllSettingsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_stale starts true, so the first show always refreshes, and a refresh while hidden only
    // sets the flag.
    if (m_stale)
        refresh();
}

QWidget *AllSettingsWindow::pageOf(Block block)
{
    // A reference into m_pages, so the assignment below records the new page for later calls.
    QWidget *&page = m_pages[int(block)];
    if (!page) {
        page = makeBlockPage(block);
        ui->pages->addWidget(page);
        // A new page joins the end of the focus chain, after the buttons, so they are moved back
        // behind it.
        emit widgetsMade(page);
        keepButtonsLast();
    }
    return page;
}

QWidget *AllSettingsWindow::makeBlockPage(Block block)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 12, 0);
    if (block == Block::Keys) {
        m_keys = new KeysPage(m_editing, content);
        connect(m_keys, &KeysPage::sectionMade, this, [this](SectionView *section) {
            // Every key section made after this point, including the first, is added to m_sections
            // so that refresh and rowOf reach it.
            addSection(section, m_sections);
            // The first key's settings come with the page.
            if (m_pages.at(int(Block::Keys))) {
                emit widgetsMade(section);
                keepButtonsLast();
            }
        });
        connect(m_keys, &KeysPage::told, this, &AllSettingsWindow::tell);
        layout->addWidget(m_keys);
        m_keys->showPreset(m_store->preset());
        m_keys->showKey(0);
    } else {
        // Settings are grouped into one SectionView for each run of equal section names in schema
        // order, so sections A, A, B, A make three views: A, B and A.
        QVector<const PresetSchema::Parameter *> section;
        const auto addCollected = [&] {
            if (section.isEmpty())
                return;
            auto *view = new SectionView(section.first()->section, section, m_editing, content);
            layout->addWidget(view);
            addSection(view, m_sections);
            section.clear();
        };
        for (const PresetSchema::Parameter &parameter : schema().parameters()) {
            if (parameter.block != block)
                continue;
            if (!section.isEmpty() && section.first()->section != parameter.section)
                addCollected();
            section.append(&parameter);
        }
        addCollected();
    }
    // The stretch keeps the sections packed at the top of the page.
    layout->addStretch();
    return scrolling(content, ui->pages);
}

void AllSettingsWindow::addSection(SectionView *section, QVector<SectionView *> &sections)
{
    // The section shows the current preset before it is listed, so it starts out up to date and
    // later refreshes cover it.
    section->show(m_store->preset());
    sections.append(section);
}

void AllSettingsWindow::showBlock(Block block)
{
    // Choosing a block ends a search. The box is cleared with its signals blocked, so find runs
    // once here rather than twice.
    if (!ui->find->text().isEmpty()) {
        const QSignalBlocker blocker(ui->find);
        ui->find->clear();
        find(QString());
    }
    // The guard stops a loop: setCurrentRow emits currentRowChanged, which calls showBlock again,
    // and in that second call the row already matches.
    if (ui->blocks->currentRow() != int(block))
        ui->blocks->setCurrentRow(int(block));
    ui->pages->setCurrentWidget(pageOf(block));
}

void AllSettingsWindow::showKey(int key)
{
    showBlock(Block::Keys);
    // m_keys exists at this point, because showBlock built the Keys page through pageOf.
    m_keys->showKey(key);
}

// The results replace the block's page while there is something to find.
void AllSettingsWindow::find(const QString &text)
{
    // Runs of spaces split into no empty words, so text made only of spaces counts as nothing to
    // find.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The old results are dropped before anything is built. Clearing m_resultSections first means
    // refresh and rowOf never walk sections that are deleted with the scroll area.
    m_resultSections.clear();
    delete m_results;
    m_results = nullptr;
    if (words.isEmpty()) {
        // With no words, the page of the selected block comes back; qMax turns row -1 into block
        // 0.
        ui->pages->setCurrentWidget(pageOf(Block(qMax(0, ui->blocks->currentRow()))));
        showCount();
        return;
    }
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 12, 0);
    int found = 0;
    QVector<const PresetSchema::Parameter *> section;
    const auto addCollected = [&] {
        if (section.isEmpty())
            return;
        auto *view = new SectionView(section.first()->section, section, m_editing, content);
        // Result sections hide their reset button.
        view->resetButton()->hide();
        layout->addWidget(view);
        addSection(view, m_resultSections);
        section.clear();
    };
    for (const PresetSchema::Parameter &parameter : schema().parameters()) {
        if (!matches(parameter, words))
            continue;
        // found counts every match, but only the first 40 are made; 55 matches build 40 rows and
        // report "55 settings found; the first 40 are shown".
        if (++found > kLargestResult)
            continue;
        if (!section.isEmpty() && section.first()->section != parameter.section)
            addCollected();
        section.append(&parameter);
    }
    addCollected();
    if (found == 0)
        layout->addWidget(new QLabel(QStringLiteral("No setting is named so."), content));
    layout->addStretch();
    m_results = scrolling(content, ui->pages);
    ui->pages->addWidget(m_results);
    emit widgetsMade(m_results);
    keepButtonsLast();
    ui->pages->setCurrentWidget(m_results);
    tell(found > kLargestResult ? QStringLiteral("%1 settings found; the first %2 are shown: add a word to find fewer.")
                                      .arg(found)
                                      .arg(kLargestResult)
                                : QStringLiteral("%1 found.").arg(found == 1 ? QStringLiteral("1 setting") : QStringLiteral("%1 settings").arg(found)));
}

// The row shown, where a key is on the search results and on its block's page.
SettingRow *AllSettingsWindow::rowOf(const QString &key) const
{
    SettingRow *found = nullptr;
    for (const QVector<SectionView *> *sections : {&m_sections, &m_resultSections}) {
        for (SectionView *section : *sections) {
            for (SettingRow *row : section->rows()) {
                // A key can have a row both on its block page and in the results. The first row
                // found is kept unless a later one has an editor visible in this window, and if
                // several are visible the last of them wins.
                if (row->parameter().key == key && (!found || row->editor()->isVisibleTo(this)))
                    found = row;
            }
        }
    }
    return found;
}

QWidget *AllSettingsWindow::editorOf(const QString &key) const
{
    SettingRow *row = rowOf(key);
    return row ? row->editor() : nullptr;
}

// Whichever of the panel and this window changed the preset, both show it. Hidden, the window
// catches up when it is shown again.
void AllSettingsWindow::refresh()
{
    // While hidden the window does no work and catches up in showEvent.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    const QVariantMap preset = m_store->preset();
    for (const QVector<SectionView *> *sections : {&m_sections, &m_resultSections}) {
        for (SectionView *section : *sections)
            section->show(preset);
    }
    if (m_keys)
        m_keys->showPreset(preset);
    // A refresh drops the message from tell, so the status line then shows only the counts.
    m_message.clear();
    showCount();
}

void AllSettingsWindow::showCount()
{
    // The counts cover every setting in the schema, not only the settings shown. A value outside
    // its domain counts whether or not the setting is transmitted, but only transmitted settings
    // count as differing.
    const QVariantMap preset = m_store->preset();
    int differing = 0;
    int outside = 0;
    for (const PresetSchema::Parameter &parameter : schema().parameters()) {
        const QVariant value = preset.value(parameter.key);
        outside += parameter.domain.contains(value) ? 0 : 1;
        differing += parameter.transmitted && value != parameter.domain.fallback() ? 1 : 0;
    }
    QStringList parts;
    if (!m_message.isEmpty())
        parts << m_message;
    parts << (differing == 0 ? QStringLiteral("Every setting the controller takes is as in the factory preset.")
                             : QStringLiteral("%1 of the settings the controller takes differ from the factory preset.")
                                   .arg(differing));
    if (outside > 0)
        parts << QStringLiteral("%1 hold a value outside what the controller takes (framed in red).").arg(outside);
    ui->status->setText(parts.join(QLatin1Char(' ')));
}

void AllSettingsWindow::tell(const QString &message)
{
    m_message = message;
    showCount();
}

// Tab goes from the search to the blocks, through the page shown, then to the buttons. Qt puts
// widgets made later at the end of the window's focus chain, which Tab follows skipping the
// hidden ones: the pages and sections line up by themselves, and the buttons are moved back to
// the end after them.
void AllSettingsWindow::keepButtonsLast()
{
    // The focus chain is circular, so the window's predecessor is the last widget in it. Widgets
    // that take no focus, such as the scroll areas, are skipped to find the last one Tab reaches.
    QWidget *last = previousInFocusChain();
    while (last != this && last->focusPolicy() == Qt::NoFocus)
        last = last->previousInFocusChain();
    // If Close is already last the order is right, and if the walk gets back to the window itself
    // there is nothing to reorder.
    if (last == ui->close || last == this)
        return;
    // Reset all, then Close, are placed after the last focusable widget.
    setTabOrder(last, ui->resetAll);
    setTabOrder(ui->resetAll, ui->close);
}
