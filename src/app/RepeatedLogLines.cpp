#include "app/RepeatedLogLines.h"

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler previousHandler = nullptr;
QMutex handlerMutex;

RepeatedLogLines &lines()
{
    static RepeatedLogLines filter;
    return filter;
}

// Through the handler there was before, so that a count goes where the line it counts went.
void write(const QVector<RepeatedLogLines::Line> &out, const QMessageLogContext &context)
{
    for (const RepeatedLogLines::Line &line : out) {
        if (previousHandler)
            previousHandler(line.type, context, line.text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(line.text));
    }
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QVector<RepeatedLogLines::Line> out;
    {
        const QMutexLocker lock(&handlerMutex);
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
    const QString categoryName = QString::fromLatin1(category);
    if (any && type == lastType && categoryName == lastCategory && text == lastText) {
        ++repeats;
        if (counting.elapsed() < countIntervalMs)
            return {};
        const QVector<Line> out{countLine()};
        repeats = 0;
        counting.start();
        return out;
    }
    QVector<Line> out = finish();
    out.append({type, text});
    any = true;
    lastType = type;
    lastCategory = categoryName;
    lastText = text;
    counting.start();
    return out;
}

QVector<RepeatedLogLines::Line> RepeatedLogLines::finish()
{
    QVector<Line> out;
    if (repeats > 0)
        out.append(countLine());
    repeats = 0;
    return out;
}

RepeatedLogLines::Line RepeatedLogLines::countLine() const
{
    return {lastType, QStringLiteral("(the line above came %1 more time%2)").arg(repeats).arg(repeats == 1 ? "" : "s")};
}
