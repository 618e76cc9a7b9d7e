/*
 * Drives the About dialog and the firmware update's dialogs from the device link's signals: the
 * constructor connects each SysexManager signal to a handler that fills a form and opens or closes
 * its host through DialogHosts. Each form is built lazily by form(), which makes a hidden host on
 * the panel, sets up the generated form, runs its setUp member and emits formBuilt. Every Ui and
 * Host accessor goes through form(), so any use builds the form first, while closing a form never
 * built does nothing because its host is still null. The version found and the progress frames'
 * laid-out heights are kept here, so a form built later, or a route shown and then removed, starts
 * from them.
 */
#include "dialogs/FirmwareDialogs.h"

#include "device/ControllerSync.h"
#include "device/SysexManager.h"
#include "dialogs/DialogHosts.h"
#include "dialogs/FirmwareNotices.h"
#include "dialogs/NoticeDialog.h"
#include "ui_aboutDialogForm.h"
#include "ui_fwoodDialogForm.h"
#include "ui_fwProgressDialogForm.h"
#include "ui_fwUpdateCompleteDialogForm.h"

namespace {

// LoadCommand breaks out to the fallback line after the switch, which also answers any value the
// switch does not list.
QString headline(FirmwareDialogs::Offer why)
{
    switch (why) {
    case FirmwareDialogs::Offer::OutOfDate:
        return QStringLiteral("Your firmware is out of date.");
    case FirmwareDialogs::Offer::BootloaderWaiting:
        return QStringLiteral("Your N-Plank waits for firmware.");
    case FirmwareDialogs::Offer::LoadCommand:
        break;
    }
    return QStringLiteral("Load the latest firmware.");
}

}

// Builds only while ui is null, so each Dialog gets its host and setUp once. setUp runs after
// setupUi because it reads the form's widgets and sizes. formBuilt comes last, once the host has
// been centred and added to DialogHosts, as each setUp does.
template <class Form>
Form *FirmwareDialogs::form(Dialog<Form> &dialog, void (FirmwareDialogs::*setUp)())
{
    if (!dialog.ui) {
        dialog.host = new QWidget(panel);
        dialog.host->hide();
        dialog.ui = std::make_unique<Form>();
        dialog.ui->setupUi(dialog.host);
        (this->*setUp)();
        emit formBuilt(dialog.host);
    }
    return dialog.ui.get();
}

// A null host means the form was never built, so nothing of it can be open.
template <class Form>
void FirmwareDialogs::close(const Dialog<Form> &dialog)
{
    if (dialog.host)
        dialogs->close(dialog.host);
}

FirmwareDialogs::FirmwareDialogs(SysexManager *device, DialogHosts *dialogs, NoticeDialog *notices, QWidget *panel,
                                 QWidget *settingsHost)
    : QObject(panel)
    , device(device)
    , dialogs(dialogs)
    , notices(notices)
    , panel(panel)
    , settingsHost(settingsHost)
{
    connect(device, &SysexManager::signalFWVersionNum, this, &FirmwareDialogs::showVersionFound);
    // The device link's request replaces About and the settings dialog with the offer. The
    // headline depends on whether the controller is answering from its bootloader.
    connect(device, &SysexManager::signalOpenFwDialog, this, [this, device] {
        close(about);
        this->dialogs->close(this->settingsHost);
        offerUpdate(device->isControllerInBootloader() ? Offer::BootloaderWaiting : Offer::OutOfDate);
    });
    connect(device, &SysexManager::signalFWUpdateStage, this, &FirmwareDialogs::showUpdateStage);
    connect(device, &SysexManager::signalFWUpdateProgress, this, &FirmwareDialogs::showUpdateProgress);
    connect(device, &SysexManager::signalFWUpdateRoute, this,
            [this](const DeliveryRoute &route) { showRoute(FirmwareNotices::routeText(route)); });
    connect(device, &SysexManager::signalFWUpdateComplete, this, &FirmwareDialogs::showUpdateComplete);
    connect(device, &SysexManager::signalFWUpdateFailed, this, &FirmwareDialogs::tellUpdateFailed);
    connect(device, &SysexManager::signalFirmwareFileUnusable, this, &FirmwareDialogs::tellFirmwareFileUnusable);
}

FirmwareDialogs::~FirmwareDialogs() = default;

Ui_aboutDialogForm *FirmwareDialogs::aboutUi()
{
    return form(about, &FirmwareDialogs::setUpAbout);
}

Ui_fwoodDialogForm *FirmwareDialogs::fwoodUi()
{
    return form(fwood, &FirmwareDialogs::setUpFwood);
}

Ui_fwProgressDialogForm *FirmwareDialogs::fwProgressUi()
{
    return form(fwProgress, &FirmwareDialogs::setUpFwProgress);
}

