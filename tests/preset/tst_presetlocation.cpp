#include "fileFaults.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"
#include "preset/PresetInterface.h"
#include "preset/PresetLocation.h"
#include "testFiles.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

const QByteArray kFactoryFile = PresetFile::documentText({{"Preset", FactoryPreset::values()}});

QVariantMap presetOf(const PresetInterface &store)
{
    return store.jsonMap.value(QStringLiteral("Preset")).toMap();
}

// An installed prefix in a temporary folder: bin/ and share/nplank-editor/presets/ holding the
// factory preset; the preset folder read-only, as a system folder is to the musician.
class InstalledPrefix
{
public:
    InstalledPrefix()
    {
        QVERIFY(QDir(folder.dir.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(folder.dir.path()).mkpath(QStringLiteral("share/nplank-editor/presets")));
        writeFile(factoryPath(), kFactoryFile);
        QFile::setPermissions(factoryPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile::setPermissions(QFileInfo(factoryPath()).path(), QFile::ReadOwner | QFile::ExeOwner);
    }
    ~InstalledPrefix()
    {
        QFile::setPermissions(QFileInfo(factoryPath()).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString factoryPath() const { return folder.dir.path() + QStringLiteral("/share/nplank-editor/presets/nplank.json"); }
    QString userPath() const { return folder.userData(QStringLiteral("presets/nplank.json")); }
    QStringList userFiles() const { return QDir(folder.userData(QStringLiteral("presets"))).entryList(QDir::Files); }

    PresetFolder folder {false};
};

}

class TestPresetLocation : public QObject
{
    Q_OBJECT

private slots:
    // A writable application folder keeps the preset where it always was; the user's data
    // folder is not even made.
    void writableApplicationFolderKeepsThePresetInPlace()
    {
        PresetFolder folder;
        QVERIFY(!PresetLocation::inUserDataFolder());
        QCOMPARE(PresetLocation::prepare(), folder.path());
        QVERIFY(!QFileInfo::exists(folder.userData()));
    }

    void firstStartCopiesTheFactoryPresetIntoTheUsersFolder()
    {
        InstalledPrefix prefix;
        QVERIFY(PresetLocation::inUserDataFolder());
        QCOMPARE(PresetLocation::prepare(), prefix.userPath());
        QCOMPARE(readFile(prefix.userPath()), kFactoryFile);
        QCOMPARE(prefix.userFiles(), QStringList{"nplank.json"});
    }

    // Edits go to the user's copy, the next start reads them back, and the installed file stays
    // as it was installed, even for root, who could write it.
    void editsLiveInTheUsersFolderAcrossStarts()
    {
        InstalledPrefix prefix;
        {
            PresetInterface store;
            store.slotSetJsonPath();
            store.slotReadJson();
            QCOMPARE(presetOf(store), FactoryPreset::values());
            store.slotStoreJson(QStringLiteral("Keyboard_Global_USB_1_Channel"), 9);
            store.slotWriteJson();
        }
        PresetInterface nextStart;
        nextStart.slotSetJsonPath();
        nextStart.slotReadJson();
        QCOMPARE(presetOf(nextStart).value(QStringLiteral("Keyboard_Global_USB_1_Channel")).toInt(), 9);
        QCOMPARE(readFile(prefix.factoryPath()), kFactoryFile);
    }

    // A later start never copies the factory preset over the musician's own.
    void theUsersPresetIsNotReplacedByTheFactorys()
    {
        InstalledPrefix prefix;
        QVERIFY(QDir().mkpath(QFileInfo(prefix.userPath()).path()));
        writeFile(prefix.userPath(), "{\"Preset\": {\"A\": 1}}");
        QCOMPARE(PresetLocation::prepare(), prefix.userPath());
        QCOMPARE(readFile(prefix.userPath()), QByteArray("{\"Preset\": {\"A\": 1}}"));
    }

    // The store's rules hold in the new place: a damaged preset is kept beside itself before the
    // store replaces it, in the user's folder.
    void aDamagedUsersPresetIsKeptThere()
    {
        InstalledPrefix prefix;
        QVERIFY(QDir().mkpath(QFileInfo(prefix.userPath()).path()));
        writeFile(prefix.userPath(), "{\"Preset\": {\"A\": 1,}}");
        PresetInterface store;
        store.slotSetJsonPath();
        store.slotReadJson();
        store.slotStoreJson(QStringLiteral("Keyboard_Velocity_Curve"), QStringLiteral("Sine"));
        store.slotWriteJson();
        QCOMPARE(prefix.userFiles(), (QStringList{"nplank.json", "nplank.json.unreadable"}));
        QCOMPARE(readFile(prefix.userPath() + ".unreadable"), QByteArray("{\"Preset\": {\"A\": 1,}}"));
        QCOMPARE(readFile(prefix.factoryPath()), kFactoryFile);
    }

    // No factory preset (a damaged installation): the folder is made, nothing is copied, and the
    // store starts from an empty document as it does without a file.
    void noFactoryPresetCopiesNothing()
    {
        InstalledPrefix prefix;
        QFile::setPermissions(QFileInfo(prefix.factoryPath()).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QFile::remove(prefix.factoryPath()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot read the factory preset "));
        QCOMPARE(PresetLocation::prepare(), prefix.userPath());
        QVERIFY(QFileInfo(QFileInfo(prefix.userPath()).path()).isDir());
        QVERIFY(prefix.userFiles().isEmpty());
    }

    // An application folder whose presets folder cannot be written (a portable copy on a
    // read-only medium) is treated as installed.
    void readOnlyApplicationFolderUsesTheUsersFolder()
    {
        PresetFolder folder;
        writeFile(folder.path(), kFactoryFile);
        const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                                        | QFile::ExeOther;
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                            | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(folder.dir.path(), open);
        QFile::setPermissions(folder.dir.path() + "/Resources", readOnly);
        QFile::setPermissions(folder.dir.path() + "/Resources/presets", readOnly);
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QString path;
        bool inUserData = false;
        {
            UnprivilegedScope unprivileged;
            if (!unprivileged.isUnprivileged())
                QSKIP("Cannot leave root here, and root may write any folder");
            inUserData = PresetLocation::inUserDataFolder();
            path = PresetLocation::prepare();
        }
        QFile::setPermissions(folder.dir.path() + "/Resources/presets", open);
        QFile::setPermissions(folder.dir.path() + "/Resources", open);
        QVERIFY(inUserData);
        QCOMPARE(path, folder.userData("presets/nplank.json"));
        QCOMPARE(readFile(path), kFactoryFile);
    }
};

QTEST_GUILESS_MAIN(TestPresetLocation)
#include "tst_presetlocation.moc"
