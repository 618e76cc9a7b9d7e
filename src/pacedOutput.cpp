#include "pacedOutput.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

#if JUCE_LINUX
constexpr bool kPaced = true;
#else
constexpr bool kPaced = false;
#endif

// The messages of a block as (offset, size): each begins at an F0.
std::vector<std::pair<int, int>> messagesOf(const unsigned char *data, int size)
{
    std::vector<std::pair<int, int>> messages;
    int start = 0;
    for (int i = 1; i <= size; ++i)
        if (i == size || data[i] == 0xF0) {
            messages.emplace_back(start, i - start);
            start = i;
        }
    return messages;
}

}

PacedOutput::PacedOutput(std::unique_ptr<juce::MidiOutput> port)
    : juce::Thread("N-Plank MIDI pacing")
    , port(std::move(port))
{
}

PacedOutput::~PacedOutput()
{
    stopThread(2000);
}

int PacedOutput::oversizedMessage(const unsigned char *data, int size)
{
    if (kPaced)
        for (const auto &message : messagesOf(data, size))
            if (message.second > kDeviceBufferBytes)
                return message.second;
    return 0;
}

void PacedOutput::sendSysEx(const unsigned char *data, int size)
{
    const juce::ScopedLock sending(lock);
    if (!kPaced || (waiting.empty() && msUntilRoomFor(size) <= 0)) {
        sendNow(juce::MidiMessage(data, size, 0));
        return;
    }
    for (const auto &message : messagesOf(data, size))
        waiting.emplace_back(data + message.first, message.second, 0);
    wakeSender();
}

void PacedOutput::send(const juce::MidiMessage &message)
{
    const juce::ScopedLock sending(lock);
    if (!kPaced || (waiting.empty() && msUntilRoomFor(message.getRawDataSize()) <= 0)) {
        sendNow(message);
        return;
    }
    waiting.push_back(message);
    wakeSender();
}

bool PacedOutput::isDelivering()
{
    const juce::ScopedLock sending(lock);
    return !waiting.empty();
}

void PacedOutput::wakeSender()
{
    if (!isThreadRunning())
        startThread();
    notify();
}

// How long until the modelled buffer has room for that many bytes more; 0 or less: now.
double PacedOutput::msUntilRoomFor(int bytes)
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    fill = std::max(0.0, fill - (now - filledAt) * kDeviceBytesPerMs);
    filledAt = now;
    return (fill + bytes - kDeviceBufferBytes) / kDeviceBytesPerMs;
}

// Counts the bytes in from when the send has returned: no earlier than they reached the buffer,
// so the model never holds less than the buffer does.
void PacedOutput::sendNow(const juce::MidiMessage &message)
{
    port->sendMessageNow(message);
    msUntilRoomFor(0);
    fill += message.getRawDataSize();
}

void PacedOutput::run()
{
    while (!threadShouldExit()) {
        double waitMs = -1; // until notified
        {
            const juce::ScopedLock sending(lock);
            while (!waiting.empty()) {
                waitMs = msUntilRoomFor(waiting.front().getRawDataSize());
                if (waitMs > 0)
                    break;
                sendNow(waiting.front());
                waiting.pop_front();
            }
        }
        wait(waitMs > 0 ? static_cast<int>(std::ceil(waitMs)) : -1);
    }
}
