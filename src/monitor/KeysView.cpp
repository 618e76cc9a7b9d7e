/*
 * Shows a KeysState as it changes. take() feeds each message to the state under the current
 * KeyMapping and asks for a frame. showFrame() then copies the state onto the drawn keyboard, the
 * four meters, the readings of the key touched last and the list of other controllers. A
 * single-shot timer and an elapsed clock throttle the frames; none are drawn while the view is
 * hidden or when the keyboard already shows an equal state. showPreset() rebuilds the mapping and
 * the captions that name its controller numbers.
 */
#include "monitor/KeysView.h"

#include "monitor/LevelMeter.h"
#include "monitor/LiveKeyboard.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

struct MeterKind
{
    const char *name;
    int minimum;
    int maximum;
    int origin; // where its bar starts: a tilt and a bend rest in the middle
    const char *toolTip;
};

// Laid out top to bottom in this order. showPreset reads names by the meter indices, so this order
// must match them.
const MeterKind kMeters[] = {
    {"Bend pad pressure", 0, 127, 0, "How hard the bend pad is pressed, 0 to 127."},
    {"Bend pad tilt", 0, 127, 64, "How far the bend pad is tilted, 0 to 127; it rests near 64."},
    {"Channel pressure", 0, 127, 0, "The last channel pressure, 0 to 127."},
    {"Pitch bend", -8192, 8191, 0, "The last pitch bend, -8192 to +8191, 0 at the centre."},
};

// In the order showTouchedKey fills them: velocity, pressure, tilt.
const char *const kReadings[] = {"Velocity", "Pressure", "Tilt"};
const char kReadingTip[] = "The %1 of the key touched last, 0 to 127: play, change a sensitivity, and play again to compare.";

const char kNothingTouched[] = "Play a key: the velocity, pressure and tilt of the key touched last show here.";
const char kNoValue[] = "–";

// In pixels: a number's box; three lines of the monitor's type.
constexpr int kReadingWidth = 40;
constexpr int kReadingHeight = 18;
constexpr int kControllersHeight = 50;

QString reading(int value)
{
    return value == KeysState::noValue ? QString::fromUtf8(kNoValue) : QString::number(value);
}

// noValue becomes an empty optional, so a meter is given nothing rather than -1.
std::optional<int> meterValue(int value)
{
    return value == KeysState::noValue ? std::nullopt : std::optional<int>(value);
}

}

