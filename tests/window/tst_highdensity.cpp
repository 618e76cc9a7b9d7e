#include <QDirIterator>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QtTest>

namespace {

const char kImages[] = ":/ui/ui_images";
const char kDenseSuffix[] = "@2x.png";
const char kSuffix[] = ".png";

QStringList imagesIn(const QString &folder)
{
    QStringList paths;
    QDirIterator it(folder, {QString("*") + kSuffix});
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    return paths;
}

QSize sizeOf(const QString &path)
{
    return QImageReader(path).size();
}

}

// Every compiled-in image comes at twice its size too, for screens of twice the density, under
// the name Qt looks for there.
class TestHighDensity : public QObject
{
    Q_OBJECT

private slots:
    void everyImageHasItsDensePartner_data();
    void everyImageHasItsDensePartner();
    void everyDenseImageHasItsPartner();
    void denseImageIsTakenOnADenseScreen();
};

void TestHighDensity::everyImageHasItsDensePartner_data()
{
    QTest::addColumn<QString>("path");
    const QStringList images = imagesIn(kImages);
    QVERIFY(!images.isEmpty());
    for (const QString &path : images)
        if (!path.endsWith(kDenseSuffix))
            QTest::newRow(qPrintable(path)) << path;
}

void TestHighDensity::everyImageHasItsDensePartner()
{
    QFETCH(QString, path);
    const QString dense = path.chopped(int(qstrlen(kSuffix))) + kDenseSuffix;
    QVERIFY2(QFile::exists(dense), qPrintable(dense));
    const QSize size = sizeOf(path);
    QVERIFY(!size.isEmpty());
    QCOMPARE(sizeOf(dense), size * 2);
}

void TestHighDensity::everyDenseImageHasItsPartner()
{
    for (const QString &path : imagesIn(kImages))
        if (path.endsWith(kDenseSuffix)) {
            const QString plain = path.chopped(int(qstrlen(kDenseSuffix))) + kSuffix;
            QVERIFY2(QFile::exists(plain), qPrintable(plain));
        }
}

// The style sheets' images are looked up as icons are: on this screen of twice the density,
// the icon's pixmap at the image's size is the dense image itself.
void TestHighDensity::denseImageIsTakenOnADenseScreen()
{
    QCOMPARE(qGuiApp->devicePixelRatio(), 2.0);
    const QString path = QString(kImages) + "/connected_indicator_on_grey.png";
    const QSize size = sizeOf(path);
    const QPixmap pixmap = QIcon(path).pixmap(size);
    QCOMPARE(pixmap.size(), size * 2);
    QCOMPARE(pixmap.toImage(), QImage(QString(kImages) + "/connected_indicator_on_grey" + kDenseSuffix).convertToFormat(pixmap.toImage().format()));
}

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication app(argc, argv);
    TestHighDensity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdensity.moc"
