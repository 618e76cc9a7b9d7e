// The bounded queue from the MIDI service's receiving thread to the main thread: what it holds,
// what it drops and counts, and when it wakes the taker.

#include "ports/IncomingQueue.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

const QString kPort = QStringLiteral("N-Plank");

// A short SysEx message that carries a sequence number in four 7-bit bytes, so that order can be
// checked.
MidiMessage numbered(int number)
{
    const char bytes[] = {char(0xF0), char((number >> 21) & 0x7F), char((number >> 14) & 0x7F),
                          char((number >> 7) & 0x7F), char(number & 0x7F), char(0xF7)};
    return MidiMessage(bytes, sizeof bytes);
}

int numberOf(const MidiMessage &message)
{
    const unsigned char *data = message.getSysExData();
    return (data[0] << 21) | (data[1] << 14) | (data[2] << 7) | data[3];
}

MidiMessage sysEx(int size)
{
    QByteArray bytes(size, 0x11);
    bytes[0] = char(0xF0);
    bytes[size - 1] = char(0xF7);
    return MidiMessage(bytes.constData(), bytes.size());
}

}

class TestIncomingQueue : public QObject
{
    Q_OBJECT

private slots:
    // The taker is woken once for as many messages as come before it takes them, and again for
    // the first message after it has emptied the queue.
    void wakesTheTakerOncePerBacklog()
    {
        IncomingQueue queue;
        QVERIFY(queue.put(kPort, numbered(0)));
        QVERIFY(!queue.put(kPort, numbered(1)));
        QVERIFY(!queue.put(kPort, numbered(2)));

        IncomingQueue::Batch first = queue.take(2);
        QCOMPARE(first.entries.size(), 2);
        QVERIFY(first.more);
        // Still awake, since entries are left.
        QVERIFY(!queue.put(kPort, numbered(3)));

        IncomingQueue::Batch rest = queue.take(10);
        QCOMPARE(rest.entries.size(), 2);
        QVERIFY(!rest.more);
        QCOMPARE(numberOf(rest.entries.front().message), 2);
        QCOMPARE(rest.entries.front().port, kPort);
        QVERIFY(queue.put(kPort, numbered(4)));
    }

    // Past its bound in messages, what comes is dropped and counted, and the count is told once;
    // what was held comes out whole and in order.
    void dropsAndCountsPastTheMessageBound()
    {
        IncomingQueue queue;
        const int extra = 100;
        for (int i = 0; i < IncomingQueue::maxMessages + extra; ++i)
            queue.put(kPort, numbered(i));

        IncomingQueue::Batch batch = queue.take(IncomingQueue::maxMessages + extra);
        QCOMPARE(batch.entries.size(), IncomingQueue::maxMessages);
        QCOMPARE(batch.dropped, quint64(extra));
        for (int i = 0; i < batch.entries.size(); ++i)
            QCOMPARE(numberOf(batch.entries.at(i).message), i);
        QVERIFY(!batch.more);

        // Emptied, it takes again, and the drops are not counted twice.
        QVERIFY(queue.put(kPort, numbered(7)));
        const IncomingQueue::Batch next = queue.take(1);
        QCOMPARE(next.entries.size(), 1);
        QCOMPARE(next.dropped, quint64(0));
    }

    // Long SysEx messages fill it by their bytes long before their number counts; a short
    // message that still fits is taken.
    void boundsTheBytesHeld()
    {
        IncomingQueue queue;
        const int size = 64 * 1024;
        const int fit = int(IncomingQueue::maxBytes / size);
        for (int i = 0; i < fit; ++i)
            queue.put(kPort, sysEx(size));
        queue.put(kPort, sysEx(size));
        queue.put(kPort, sysEx(size));

        IncomingQueue::Batch one = queue.take(1);
        QCOMPARE(one.dropped, quint64(2));
        QCOMPARE(one.entries.front().message.getRawDataSize(), size);
        // The room one message left is there again.
        queue.put(kPort, sysEx(size));
        queue.put(kPort, sysEx(size));
        const IncomingQueue::Batch rest = queue.take(fit + 1);
        QCOMPARE(rest.entries.size(), fit);
        QCOMPARE(rest.dropped, quint64(1));
    }

    // A receiving thread that puts as fast as it can, and a taker that takes only when woken, and
    // again while entries are left, as the port layer's main thread does: no wake is lost, every
    // message comes out once and in the order put, or is counted as dropped.
    void aFloodFromAnotherThreadLosesNothingUncounted()
    {
        IncomingQueue queue;
        const int sent = 300000;
        std::atomic<int> wakes {0};
        std::atomic<bool> done {false};
        std::thread receiving([&] {
            for (int i = 0; i < sent; ++i)
                if (queue.put(kPort, numbered(i)))
                    ++wakes;
            done = true;
        });

        int delivered = 0;
        quint64 dropped = 0;
        int previous = -1;
        bool inOrder = true;
        int scheduled = 0;
        for (;;) {
            const bool finished = done.load();
            scheduled += wakes.exchange(0);
            if (scheduled == 0) {
                if (finished)
                    break;
                std::this_thread::yield();
                continue;
            }
            --scheduled;
            const IncomingQueue::Batch batch = queue.take(256);
            if (batch.more)
                ++scheduled;
            dropped += batch.dropped;
            for (const IncomingQueue::Entry &entry : batch.entries) {
                const int number = numberOf(entry.message);
                inOrder = inOrder && number > previous;
                previous = number;
                ++delivered;
            }
        }
        receiving.join();
        QVERIFY(inOrder);
        QCOMPARE(delivered + int(dropped), sent);
        QVERIFY(delivered >= IncomingQueue::maxMessages);
        const IncomingQueue::Batch leftOver = queue.take(sent);
        QVERIFY(leftOver.entries.isEmpty());
        QCOMPARE(leftOver.dropped, quint64(0));
    }
};

QTEST_APPLESS_MAIN(TestIncomingQueue)
#include "tst_incomingqueue.moc"