KeysView::KeysView(QWidget *parent)
    : QWidget(parent)
    , m_keyboard(new LiveKeyboard(this))
    , m_touchedKey(new QLabel(QString::fromLatin1(kNothingTouched), this))
    , m_keyboardStreams(new QLabel(this))
    , m_controllers(new QPlainTextEdit(this))
{
    setAccessibleName(QStringLiteral("Keys view"));
    // requestFrame starts this timer once per frame, with the time left until the next frame.
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &KeysView::showFrame);
    // Starts the clock that requestFrame measures against; showFrame restarts it.
    m_sinceFrame.start();

    m_touchedKey->setObjectName(QStringLiteral("touchedKey"));
    m_touchedKey->setWordWrap(true);
    m_touchedKey->setAccessibleName(QStringLiteral("Key touched last"));

    auto *readings = new QHBoxLayout;
    readings->setSpacing(6);
    for (int i = 0; i < int(m_readings.size()); ++i) {
        const QString name = QString::fromLatin1(kReadings[i]);
        auto *caption = new QLabel(name, this);
        auto *value = new QLabel(QString::fromUtf8(kNoValue), this);
        value->setObjectName(name.toLower());
        value->setProperty("reading", true);
        value->setAlignment(Qt::AlignCenter);
        // Fixed, so that a new number is drawn without laying the view out again.
        value->setFixedSize(kReadingWidth, kReadingHeight);
        value->setAccessibleDescription(QStringLiteral("%1 of the key touched last").arg(name));
        value->setToolTip(QString::fromLatin1(kReadingTip).arg(name.toLower()));
        caption->setBuddy(value);
        readings->addWidget(caption);
        readings->addWidget(value);
        readings->addSpacing(12);
        // Kept in kReadings order, which showTouchedKey relies on.
        m_readings[size_t(i)] = value;
    }
    readings->addStretch();

    auto *meters = new QGridLayout;
    meters->setHorizontalSpacing(8);
    meters->setVerticalSpacing(4);
    for (int i = 0; i < meterCount; ++i) {
        const MeterKind &kind = kMeters[i];
        const QString name = QString::fromLatin1(kind.name);
        m_meterCaptions[size_t(i)] = new QLabel(name, this);
        m_meters[size_t(i)] = new LevelMeter(name, kind.minimum, kind.maximum, kind.origin, this);
        m_meters[size_t(i)]->setObjectName(name.toLower().replace(' ', '_'));
        m_meters[size_t(i)]->setToolTip(QString::fromLatin1(kind.toolTip));
        m_meterCaptions[size_t(i)]->setBuddy(m_meters[size_t(i)]);
        meters->addWidget(m_meterCaptions[size_t(i)], i, 0);
        meters->addWidget(m_meters[size_t(i)], i, 1);
    }
    meters->setColumnStretch(1, 1);

    m_keyboardStreams->setObjectName(QStringLiteral("keyboardStreams"));
    m_keyboardStreams->setWordWrap(true);

    m_controllers->setObjectName(QStringLiteral("controllers"));
    m_controllers->setAccessibleName(QStringLiteral("Other controllers"));
    m_controllers->setReadOnly(true);
    m_controllers->setUndoRedoEnabled(false);
    m_controllers->setFocusPolicy(Qt::StrongFocus);
    m_controllers->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_controllers->setToolTip(QStringLiteral(
        "The last value of each controller number that the preset gives no key, nor the bend pad, nor the keyboard's pressure and tilt."));
    m_controllers->setFixedHeight(kControllersHeight);
    auto *controllersCaption = new QLabel(QStringLiteral("Other controllers"), this);
    controllersCaption->setBuddy(m_controllers);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_keyboard);
    layout->addWidget(m_touchedKey);
    layout->addLayout(readings);
    layout->addSpacing(4);
    layout->addLayout(meters);
    layout->addWidget(m_keyboardStreams);
    layout->addWidget(controllersCaption);
    layout->addWidget(m_controllers);
    layout->addStretch();

    // An empty map reads as the factory preset, the same one the default KeyMapping gives, so the
    // captions are filled before any preset arrives.
    showPreset(QVariantMap());
    // A fresh state holds no controller values, so this shows "None received."
    showControllers(m_state);
}

const KeysState &KeysView::shown() const
{
    // The drawn state is the keyboard's own copy, and showFrame compares against it.
    return m_keyboard->shown();
}

void KeysView::take(const MidiMessage &message)
{
    m_state.take(message, m_mapping);
    // Drawn later rather than once per message, so a flood of messages costs at most one frame per
    // frame time.
    requestFrame();
}

// The first change after a frame is shown once a frame's time has passed since it: at once when
// messages are few, at the frame rate when they flood.
void KeysView::requestFrame()
{
    // No frame is scheduled while the view is hidden; showEvent draws the state once it returns. A
    // timer that is already running will show this change too.
    if (m_frameTimer.isActive() || !isVisible())
        return;
    // The wait is what remains of a frame since the last one. Once frameMs or more has passed, the
    // wait is 0 and the frame comes on the next pass of the event loop.
    m_frameTimer.start(qMax(0, frameMs - int(m_sinceFrame.elapsed())));
}

