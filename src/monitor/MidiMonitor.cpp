#include "monitor/MidiMonitor.h"

#include "device/SysexManager.h"
#include "monitor/KeysView.h"
#include "monitor/MidiMessageText.h"
#include "preset/PresetInterface.h"
#include "ui_midiMonitorForm.h"
#include "widgets/BesideEditor.h"

#include <QShortcut>
#include <QStringList>
#include <QTextDocument>
#include <QTextOption>

namespace {

// In pixels: the widths of the channel, message and note columns; the value takes the rest.
// The headings and the list's tab stops both follow them.
constexpr int kColumnWidths[] = {32, 116, 76};

const char kListening[] = "Listening to the N-Plank.";
const char kNotConnected[] = "No N-Plank connected: its messages appear here when it is.";
const char kPaused[] = "Paused: new messages are not listed.";

}

MidiMonitor::MidiMonitor(SysexManager *link, PresetInterface *store, QWidget *editorWindow)
    : QWidget(editorWindow, Qt::Window)
    , ui(std::make_unique<Ui_midiMonitorForm>())
    , link(link)
    , store(store)
{
    ui->setupUi(this);
    lineUpColumns();
    setHistoryLines(defaultHistoryLines);
    refreshTimer.setSingleShot(true);
    refreshTimer.setInterval(defaultRefreshMs);
    connect(&refreshTimer, &QTimer::timeout, this, &MidiMonitor::refresh);

    connect(ui->pause, &QAbstractButton::toggled, this, [this](bool paused) {
        ui->pause->setText(paused ? "RESUME" : "PAUSE");
        updateListening();
        updateStatus();
    });
    designedMinimum = minimumSize();
    connect(ui->showKeys, &QAbstractButton::toggled, this, &MidiMonitor::showView);
    connect(ui->clear, &QAbstractButton::clicked, this, &MidiMonitor::clear);
    connect(ui->close, &QAbstractButton::clicked, this, &QWidget::close);
    // Ctrl+W as the editor's own "Close Dialog".
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL + Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    connect(link, &SysexManager::signalConnected, this, &MidiMonitor::updateStatus);
    updateStatus();
    showView(false);
    // Lays the form out now, so that its widgets have their sizes before it is first shown.
    layout()->activate();
}

MidiMonitor::~MidiMonitor() = default;

void MidiMonitor::lineUpColumns()
{
    QLabel *headings[] = {ui->channelHeading, ui->messageHeading, ui->noteHeading};
    QTextDocument *document = ui->messages->document();
    QList<QTextOption::Tab> tabs;
    int position = 0;
    for (int i = 0; i < int(std::size(kColumnWidths)); ++i) {
        headings[i]->setFixedWidth(kColumnWidths[i]);
        position += kColumnWidths[i];
        tabs << QTextOption::Tab(position, QTextOption::LeftTab);
    }
    QTextOption option = document->defaultTextOption();
    option.setTabs(tabs);
    document->setDefaultTextOption(option);
    // The list's text starts inside the document's margin: the headings start there too.
    const int margin = qRound(document->documentMargin());
    ui->headingsLayout->setContentsMargins(margin, 0, margin, 0);
}

void MidiMonitor::setHistoryLines(int lines)
{
    historyLines = lines;
    ui->messages->setMaximumBlockCount(lines);
    while (waiting.size() > lines)
        waiting.removeFirst();
}

void MidiMonitor::setRefreshInterval(int ms)
{
    refreshTimer.setInterval(ms);
}

void MidiMonitor::open()
{
    ui->pause->setChecked(false);
    if (!placed)
        placeBesideEditor();
    show();
    raise();
    activateWindow();
}

// Only the view shown asks for room: the window grows for the keys, which need more than the list.
void MidiMonitor::showView(bool keys)
{
    QWidget *shown = keys ? static_cast<QWidget *>(ui->keys) : ui->listPage;
    QWidget *hidden = keys ? ui->listPage : static_cast<QWidget *>(ui->keys);
    hidden->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    shown->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    ui->views->setCurrentWidget(shown);
    if (!keys)
        refresh();
    ui->views->updateGeometry();
    layout()->activate();
    setMinimumSize(designedMinimum.expandedTo(layout()->totalMinimumSize()));
    resize(size().expandedTo(minimumSize()));
}

// Only the first opening is placed: later ones keep where the musician put it.
void MidiMonitor::placeBesideEditor()
{
    placed = true;
    BesideEditor::place(this, parentWidget());
}

void MidiMonitor::showMessage(const MidiMessage &message)
{
    ui->keys->take(message);
    waiting << message;
    if (waiting.size() > historyLines)
        waiting.removeFirst();
    // Behind the keys the messages wait, up to the history, until the list is shown again.
    if (!refreshTimer.isActive() && ui->listPage->isVisible())
        refreshTimer.start();
}

// One append for everything that came meanwhile, described now: only what the list will show
// is. The list drops its oldest lines beyond the history and keeps following the newest while
// it is scrolled to the bottom.
void MidiMonitor::refresh()
{
    if (waiting.isEmpty())
        return;
    QStringList lines;
    lines.reserve(waiting.size());
    for (const MidiMessage &message : qAsConst(waiting)) {
        const MidiMessageText text = MidiMessageText::describe(message);
        lines << QStringList{text.channel, text.message, text.note, text.value}.join('\t');
    }
    waiting.clear();
    ui->messages->appendPlainText(lines.join('\n'));
}

void MidiMonitor::clear()
{
    waiting.clear();
    ui->messages->clear();
    ui->keys->clear();
}

void MidiMonitor::updateListening()
{
    const bool wanted = isVisible() && !ui->pause->isChecked();
    if (wanted && !listening) {
        listening = connect(link, &SysexManager::signalControllerMessage, this, &MidiMonitor::showMessage);
        const auto followPreset = [this] { ui->keys->showPreset(store->preset()); };
        followingPreset = connect(store, &PresetInterface::signalPresetChanged, this, followPreset);
        followPreset();
    } else if (!wanted && listening) {
        disconnect(listening);
        disconnect(followingPreset);
        listening = followingPreset = QMetaObject::Connection();
    }
}

void MidiMonitor::updateStatus()
{
    ui->status->setText(ui->pause->isChecked() ? kPaused : link->isConnected() ? kListening : kNotConnected);
}

void MidiMonitor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateListening();
}

void MidiMonitor::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateListening();
}

// What was listed belongs to this opening; the next starts empty.
void MidiMonitor::closeEvent(QCloseEvent *event)
{
    clear();
    QWidget::closeEvent(event);
}
