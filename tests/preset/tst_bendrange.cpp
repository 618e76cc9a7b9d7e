// A bend range in semitones and the controller's two 7-bit bend limits it stands for.

#include "preset/BendRange.h"

#include <QtTest>

// Checks BendRange's mapping from a bend range of 0 to 12 semitones to a lower and an upper 7-bit
// limit, and back from a lower limit to its semitones. Table rows fix known pairs. A loop checks
// that each range's minimum leads back to it. The remaining cases pin the answers outside the
// table: 0 for both limits, and -1 for the reverse lookup.
class TestBendRange : public QObject
{
    Q_OBJECT

private slots:
    void limits_data()
    {
        QTest::addColumn<int>("semitones");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        // With no bend, both limits sit at 64; at 5 semitones the minimum is 27 below it but the
        // maximum only 26 above, so the limits need not mirror each other.
        QTest::newRow("none") << 0 << 64 << 64;
        QTest::newRow("4, not 42") << 4 << 43 << 85;
        QTest::newRow("5") << 5 << 37 << 90;
        QTest::newRow("8, not 21") << 8 << 22 << 106;
        QTest::newRow("11") << 11 << 6 << 121;
        QTest::newRow("octave: full range") << 12 << 0 << 127;
    }
    void limits()
    {
        QFETCH(int, semitones);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QCOMPARE(BendRange::minimumFor(semitones), minimum);
        QCOMPARE(BendRange::maximumFor(semitones), maximum);
        // Only the minimum is looked up in reverse; no maximum is turned back into semitones.
        QCOMPARE(BendRange::semitonesFor(minimum), semitones);
    }

    // Thirteen ranges, 0 to 12, each with a lower limit of its own: recall finds every one again.
    void everyRangeIsFoundByItsMinimum()
    {
        QCOMPARE(BendRange::widestSemitones, 12);
        for (int semitones = 0; semitones <= BendRange::widestSemitones; ++semitones)
            QCOMPARE(BendRange::semitonesFor(BendRange::minimumFor(semitones)), semitones);
    }

    void outsideTheTable_data()
    {
        QTest::addColumn<int>("semitones");
        QTest::newRow("below") << -1;
        QTest::newRow("above") << 13;
    }
    void outsideTheTable()
    {
        QFETCH(int, semitones);
        // Semitones outside 0 to 12 give 0 for both limits rather than those of the nearest range.
        QCOMPARE(BendRange::minimumFor(semitones), 0);
        QCOMPARE(BendRange::maximumFor(semitones), 0);
    }

    void aMinimumNoRangeHasIsNotFound_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::newRow("between two ranges") << 42;
        // 127 is the 12-semitone maximum but no range's minimum, so the reverse lookup gives -1.
        QTest::newRow("a maximum") << 127;
        QTest::newRow("negative") << -1;
    }
    void aMinimumNoRangeHasIsNotFound()
    {
        QFETCH(int, minimum);
        QCOMPARE(BendRange::semitonesFor(minimum), -1);
    }
};

QTEST_GUILESS_MAIN(TestBendRange)
#include "tst_bendrange.moc"
