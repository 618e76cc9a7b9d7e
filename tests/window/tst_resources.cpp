/*
 * Checks the bundled interface images: each of 18 base images must exist in each of 6 colour
 * variants as an uncompressed resource with its expected pixel size, and :/ui must hold nothing
 * else. The data function builds one row per image and colour, and the check function fetches each
 * row by path and size.
 */
#include <QImage>
#include <QResource>
#include <QtTest>

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void everyImageInEveryColour_data();
    void everyImageInEveryColour();
    void holdsTheImagesOnly();
};

void TestResources::everyImageInEveryColour_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    const struct
    {
        const char *base;
        QSize size;
    } images[] = {
        {"midi_channel", {171, 30}},
        {"pressure_cc", {171, 30}},
        {"tilt_cc", {171, 30}},
        {"bend_range", {171, 30}},
        {"bend_range_tilt", {171, 30}},
        {"velocity_sensitivity_leftside", {260, 30}},
        {"pressure_sensitivity_leftside", {260, 30}},
        {"tilt_sensitivity_leftside", {260, 30}},
        {"velocity_sensitivity_rightside", {260, 30}},
        {"pressure_sensitivity_rightside", {260, 30}},
        {"tilt_sensitivity_rightside", {260, 30}},
        {"nplank_title", {256, 94}},
        {"logo_orx", {126, 56}},
        {"connected_indicator_off", {170, 25}},
        {"connected_indicator_on", {170, 25}},
        {"no_service_indicator", {170, 25}},
        {"settings_title", {177, 39}},
        {"dropdown_arrows", {5, 13}},
    };
    // Builds 18 × 6 = 108 rows; for example, midi_channel in blue gives
    // :/ui/ui_images/midi_channel_blue.png, which is also the row name, expected at 171 × 30.
    for (const auto &image : images) {
        for (const char *colour : {"grey", "blue", "pink", "green", "purple", "contrast"}) {
            const QString path = QString(":/ui/ui_images/%1_%2.png").arg(image.base, colour);
            QTest::newRow(qPrintable(path)) << path << image.size;
        }
    }
}

void TestResources::everyImageInEveryColour()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QResource resource(path);
    QVERIFY(resource.isValid());
    // Being present is not enough; the resource must also be stored uncompressed.
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    QCOMPARE(QImage(path).size(), size);
}

void TestResources::holdsTheImagesOnly()
{
    // The count 18 × 6 × 2 = 216 ties the directory to the table above, so adding or removing an
    // image means changing both.
    QCOMPARE(QDir(":/ui").entryList(), QStringList{"ui_images"});
    // Each image at two densities.
    QCOMPARE(QDir(":/ui/ui_images").entryList(QDir::Files).size(), 18 * 6 * 2);
}

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
