#pragma once

#include "device/FirmwareFile.h"
#include "device/FirmwareUpdate.h"

#include <QObject>
#include <QString>

#include <memory>

class DialogHosts;
class NoticeDialog;
class QWidget;
class SysexManager;
class Ui_aboutDialogForm;
class Ui_fwoodDialogForm;
class Ui_fwProgressDialogForm;
class Ui_fwUpdateCompleteDialogForm;

// The About dialog and the dialogs of a firmware update, as the device link leads them: the
// version it found, the offer of an update (out of date), the update's steps (progress), its end
// (update complete) and, when it fails, a notice of what happened and what to do. Each form is
// laid out on its host, on the panel, the first time it is needed: most starts need none of them.
class FirmwareDialogs : public QObject
{
    Q_OBJECT

public:
    // Why the out-of-date dialog opens; its headline says it.
    enum class Offer {
        OutOfDate,         // the device link found firmware other than the expected version
        BootloaderWaiting, // the controller answered from its bootloader
        LoadCommand,       // the musician chose Load/Reload Firmware
    };

    // settingsHost: the settings dialog, which an update offered by the device link replaces.
    FirmwareDialogs(SysexManager *device, DialogHosts *dialogs, NoticeDialog *notices, QWidget *panel,
                    QWidget *settingsHost);
    ~FirmwareDialogs() override;

    // Opens the About dialog in place of the other dialogs but the update at work.
    void openAbout();
    // Closes every dialog here but the update at work, which only its end closes.
    void closeAllButProgress();
    // Opens the out-of-date dialog, its headline saying why.
    void offerUpdate(Offer why);
    // The progress dialog is open: an update is at work.
    bool isUpdateShowing() const;
    // The update-complete dialog's second sentence is the form's own when the settings went back
    // to the controller after the update.
    void showSettingsRestored(bool restored);

    // The forms and their hosts; asking for one lays it out.
    Ui_aboutDialogForm *aboutUi();
    Ui_fwoodDialogForm *fwoodUi();
    Ui_fwProgressDialogForm *fwProgressUi();
    Ui_fwUpdateCompleteDialogForm *fwUpdateCompleteUi();
    QWidget *aboutHost();
    QWidget *fwoodHost();
    QWidget *fwProgressHost();
    QWidget *fwUpdateCompleteHost();

signals:
    // A form has just been laid out on this host, hidden.
    void formBuilt(QWidget *host);

private:
    template <class Form>
    struct Dialog
    {
        QWidget *host = nullptr; // made with the form
        std::unique_ptr<Form> ui;
    };

    template <class Form>
    Form *form(Dialog<Form> &dialog, void (FirmwareDialogs::*setUp)());
    template <class Form>
    void close(const Dialog<Form> &dialog);

    void setUpAbout();
    void setUpFwood();
    void setUpFwProgress();
    void setUpFwUpdateComplete();
    void showVersionFound(const QString &version);
    void showUpdateStage(FirmwareUpdate::Stage stage);
    void showUpdateProgress(int percent);
    void showRoute(const QString &text);
    void closeProgress();
    void showUpdateComplete();
    void tellUpdateFailed(FirmwareUpdate::Failure failure);
    void tellFirmwareFileUnusable(const QString &path, FirmwareFile::Problem problem);

    SysexManager *device;
    DialogHosts *dialogs;
    NoticeDialog *notices;
    QWidget *panel;
    QWidget *settingsHost;
    Dialog<Ui_aboutDialogForm> about;
    Dialog<Ui_fwoodDialogForm> fwood;
    Dialog<Ui_fwProgressDialogForm> fwProgress;
    Dialog<Ui_fwUpdateCompleteDialogForm> fwUpdateComplete;
    // As the device link last reported it; null until it has.
    QString versionFound;
    // The progress form's frames as laid out, without the route.
    int progressFrameHeight = 0;
    int progressSubFrameHeight = 0;
};
