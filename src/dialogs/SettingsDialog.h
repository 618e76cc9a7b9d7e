#pragma once

#include <QObject>

#include <memory>

class DialogHosts;
class QWidget;
class Ui_settingsDialogForm;

// The settings dialog: its form on a host over the panel, made with the window because its four
// fields are bound to the preset from the start. CLOSE is its only button: Escape and Return
// press it.
class SettingsDialog : public QObject
{
    Q_OBJECT

public:
    SettingsDialog(DialogHosts *dialogs, QWidget *panel);
    ~SettingsDialog() override;

    void open();
    void close();

    QWidget *host() const { return settingsHost; }
    Ui_settingsDialogForm *ui() const { return form.get(); }

signals:
    // The musician closed the dialog with its button.
    void closedByItsButton();

private:
    DialogHosts *dialogs;
    QWidget *settingsHost;
    std::unique_ptr<Ui_settingsDialogForm> form;
};
