#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class QTimer;

// The preset store: holds the document of the JSON preset file, stores the window's edits into
// its "Preset" map, hands the whole preset to the encoder once edits have paused, and reads and
// writes the file among the application's resources.
class PresetInterface : public QWidget
{
    Q_OBJECT

public:
    explicit PresetInterface(QWidget *parent = nullptr);

    // Interval of sendTimer, in milliseconds, with which an edit starts the delayed send.
    static constexpr int sendTickMs = 1;
    // Ticks without an edit after which the preset is sent: it goes out on the next tick.
    static constexpr int quietTicks = 500;

    // The member of the preset file's document that holds the preset.
    static const QString presetEntry;
    // The factory-default preset map: 494 keys, integers as int, texts as QString.
    static QVariantMap factoryDefaults();
    // The preset file's text for a document: Qt's indented JSON, members in key order.
    static QByteArray documentText(const QVariantMap &document);

    // Every edit (re)starts the quiet period: the preset is sent on the 501st tick of 1 ms after
    // the last call. A running timer keeps running; only the count starts again.
    void restartSendDelay();
    // True from an edit until its delayed send has gone out.
    bool sendDelayRunning() const;

    // The preset the window shows, as stored.
    QVariantMap preset() const;
    // Replaces the whole preset, as one change.
    void storePreset(const QVariantMap &preset);

    QTimer *sendTimer;
    int sendCounter = 0;
    QVariantMap jsonMap;

signals:
    void signalSendEncodedJson(QVariantMap preset);
    // A value of the preset was stored: what the controller holds is now behind.
    void signalPresetChanged();

public slots:
    void slotSetJsonPath();
    void slotReadJson();
    void slotWriteJson();
    void slotWriteDefaultJson();
    void slotStoreJson(QString name, QVariant value);
    void slotConstructDefaultMap();
    void slotSendTimeout();
    void slotSendPreset();

private:
    bool keepUnreadableFile() const;

    QVariantMap defaultMap;
    QString jsonPath;
};