void KeysView::showPreset(const QVariantMap &preset)
{
    // The state is kept: touches already read stay, and only later messages are matched under the
    // new mapping.
    m_mapping = KeyMapping(preset);
    m_keyboard->showMapping(m_mapping);
    // The pad's controller numbers go into its meter captions, as "Bend pad pressure, CC n".
    const QString padControllers[] = {QString::number(m_mapping.played(KeyMapping::bendPad).pressureController),
                                      QString::number(m_mapping.played(KeyMapping::bendPad).tiltController)};
    m_meterCaptions[BendPadPressure]->setText(QStringLiteral("%1, CC %2").arg(kMeters[BendPadPressure].name, padControllers[0]));
    m_meterCaptions[BendPadTilt]->setText(QStringLiteral("%1, CC %2").arg(kMeters[BendPadTilt].name, padControllers[1]));
    // A keyboard stream without a controller number goes out as channel pressure or pitch bend, so
    // that meter's caption says it carries the stream.
    const bool pressureAsChannelPressure = m_mapping.keyboardPressureController() == KeyMapping::notAController;
    const bool tiltAsBend = m_mapping.keyboardTiltController() == KeyMapping::notAController;
    m_meterCaptions[ChannelPressure]->setText(QString::fromLatin1(kMeters[ChannelPressure].name)
                                              + (pressureAsChannelPressure ? QStringLiteral(": keyboard pressure") : QString()));
    m_meterCaptions[PitchBend]->setText(QString::fromLatin1(kMeters[PitchBend].name)
                                        + (tiltAsBend ? QStringLiteral(": keyboard tilt") : QString()));
    // The channel is stored 0 to 15 and shown 1 to 16.
    m_keyboardStreams->setText(QStringLiteral("The keyboard plays on channel %1; its pressure goes as %2, its tilt as %3.")
                                   .arg(m_mapping.keyboardChannel() + 1)
                                   .arg(m_mapping.keyboardPressureSource(), m_mapping.keyboardTiltSource()));
    // Forgetting the described key makes showTouchedKey write the description again under the new
    // mapping, even for the same key.
    m_describedKey.reset();
    // Uses the drawn state rather than m_state, so the text matches what is on screen.
    showTouchedKey(shown());
}

void KeysView::clear()
{
    m_state.clear();
    // Draws at once instead of waiting for a frame.
    showFrame();
}

void KeysView::showFrame()
{
    // Stopped here too because clear() and showEvent call this directly; this frame covers any
    // frame still pending.
    m_frameTimer.stop();
    m_sinceFrame.restart();
    // Nothing differs from what is drawn, so no widget is touched and frameShown is not emitted.
    if (m_state == shown())
        return;
    m_keyboard->showState(m_state);
    const KeysState::Touch &pad = m_state.touch(KeyMapping::bendPad);
    // The pad's meters go empty once it is let go, unlike the key readings, which keep the last
    // touch.
    m_meters[BendPadPressure]->setValue(meterValue(pad.touched() ? pad.pressure : KeysState::noValue));
    m_meters[BendPadTilt]->setValue(meterValue(pad.touched() ? pad.tilt : KeysState::noValue));
    m_meters[ChannelPressure]->setValue(meterValue(m_state.channelPressure()));
    m_meters[PitchBend]->setValue(m_state.pitchBend());
    showTouchedKey(m_state);
    showControllers(m_state);
    // Drawn now, not once the events queued before it are done: under a flood of messages that
    // would be frames later.
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
    emit frameShown();
}

void KeysView::showTouchedKey(const KeysState &state)
{
    // Described again for another key, or another preset.
    const int index = state.lastTouched();
    // Rewritten only when the key changes, so the label's text is not reset on every pressure or
    // tilt.
    if (index != m_describedKey) {
        m_describedKey = index;
        m_touchedKey->setText(index == KeysState::noValue
                                  ? QString::fromLatin1(kNothingTouched)
                                  : QStringLiteral("%1 plays %2.").arg(KeyMapping::name(index), m_mapping.describe(index)));
    }
    const KeysState::Touch &touch = state.lastTouch();
    // Same order as kReadings and m_readings.
    const int values[] = {touch.velocity, touch.pressure, touch.tilt};
    for (int i = 0; i < int(m_readings.size()); ++i)
        m_readings[size_t(i)]->setText(reading(values[i]));
}

void KeysView::showControllers(const KeysState &state)
{
    QStringList values;
    for (int number = 0; number < KeyMapping::midiNumbers; ++number) {
        if (state.controller(number) != KeysState::noValue)
            values << QStringLiteral("CC %1: %2").arg(number).arg(state.controller(number));
    }
    // Entries ascend by controller number and are separated by three spaces.
    const QString text = values.isEmpty() ? QStringLiteral("None received.") : values.join(QStringLiteral("   "));
    // Set only on a change, because setPlainText would reset the musician's selection and scroll
    // position.
    if (text != m_controllers->toPlainText())
        m_controllers->setPlainText(text);
}

void KeysView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up on messages taken while the view was hidden, when requestFrame scheduled nothing.
    showFrame();
}

void KeysView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // take() still updates the state while the view is hidden; only drawing stops.
    m_frameTimer.stop();
}
