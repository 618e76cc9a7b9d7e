#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One editor per preset file. The first editor started on a file claims it: a lock file in the
// user's runtime folder, named after the file's path, which the system frees with the process
// however it ends, and a local socket beside it on which it listens for later starts. A later
// start on the same file asks that editor to come to the front and goes no further; when no
// editor answers the lock's holder, the file is held by an editor it cannot reach.
class PresetFileClaim : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Claimed,      // this editor holds the file
        HandedOver,   // the editor holding it was asked to come to the front
        HeldElsewhere // an editor holds it but did not answer
    };

    explicit PresetFileClaim(QObject *parent = nullptr);
    ~PresetFileClaim() override;

    Outcome claim(const QString &presetPath);
    // The editor now keeps its preset in another file: the claim moves there, unless another
    // editor holds that file, and then stays where it is.
    void follow(const QString &presetPath);

    // Where the lock for a preset file lies, and the socket its holder listens on.
    static QString lockPath(const QString &presetPath);
    static QString socketPath(const QString &presetPath);

signals:
    // A later start on the same file asked for this editor.
    void anotherStartAsked();

private:
    bool lockAndListen(const QString &presetPath);
    void answer();

    QString claimed;
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<QLocalServer> server;
};
