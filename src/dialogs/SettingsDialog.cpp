/*
 * Builds the settings form on a hidden host over the panel and hands its opening and closing to
 * the shared DialogHosts; the panel is the QObject parent, so the dialog lives as long as the
 * panel does.
 */
#include "dialogs/SettingsDialog.h"

#include "dialogs/DialogHosts.h"
#include "ui_settingsDialogForm.h"

SettingsDialog::SettingsDialog(DialogHosts *dialogs, QWidget *panel)
    : QObject(panel)
    , dialogs(dialogs)
    , settingsHost(new QWidget(panel))
    , form(std::make_unique<Ui_settingsDialogForm>())
{
    settingsHost->hide();
    form->setupUi(settingsHost);
    dialogs->centre(settingsHost, settingsHost->size());
    dialogs->add(settingsHost, {nullptr, form->close, form->close});
    // Connected before closedByItsButton, so the dialog is already closed when that signal's
    // receivers run.
    connect(form->close, &QAbstractButton::clicked, this, &SettingsDialog::close);
    connect(form->close, &QAbstractButton::clicked, this, &SettingsDialog::closedByItsButton);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::open()
{
    dialogs->open(settingsHost);
}

void SettingsDialog::close()
{
    dialogs->close(settingsHost);
}
