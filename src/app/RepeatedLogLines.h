#pragma once

#include <QtGlobal>

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QVector>

// Keeps a line that comes again and again from filling the log: the first is written, the
// lines just like it that follow are counted, and the count is written in one line once another
// line comes, every ten seconds while they go on, and when the program ends. Installed as Qt's
// message handler; lines come from any thread.
class RepeatedLogLines
{
public:
    // Installs the handler for the rest of the process, in front of the one there was.
    static void install();

    struct Line
    {
        QtMsgType type;
        QString text;
    };
    // What to write for one message, in order: the count of the repeats before it, if any, and
    // the line itself; nothing while it repeats the one before. For the handler and its tests.
    QVector<Line> take(QtMsgType type, const char *category, const QString &text);
    // The count still untold, if any.
    QVector<Line> finish();

    // While a line repeats, its count is written this often, in milliseconds.
    static constexpr qint64 countIntervalMs = 10000;

private:
    Line countLine() const;

    QtMsgType lastType = QtDebugMsg;
    QString lastCategory;
    QString lastText;
    bool any = false;
    quint64 repeats = 0;
    QElapsedTimer counting;
};
