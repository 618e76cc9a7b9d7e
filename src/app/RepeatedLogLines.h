#pragma once

#include <QtGlobal>

#include <QElapsedTimer>
#include <QString>
#include <QVector>

// Keeps a line, or a group of a few lines, that comes again and again from filling the log: the
// first time (a group: the first two times) it is written, the repeats that follow at once are
// counted, and the count is written in one line once something else comes, every ten seconds
// while they go on, and when the program ends. A repeat broken off halfway is written as it came.
// Installed as Qt's message handler; lines come from any thread.
class RepeatedLogLines
{
public:
    // Installs the handler for the rest of the process, in front of the one there was.
    static void install();

    struct Line
    {
        QtMsgType type;
        QString category;
        QString text;
        bool operator==(const Line &other) const
        {
            return type == other.type && category == other.category && text == other.text;
        }
    };
    // What to write for one message, in order: the count of the repeats before it, if any, and
    // the line itself; nothing while it repeats what came before. For the handler and its tests.
    QVector<Line> take(QtMsgType type, const char *category, const QString &text);
    // The count still untold, and the lines of a repeat broken off, if any.
    QVector<Line> finish();

    // While lines repeat, their count is written this often, in milliseconds.
    static constexpr qint64 countIntervalMs = 10000;
    // The most lines a repeating group may have.
    static constexpr int maxGroup = 4;

private:
    Line countLine() const;
    void remember(const Line &line);
    // A group of lines that has just been written twice over starts repeating.
    void findGroup();

    // The lines written last, oldest first: a repeating group is their last `group` lines.
    QVector<Line> recent;
    // The size of the group that repeats, 0 while none does; how many of its lines the repeat
    // under way has matched; and the whole repeats not written.
    int group = 0;
    int matched = 0;
    quint64 repeats = 0;
    QElapsedTimer counting;
};
