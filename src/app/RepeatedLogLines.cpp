/*
 * Sends every Qt log message through one process-wide RepeatedLogLines before the handler there
 * was before writes it. handle takes the filter's verdict under a mutex and writes afterwards,
 * outside it; finishAtExit does the same with the filter's pending count when the process ends.
 * take compares each line with the recent ones: an immediate repeat of the last line starts a
 * group of one, findGroup spots two to four lines written twice over, and while a group runs its
 * lines are matched one at a time, a mismatch ending the group through finish.
 */
#include "app/RepeatedLogLines.h"

#include <QMutex>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler previousHandler = nullptr;
QMutex handlerMutex;

RepeatedLogLines &lines()
{
    // Built on first call; install calls it before registering the exit handler.
    static RepeatedLogLines filter;
    return filter;
}

// Through the handler there was before, so that a count goes where the line it counts went, each
// line under its own category.
void write(const QVector<RepeatedLogLines::Line> &out, const QMessageLogContext &context)
{
    for (const RepeatedLogLines::Line &line : out) {
        const QByteArray category = line.category.toLatin1();
        // Each line carries its own category, as a count line takes the category of the group's
        // last line; the byte array outlives the handler call.
        const QMessageLogContext lineContext(context.file, context.line, context.function,
                                             category.isEmpty() ? nullptr : category.constData());
        if (previousHandler)
            previousHandler(line.type, lineContext, line.text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(line.text));
    }
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QVector<RepeatedLogLines::Line> out;
    {
        const QMutexLocker lock(&handlerMutex);
        // take and finish change the shared filter, so they run under the lock; the writing
        // happens after it is released.
        out = lines().take(type, context.category, text);
    }
    write(out, context);
}

void finishAtExit()
{
    QVector<RepeatedLogLines::Line> out;
    {
        const QMutexLocker lock(&handlerMutex);
        out = lines().finish();
    }
    write(out, QMessageLogContext());
}

}

// The filter is made before the exit handler is registered, so that it is still there when
// that handler runs.
void RepeatedLogLines::install()
{
    lines();
    previousHandler = qInstallMessageHandler(handle);
    std::atexit(finishAtExit);
}

QVector<RepeatedLogLines::Line> RepeatedLogLines::take(QtMsgType type, const char *category, const QString &text)
{
    const Line line{type, QString::fromLatin1(category), text};
    QVector<Line> out;
    if (group > 0) {
        // The expected line is the group's entry at position matched, e.g. group 3 expects
        // recent's third-last line first.
        if (line == recent.at(recent.size() - group + matched)) {
            if (++matched < group)
                return out;
            matched = 0;
            ++repeats;
            // A count is written only once the interval has passed; until then the repeats add up.
            if (counting.elapsed() >= countIntervalMs) {
                out.append(countLine());
                repeats = 0;
                counting.start();
            }
            return out;
        }
        // On a mismatch, finish gives the count and the part of the group already matched, and the
        // new line is then taken as a fresh one below.
        out = finish();
    } else if (!recent.isEmpty() && line == recent.last()) {
        // One line again: counted from its first repeat.
        group = 1;
        repeats = 1;
        counting.start();
        return out;
    }
    out.append(line);
    remember(line);
    findGroup();
    return out;
}

QVector<RepeatedLogLines::Line> RepeatedLogLines::finish()
{
    QVector<Line> out;
    if (repeats > 0)
        out.append(countLine());
    if (group > 0) {
        // recent is rebuilt from the partly matched lines alone, so the old group's two copies are
        // not found again.
        const QVector<Line> broken = recent.mid(recent.size() - group, matched);
        recent.clear();
        for (const Line &line : broken) {
            out.append(line);
            remember(line);
        }
    }
    group = 0;
    matched = 0;
    repeats = 0;
    return out;
}

void RepeatedLogLines::remember(const Line &line)
{
    recent.append(line);
    // At most eight lines are kept, enough for two copies of the largest group.
    if (recent.size() > 2 * maxGroup)
        recent.removeFirst();
}

void RepeatedLogLines::findGroup()
{
    // Size 1 is handled in take; sizes are tried from 2 upward, so for A B A B A B A B the group
    // of 2 is found, not the group of 4.
    for (int size = 2; size <= maxGroup && 2 * size <= recent.size(); ++size) {
        const int start = recent.size() - 2 * size;
        if (std::equal(recent.cbegin() + start, recent.cbegin() + start + size, recent.cbegin() + start + size)) {
            group = size;
            counting.start();
            return;
        }
    }
}

RepeatedLogLines::Line RepeatedLogLines::countLine() const
{
    const Line &last = recent.last();
    // E.g. group 2 with 3 repeats reads "(the 2 lines above came 3 more times)".
    const QString times = repeats == 1 ? QStringLiteral("1 more time") : QStringLiteral("%1 more times").arg(repeats);
    if (group == 1)
        return {last.type, last.category, QStringLiteral("(the line above came %1)").arg(times)};
    return {last.type, last.category, QStringLiteral("(the %1 lines above came %2)").arg(group).arg(times)};
}