Ui_fwUpdateCompleteDialogForm *FirmwareDialogs::fwUpdateCompleteUi()
{
    return form(fwUpdateComplete, &FirmwareDialogs::setUpFwUpdateComplete);
}

// Each host accessor calls its Ui accessor only to make sure the form exists; the host pointer is
// null until then.
QWidget *FirmwareDialogs::aboutHost()
{
    aboutUi();
    return about.host;
}

QWidget *FirmwareDialogs::fwoodHost()
{
    fwoodUi();
    return fwood.host;
}

QWidget *FirmwareDialogs::fwProgressHost()
{
    fwProgressUi();
    return fwProgress.host;
}

QWidget *FirmwareDialogs::fwUpdateCompleteHost()
{
    fwUpdateCompleteUi();
    return fwUpdateComplete.host;
}

// About is centred by its host's size, while the progress and completion dialogs are centred by
// their outer frame. OK takes the focus, Escape and Return alike, so any of these dismisses it.
void FirmwareDialogs::setUpAbout()
{
    Ui_aboutDialogForm *ui = about.ui.get();
    dialogs->centre(about.host, about.host->size());
    ui->expected->setText(SysexManager::expectedFirmware);
    // versionFound stays null until the device link reports a version; forms that were already
    // built get it from showVersionFound instead.
    if (!versionFound.isNull())
        ui->found->setText(versionFound);
    ui->ok->setDefault(true);
    ui->ok->setText("OK");
    dialogs->add(about.host, {ui->ok, ui->ok, ui->ok});
    connect(ui->ok, &QAbstractButton::clicked, this, [this] { dialogs->close(about.host); });
}

void FirmwareDialogs::setUpFwood()
{
    Ui_fwoodDialogForm *ui = fwood.ui.get();
    dialogs->centre(fwood.host, fwood.host->size());
    ui->expected->setText(SysexManager::expectedFirmware);
    if (!versionFound.isNull())
        ui->found->setText(versionFound);
    ui->update->setDefault(true);
    dialogs->add(fwood.host, {ui->update, ui->cancel, ui->update});
    // Cancel also closes the progress dialog if it exists. The separate connection below tells the
    // device link the update was declined.
    connect(ui->cancel, &QAbstractButton::clicked, this, [this] {
        dialogs->close(fwood.host);
        close(fwProgress);
    });
    // The offer gives way to the progress dialog before the bootloader request goes out, so
    // progress is already open when the update starts.
    connect(ui->update, &QAbstractButton::clicked, this, [this] {
        dialogs->close(fwood.host);
        dialogs->open(fwProgressHost());
        device->slotSendBootloader();
    });
    connect(ui->cancel, &QAbstractButton::clicked, device, &SysexManager::slotDeclineUpdate);
}

// The update at work cannot be escaped.
void FirmwareDialogs::setUpFwProgress()
{
    Ui_fwProgressDialogForm *ui = fwProgress.ui.get();
    dialogs->centre(fwProgress.host, ui->warningFrameDialog->size());
    // A range of 0 to 0 makes the bar an endless busy indicator: the transfer reports no progress.
    ui->progressBar->setMaximum(0);
    // The frames' heights are saved as the form lays them out, before any route is shown, so
    // showRoute always grows from them and shrinks back to them.
    progressFrameHeight = ui->warningFrameDialog->height();
    progressSubFrameHeight = ui->warningSubFrameDialog->height();
    dialogs->add(fwProgress.host, {});
}

// The way the firmware goes, under the bar: the dialog grows to hold it, and is as the form lays
// it out without it.
void FirmwareDialogs::showRoute(const QString &text)
{
    // fwProgressUi builds the form if needed, so a route may come before any stage. Example: a
    // text needing 30 pixels at the label's width, with the sub-frame at y 10, grows both frames
    // by 40 over their saved heights. An empty text gives 0 and puts them back.
    Ui_fwProgressDialogForm *ui = fwProgressUi();
    ui->route->setText(text);
    const int textHeight = text.isEmpty() ? 0 : ui->route->heightForWidth(ui->route->width());
    const int grown = text.isEmpty() ? 0 : textHeight + ui->warningSubFrameDialog->y();
    ui->route->resize(ui->route->width(), textHeight);
    ui->warningSubFrameDialog->resize(ui->warningSubFrameDialog->width(), progressSubFrameHeight + grown);
    ui->warningFrameDialog->resize(ui->warningFrameDialog->width(), progressFrameHeight + grown);
    dialogs->centre(fwProgress.host, ui->warningFrameDialog->size());
}

void FirmwareDialogs::setUpFwUpdateComplete()
{
    Ui_fwUpdateCompleteDialogForm *ui = fwUpdateComplete.ui.get();
    dialogs->centre(fwUpdateComplete.host, ui->warningFrameDialog->size());
    ui->ok->setDefault(true);
    dialogs->add(fwUpdateComplete.host, {ui->ok, ui->ok, ui->ok});
    connect(ui->ok, &QAbstractButton::clicked, this, [this] { dialogs->close(fwUpdateComplete.host); });
}

