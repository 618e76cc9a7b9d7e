#include "monitor/MidiMonitor.h"

#include "device/SysexManager.h"
#include "monitor/MidiMessageText.h"
#include "ui_midiMonitorForm.h"
#include "widgets/BesideEditor.h"

#include <QShortcut>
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

MidiMonitor::MidiMonitor(SysexManager *link, QWidget *editorWindow)
    : QWidget(editorWindow, Qt::Window)
    , ui(std::make_unique<Ui_midiMonitorForm>())
    , link(link)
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
    connect(ui->clear, &QAbstractButton::clicked, this, &MidiMonitor::clear);
    connect(ui->close, &QAbstractButton::clicked, this, &QWidget::close);
    // Ctrl+W as the editor's own "Close Dialog".
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL + Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    connect(link, &SysexManager::signalConnected, this, &MidiMonitor::updateStatus);
    updateStatus();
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

// Only the first opening is placed: later ones keep where the musician put it.
void MidiMonitor::placeBesideEditor()
{
    placed = true;
    BesideEditor::place(this, parentWidget());
}

void MidiMonitor::showMessage(const MidiMessage &message)
{
    const MidiMessageText text = MidiMessageText::describe(message);
    waiting << QStringList{text.channel, text.message, text.note, text.value}.join('\t');
    if (waiting.size() > historyLines)
        waiting.removeFirst();
    if (!refreshTimer.isActive())
        refreshTimer.start();
}

// One append for everything that came meanwhile; the list drops its oldest lines beyond the
// history and keeps following the newest while it is scrolled to the bottom.
void MidiMonitor::refresh()
{
    if (waiting.isEmpty())
        return;
    ui->messages->appendPlainText(waiting.join('\n'));
    waiting.clear();
}

void MidiMonitor::clear()
{
    waiting.clear();
    ui->messages->clear();
}

void MidiMonitor::updateListening()
{
    const bool wanted = isVisible() && !ui->pause->isChecked();
    if (wanted && !listening) {
        listening = connect(link, &SysexManager::signalControllerMessage, this, &MidiMonitor::showMessage);
    } else if (!wanted && listening) {
        disconnect(listening);
        listening = QMetaObject::Connection();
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
