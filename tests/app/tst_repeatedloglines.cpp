// A log line that comes again and again is written once, and its repeats as a count.

#include "app/RepeatedLogLines.h"

#include <QtTest>

namespace {

// One message as handed to the filter. Type, category and text all take part in deciding whether a
// message repeats the one before: the rows that change only the type, or only the category, get
// the text written twice.
struct Logged
{
    QtMsgType type;
    // A plain C string: every row fills it from a string literal or from kPorts or kDefault, and
    // these live as long as the program.
    const char *category;
    QString text;
};

// What the filter writes for each message in turn, then at the end, one line each, with the
// type's first letter: "D a", "W (the line above came 2 more times)".
QStringList written(const QVector<Logged> &logged)
{
    // A fresh filter on each call, so no count from one data row is carried into the next.
    RepeatedLogLines filter;
    QStringList out;
    // Each line handed back becomes "W " or "D " plus its text. Any type but a warning prints as
    // D, which is enough because the rows use only debug and warning messages.
    const auto note = [&out](const QVector<RepeatedLogLines::Line> &lines) {
        for (const RepeatedLogLines::Line &line : lines)
            out << QString(line.type == QtWarningMsg ? "W " : "D ") + line.text;
    };
    // A take can give back nothing (a repeat being counted), one line, or a held count followed by
    // the new line. All of them are appended in the order given.
    for (const Logged &message : logged)
        note(filter.take(message.type, message.category, message.text));
    // finish gives out a count still held when the messages end. Without it, the rows "a repeat
    // told at the end" and "a group told at the end" would lose their last line.
    note(filter.finish());
    return out;
}

// Two categories that differ, so that a row can show that a line's category is part of what makes
// it a repeat.
const char kPorts[] = "nplank.ports";
const char kDefault[] = "default";

}

// Registers the vector as a meta-type so that it can serve as a QTest column and be read back by
// QFETCH.
Q_DECLARE_METATYPE(QVector<Logged>)

class TestRepeatedLogLines : public QObject
{
    Q_OBJECT

private slots:
    // The rows pin down the rules. A single line is written once and its repeats are counted. A
    // group of two or three lines is written twice before its further repeats are counted. In "two
    // lines again and again", a,c,a,c,a,c,a,c writes a,c,a,c and then "2 more times". A group of
    // five is written out in full. The count line takes the type of the line just above it: in "a
    // group told at the end" the group is b (W), c (D), and the count is D.
    void countsRepeats_data()
    {
        QTest::addColumn<QVector<Logged>>("logged");
        QTest::addColumn<QStringList>("written");
        const Logged a{QtDebugMsg, kDefault, "incoming sysex message 65000 bytes F0 00 …"};
        const Logged b{QtWarningMsg, kPorts, "port gone"};
        QTest::newRow("nothing") << QVector<Logged>{} << QStringList{};
        QTest::newRow("different lines") << QVector<Logged>{a, b, a}
                                         << QStringList{"D " + a.text, "W " + b.text, "D " + a.text};
        // Trace: a is written; the next two a's are held as a count of 2; b ends the run, so the
        // count comes out before b.
        QTest::newRow("a line three times, then another")
            << QVector<Logged>{a, a, a, b}
            << QStringList{"D " + a.text, "D (the line above came 2 more times)", "W " + b.text};
        QTest::newRow("a repeat told at the end")
            << QVector<Logged>{b, b} << QStringList{"W " + b.text, "W (the line above came 1 more time)"};
        QTest::newRow("the same text of another type is another line")
            << QVector<Logged>{a, {QtWarningMsg, kDefault, a.text}}
            << QStringList{"D " + a.text, "W " + a.text};
        QTest::newRow("the same text in another category is another line")
            << QVector<Logged>{a, {QtDebugMsg, kPorts, a.text}} << QStringList{"D " + a.text, "D " + a.text};
        const Logged c{QtDebugMsg, "nplank.devicelink", "not an identity reply - ignored"};
        QTest::newRow("two lines again and again")
            << QVector<Logged>{a, c, a, c, a, c, a, c, b}
            << QStringList{"D " + a.text, "D " + c.text, "D " + a.text, "D " + c.text,
                           "D (the 2 lines above came 2 more times)", "W " + b.text};
        // The third a,c,b is counted as 1. The a,c after it begins a fourth copy, but the a that
        // follows breaks it off, so a, c and a are written as they came.
        QTest::newRow("a repeat of a group broken off halfway is written as it came")
            << QVector<Logged>{a, c, b, a, c, b, a, c, b, a, c, a}
            << QStringList{"D " + a.text, "D " + c.text, "W " + b.text, "D " + a.text, "D " + c.text, "W " + b.text,
                           "W (the 3 lines above came 1 more time)", "D " + a.text, "D " + c.text, "D " + a.text};
        QTest::newRow("a group told at the end")
            << QVector<Logged>{b, c, b, c, b, c} << QStringList{"W " + b.text, "D " + c.text, "W " + b.text, "D " + c.text,
                                                                 "D (the 2 lines above came 1 more time)"};
        // Within the ten messages, a also repeats at distance three (a,b,c,a), and still nothing
        // is counted. So a five-line repeat, with a repeat inside it, produces no count line at
        // all.
        QTest::newRow("five lines are no group")
            << QVector<Logged>{a, b, c, a, {QtDebugMsg, kPorts, "x"}, a, b, c, a, {QtDebugMsg, kPorts, "x"}}
            << QStringList{"D " + a.text, "W " + b.text, "D " + c.text, "D " + a.text, "D x",
                           "D " + a.text, "W " + b.text, "D " + c.text, "D " + a.text, "D x"};
        // After b breaks the first run, the count starts again from nothing: the second run of
        // three a's gives "2 more times", not a total.
        QTest::newRow("counted again after another line")
            << QVector<Logged>{a, a, b, a, a, a}
            << QStringList{"D " + a.text, "D (the line above came 1 more time)", "W " + b.text, "D " + a.text,
                           "D (the line above came 2 more times)"};
    }
    void countsRepeats()
    {
        QFETCH(QVector<Logged>, logged);
        QFETCH(QStringList, written);
        // The :: picks the free function written, which the local QStringList of the same name
        // hides inside this method.
        QCOMPARE(::written(logged), written);
    }

    // The count is written under the category of the lines it counts.
    void aCountKeepsItsLinesCategory()
    {
        RepeatedLogLines filter;
        filter.take(QtWarningMsg, kPorts, "dropped");
        // The second "dropped" repeats the first, so nothing comes out yet. The count is held
        // until a different line arrives.
        QVERIFY(filter.take(QtWarningMsg, kPorts, "dropped").isEmpty());
        // "next" ends the run: out holds the held count first and "next" after it, hence two
        // lines.
        const QVector<RepeatedLogLines::Line> out = filter.take(QtDebugMsg, kDefault, "next");
        QCOMPARE(out.size(), 2);
        // The count keeps the warning type and kPorts category of the lines it counts, not those
        // of the line that ended the run.
        QCOMPARE(out.first().category, QString(kPorts));
        QCOMPARE(out.first().type, QtWarningMsg);
        QCOMPARE(out.last().category, QString(kDefault));
    }
};

// No application object is created, since the filter is called directly and nothing here waits on
// events.
QTEST_APPLESS_MAIN(TestRepeatedLogLines)
#include "tst_repeatedloglines.moc"