// The progress dialog is left open, so About, opened last, lies above it.
void FirmwareDialogs::openAbout()
{
    close(fwood);
    close(fwUpdateComplete);
    dialogs->close(settingsHost);
    dialogs->open(aboutHost());
}

void FirmwareDialogs::closeAllButProgress()
{
    close(fwood);
    close(fwUpdateComplete);
    close(about);
}

// fwoodUi builds the form on first use, so fwood.host is set by the time open is called.
void FirmwareDialogs::offerUpdate(Offer why)
{
    fwoodUi()->oodLabel->setText(headline(why));
    dialogs->open(fwood.host);
}

bool FirmwareDialogs::isUpdateShowing() const
{
    return fwProgress.host && dialogs->isOpen(fwProgress.host);
}

// Only forms already built are updated here; later ones read versionFound in their setUp.
void FirmwareDialogs::showVersionFound(const QString &version)
{
    versionFound = version;
    if (about.ui)
        about.ui->found->setText(version);
    if (fwood.ui)
        fwood.ui->found->setText(version);
}

// The progress dialog names the step at work; while the firmware goes out, its bar shows the share
// handed to the port, otherwise it is a busy indicator.
void FirmwareDialogs::showUpdateStage(FirmwareUpdate::Stage stage)
{
    if (stage == FirmwareUpdate::Stage::Idle)
        return;
    Ui_fwProgressDialogForm *ui = fwProgressUi();
    ui->found->setText(FirmwareNotices::stageText(stage));
    // A screen reader names the bar by the step at work; its value is the share sent.
    ui->progressBar->setAccessibleName(FirmwareNotices::stageName(stage));
    // At the bootloader step any earlier route line is removed and the frames return to their
    // saved heights.
    if (stage == FirmwareUpdate::Stage::EnteringBootloader)
        showRoute(QString());
    const bool sending = stage == FirmwareUpdate::Stage::SendingFirmware;
    // The range is 0 to 100 while sending, and 0 to 0 (a busy indicator) at every other stage. The
    // value is reset so each new range starts empty.
    ui->progressBar->setRange(0, sending ? 100 : 0);
    ui->progressBar->setValue(0);
    dialogs->open(fwProgress.host);
}

// The percent goes unchanged to both the bar and the text: 42 reads "Sending the firmware: 42%".
void FirmwareDialogs::showUpdateProgress(int percent)
{
    Ui_fwProgressDialogForm *ui = fwProgressUi();
    ui->found->setText(FirmwareNotices::stageText(FirmwareUpdate::Stage::SendingFirmware, percent));
    ui->progressBar->setValue(percent);
}

void FirmwareDialogs::showUpdateComplete()
{
    closeProgress();
    dialogs->open(fwUpdateCompleteHost());
}

// retranslateUi puts the form's own texts back first, so a not-restored sentence from an earlier
// update does not stay.
void FirmwareDialogs::showSettingsRestored(bool restored)
{
    Ui_fwUpdateCompleteDialogForm *ui = fwUpdateCompleteUi();
    ui->retranslateUi(fwUpdateComplete.host);
    if (!restored)
        ui->updateComplete_2->setText(ControllerSync::settingsNotRestored);
}

// The update has ended without the new firmware: the progress dialog gives way to what happened
// and what to do next, and the editor is back to normal.
// One that may have failed for going faster than the controller takes the firmware is offered to
// be tried again at half the rate.
void FirmwareDialogs::tellUpdateFailed(FirmwareUpdate::Failure failure)
{
    closeProgress();
    NoticeDialog::Notice notice = FirmwareNotices::failed(failure);
    const FirmwareUpdate *update = device->firmwareUpdate;
    // The retry is offered only for failures FirmwareUpdate counts as retryable, and only when a
    // last rate above zero was recorded. The callback then retries at half the rate if the retry
    // button is pressed, and does nothing for the other button.
    if (FirmwareUpdate::offersRetry(failure) && update->lastRate() > 0) {
        FirmwareNotices::offerRetry(notice, update->retryRate());
        notice.chosen = [this](int button) {
            if (button == FirmwareNotices::retryButton)
                device->slotRetryAtHalfRate();
        };
    }
    notices->show(notice);
}

// The next update's dialog starts without the last one's route.
void FirmwareDialogs::closeProgress()
{
    // showRoute would build the form, so the route is cleared only when the form already exists.
    if (fwProgress.host)
        showRoute(QString());
    close(fwProgress);
}

void FirmwareDialogs::tellFirmwareFileUnusable(const QString &path, FirmwareFile::Problem problem)
{
    closeProgress();
    close(fwood);
    notices->show(FirmwareNotices::fileUnusable(path, problem));
}
