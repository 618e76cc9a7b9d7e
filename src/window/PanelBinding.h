#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QVariant>
#include <QVariantMap>

class PresetHistory;
class PresetInterface;
class QWidget;

// Binds the twelve controls (eight on the panel, four in the settings dialog) to the preset's
// keys. A change stores its keys, as the controller reads them, and restarts the quiet period
// after which the preset goes to the controller; a preset is shown in the controls without
// storing anything back; a revert sets a group of controls to the window's own values.
class PanelBinding : public QObject
{
    Q_OBJECT

public:
    // The Edit menu's reverts. A control's revert value may belong to more than one.
    enum Revert : unsigned { RevertPreset = 1, RevertSensitivities = 2, RevertPreferences = 4 };

    // Finds the controls among the panel's descendants by their object names, hands their changes
    // to the store, and connects them.
    PanelBinding(QWidget *panel, PresetInterface *store, PresetHistory *history);

    // Each revert is one step of the history, whatever the edits just before it. It changes many
    // settings at once: they are saved at once, too.
    void revert(Revert group);

signals:
    void signalStoreValue(QString name, QVariant value);

public slots:
    void slotConnectElements();
    void slotDisconnectElements();
    // Shows a preset in the controls without storing anything back: the controls are
    // disconnected meanwhile, and each value is clamped into its control's range.
    void slotRecallJson(QVariantMap preset);

private:
    QMetaObject::Connection connectControl(int index);
    void storeValue(int index, const QVariant &value);
    QWidget *control(const char *name) const;

    PresetInterface *store;
    PresetHistory *history;
    QList<QWidget *> controls; // in the order of the binding table
    QList<QMetaObject::Connection> connections;
};
