/*
 * Tests how ResourceFolder finds the shipped resource folder and the user data folder. The
 * application folder is the parent of the executable's folder unless setOverride names another
 * one. When that folder holds a share/nplank-editor directory, it counts as an installed prefix
 * and that directory is the shipped folder; otherwise Resources/ is. userDataFolder follows
 * AppDataLocation unless setUserDataOverride replaces it. Both overrides are process-wide state,
 * so each test leaves them set and cleanup clears them.
 */
#include "preset/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestResourceFolder : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Qt Test calls cleanup after every test function, even one that failed midway, so an
        // override never carries into the next test.
        ResourceFolder::setOverride(QString());
        ResourceFolder::setUserDataOverride(QString());
    }

    // Run from the build tree, the shipped files are in Resources/ above the executable's folder.
    void isResourcesAboveTheExecutablesFolder()
    {
        QDir expected(QCoreApplication::applicationDirPath());
        // cdUp fails only when the executable's folder is the file system root, which would make
        // the expected path meaningless.
        QVERIFY(expected.cdUp());
        QVERIFY(!ResourceFolder::isInstalled());
        QCOMPARE(ResourceFolder::shippedFolder(), expected.absolutePath() + "/Resources/");
    }

    // The folders the application folder holds decide the layout: share/nplank-editor/ beside
    // bin/ is an installed prefix; anything else is an application folder.
    void layoutFollowsTheFoldersPresent_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("shipped");
        QTest::newRow("application folder") << QStringList{"bin", "Resources/presets"} << QString() << false
                                            << "Resources/";
        QTest::newRow("installed prefix") << QStringList{"bin", "share/nplank-editor/presets"} << QString() << true
                                          << "share/nplank-editor/";
        QTest::newRow("prefix of other programs") << QStringList{"bin", "share/other"} << QString() << false
                                                  << "Resources/";
        // A plain file at share/nplank-editor does not make an installed prefix; only a directory
        // does.
        QTest::newRow("a file in the folder's place") << QStringList{"bin", "share"} << "share/nplank-editor"
                                                      << false << "Resources/";
    }
    void layoutFollowsTheFoldersPresent()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, file);
        QFETCH(bool, installed);
        QFETCH(QString, shipped);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &folder : folders)
            QVERIFY(QDir(dir.path()).mkpath(folder));
        if (!file.isEmpty()) {
            // Opening for writing creates the empty file; nothing needs to be written to it.
            QFile placeholder(dir.filePath(file));
            QVERIFY(placeholder.open(QIODevice::WriteOnly));
        }
        ResourceFolder::setOverride(dir.path());
        QCOMPARE(ResourceFolder::isInstalled(), installed);
        // Both sides go through absolutePath, so a temporary path given in another form still
        // compares equal, and the result keeps its trailing slash.
        QCOMPARE(ResourceFolder::shippedFolder(), QDir(dir.path()).absolutePath() + "/" + shipped);
    }

    void overrideRedirectsAndClears()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // cleanup has cleared any override, so this is the default folder beside the executable.
        const QString before = ResourceFolder::shippedFolder();
        ResourceFolder::setOverride(dir.path());
        QCOMPARE(ResourceFolder::shippedFolder(), QDir(dir.path()).absolutePath() + "/Resources/");
        ResourceFolder::setOverride(QString());
        // An empty string clears the override rather than naming a folder.
        QCOMPARE(ResourceFolder::shippedFolder(), before);
    }

    void userDataFolderIsTheApplicationsDataLocation()
    {
        // AppDataLocation is built from these names, and they stay set for the rest of the
        // process.
        QCoreApplication::setOrganizationName("OrvalixInstruments");
        QCoreApplication::setApplicationName("N-Plank Editor");
        const QString own = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Checks that the standard location really contains both names, so the next comparison is
        // not passing by chance.
        QVERIFY(own.endsWith("/OrvalixInstruments/N-Plank Editor"));
        QCOMPARE(ResourceFolder::userDataFolder(), own + "/");

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ResourceFolder::setUserDataOverride(dir.path());
        QCOMPARE(ResourceFolder::userDataFolder(), QDir(dir.path()).absolutePath() + "/");
        ResourceFolder::setUserDataOverride(QString());
        QCOMPARE(ResourceFolder::userDataFolder(), own + "/");
    }
};

QTEST_GUILESS_MAIN(TestResourceFolder)
#include "tst_resourcefolder.moc"
