/*
 * Checks where the resource folder lies: by default one directory above the executable's folder,
 * written as an absolute path ending in a slash. Setting an override redirects it, and an empty
 * override restores the earlier path.
 */
#include "resourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestResourceFolder : public QObject
{
    Q_OBJECT

private slots:
    void isTheFolderAboveTheExecutablesFolder()
    {
        QDir expected(QCoreApplication::applicationDirPath());
        QVERIFY(expected.cdUp());
        // The expected value is the parent of the executable's folder, made absolute, with a
        // trailing slash.
        QCOMPARE(ResourceFolder::path(), expected.absolutePath() + "/");
    }

    void overrideRedirectsAndClears()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString before = ResourceFolder::path();
        ResourceFolder::setOverride(dir.path());
        QCOMPARE(ResourceFolder::path(), QDir(dir.path()).absolutePath() + "/");
        // Passing an empty string clears the override, so the path must match the one read before.
        ResourceFolder::setOverride(QString());
        QCOMPARE(ResourceFolder::path(), before);
    }
};

QTEST_GUILESS_MAIN(TestResourceFolder)
#include "tst_resourcefolder.moc"
