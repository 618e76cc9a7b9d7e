/*
 * put() and take() share one mutex. put() refuses a message once either bound is reached and
 * counts it as dropped. It returns true only for the first put after the taker went idle. take()
 * hands over the oldest entries and reports the drops counted so far.
 */
#include "ports/IncomingQueue.h"

bool IncomingQueue::put(const QString &port, const MidiMessage &message)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // For example, with 1,040,000 bytes held, a 10,000-byte message would make 1,050,000, which is
    // over 1,048,576, so it is dropped.
    if (int(entries.size()) >= maxMessages || bytes + message.getRawDataSize() > maxBytes) {
        ++dropped;
        return false;
    }
    entries.push_back({port, message});
    bytes += message.getRawDataSize();
    if (takerAwake)
        return false;
    takerAwake = true;
    return true;
}

IncomingQueue::Batch IncomingQueue::take(int count)
{
    Batch batch;
    const std::lock_guard<std::mutex> lock(mutex);
    const int taken = qMin(count, int(entries.size()));
    batch.entries.reserve(taken);
    for (int i = 0; i < taken; ++i) {
        bytes -= entries.front().message.getRawDataSize();
        batch.entries.append(std::move(entries.front()));
        entries.pop_front();
    }
    batch.more = !entries.empty();
    // While entries remain, puts do not wake the taker again; once the queue is empty, the next
    // put wakes it.
    takerAwake = batch.more;
    batch.dropped = dropped;
    dropped = 0;
    return batch;
}
