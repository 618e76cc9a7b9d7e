#include "fileFaults.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"
#include "preset/PresetInterface.h"
#include "preset/PresetLocation.h"
#include "testFiles.h"

#include <QJsonDocument>
#include <QSettings>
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

const QFile::Permissions kOpen = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                 | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                                 | QFile::ExeOther;
const QFile::Permissions kReadOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                     | QFile::ReadOther | QFile::ExeOther;

// One start of the store, as the unprivileged user: where it found the preset, whether it was
// told of a move, the pressure gain it read; it saves the gain given, if any.
struct Start
{
    bool unprivileged = false;
    QString path;
    QString movedFrom;
    int gain = 0;
};

Start start(QSettings &memory, int savedGain = -1)
{
    Start found;
    UnprivilegedScope unprivileged;
    found.unprivileged = unprivileged.isUnprivileged();
    if (!found.unprivileged)
        return found;
    PresetInterface store;
    store.setLocationMemory(&memory);
    QObject::connect(&store, &PresetInterface::signalLocationChanged,
                     [&found](const QString &from) { found.movedFrom = from; });
    store.slotSetJsonPath();
    store.slotReadJson();
    found.path = store.filePath();
    found.gain = presetOf(store).value(QStringLiteral("Keyboard_CC_00_Gain")).toInt();
    if (savedGain >= 0) {
        store.slotStoreJson(QStringLiteral("Keyboard_CC_00_Gain"), savedGain);
        if (!store.save().isEmpty())
            found.path.clear();
    }
    return found;
}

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

    // The musician's application folder turns read-only and writable again, or its file is
    // deleted: the editor keeps using the file it last saved while that file can be saved (a
    // deleted one is made again, from the factory preset, as at a first start), and moves the
    // preset, with that file's settings, only when it cannot, saying so once.
    void keepsUsingTheFileItLastSaved_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("moves");
        QTest::newRow("folder read-only, file writable") << "folder" << false;
        QTest::newRow("folder and file read-only") << "folder and file" << true;
        QTest::newRow("file deleted") << "deleted" << false;
    }
    void keepsUsingTheFileItLastSaved()
    {
        QFETCH(QString, fault);
        QFETCH(bool, moves);
        PresetFolder folder;
        const QString presets = QFileInfo(folder.path()).path();
        QFile::setPermissions(folder.dir.path(), kOpen);
        QFile::setPermissions(folder.dir.path() + "/Resources", kOpen);
        QFile::setPermissions(presets, kOpen);
        QVERIFY(QDir().mkpath(folder.userData()));
        QFile::setPermissions(folder.userData(), kOpen);
        QSettings memory(folder.dir.filePath("settings.ini"), QSettings::IniFormat);

        const Start first = start(memory, 33);
        if (!first.unprivileged)
            QSKIP("Cannot leave root here, and root may write any folder");
        QCOMPARE(first.path, folder.path());
        QCOMPARE(first.movedFrom, QString());

        if (fault == "deleted")
            QVERIFY(QFile::remove(folder.path()));
        else
            QFile::setPermissions(presets, kReadOnly);
        if (fault == "folder and file")
            QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        const QString moved = folder.userData("presets/nplank.json");
        const Start whileFaulty = start(memory, 34);
        QCOMPARE(whileFaulty.path, moves ? moved : folder.path());
        QCOMPARE(whileFaulty.movedFrom, moves ? folder.path() : QString());
        QCOMPARE(whileFaulty.gain, fault == "deleted" ? FactoryPreset::values().value("Keyboard_CC_00_Gain").toInt() : 33);

        QFile::setPermissions(presets, kOpen);
        const Start afterwards = start(memory);
        QCOMPARE(afterwards.path, whileFaulty.path);
        QCOMPARE(afterwards.movedFrom, QString());
        QCOMPARE(afterwards.gain, 34);
    }

    // The file last saved elsewhere is gone: the preset is where it would be without it, and
    // the move is told with both paths.
    void aFileLastSavedElsewhereThatIsGoneIsTold()
    {
        PresetFolder folder;
        QSettings memory(folder.dir.filePath("settings.ini"), QSettings::IniFormat);
        const QString gone = folder.dir.filePath("mine.json");
        PresetLocation::remember(&memory, gone);
        QString movedFrom;
        QCOMPARE(PresetLocation::prepare(&memory, &movedFrom), folder.path());
        QCOMPARE(movedFrom, gone);
        movedFrom.clear();
        QCOMPARE(PresetLocation::prepare(&memory, &movedFrom), folder.path());
        QCOMPARE(movedFrom, QString());
    }

    // A file already where the preset moves to, from an earlier time, is kept aside before the
    // settings last saved take its place.
    void anOlderFileWhereThePresetMovesIsKeptAside()
    {
        PresetFolder folder;
        QFile::setPermissions(folder.dir.path(), kOpen);
        QFile::setPermissions(folder.dir.path() + "/Resources", kOpen);
        QFile::setPermissions(QFileInfo(folder.path()).path(), kOpen);
        const QByteArray older = PresetFile::documentText({{"Preset", QVariantMap{{"Keyboard_CC_00_Gain", 1}}}});
        writeFile(folder.path(), older);
        QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x6666));
        const QString lastSaved = folder.dir.filePath("old/nplank.json");
        const QByteArray latest = PresetFile::documentText({{"Preset", QVariantMap{{"Keyboard_CC_00_Gain", 33}}}});
        QVERIFY(QDir().mkpath(QFileInfo(lastSaved).path()));
        writeFile(lastSaved, latest);
        QFile::setPermissions(lastSaved, QFile::ReadOwner | QFile::ReadOther);
        QFile::setPermissions(QFileInfo(lastSaved).path(), kReadOnly);
        QSettings memory(folder.dir.filePath("settings.ini"), QSettings::IniFormat);
        PresetLocation::remember(&memory, lastSaved);

        QString path;
        QString movedFrom;
        QString keptAside;
        {
            UnprivilegedScope unprivileged;
            if (!unprivileged.isUnprivileged())
                QSKIP("Cannot leave root here, and root may write any folder");
            path = PresetLocation::prepare(&memory, &movedFrom, &keptAside);
        }
        QCOMPARE(path, folder.path());
        QCOMPARE(movedFrom, lastSaved);
        QCOMPARE(keptAside, folder.path("nplank.json.older"));
        QCOMPARE(readFile(path), latest);
        QCOMPARE(readFile(keptAside), older);
        QCOMPARE(PresetLocation::decide(&memory), folder.path());
    }
};

QTEST_GUILESS_MAIN(TestPresetLocation)
#include "tst_presetlocation.moc"
