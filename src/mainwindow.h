#pragma once

#include "ToolTipEventFilter.h"

#include <QList>
#include <QMainWindow>

class QSettings;
class Ui_MainWindow;
class Ui_aboutDialogForm;
class Ui_fwoodDialogForm;
class Ui_fwProgressDialogForm;
class Ui_fwUpdateCompleteDialogForm;
class Ui_settingsDialogForm;

// The editor's one window. Its dialogs are not windows of their own: each form sits on a hidden
// child widget (a host) that is shown over the dimming overlay when the dialog opens.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QSettings *userSettings;
    ToolTipEventFilter toolTipFilter;
    QWidget *overlay;
    QWidget *aboutHost;
    QWidget *fwoodHost;
    QWidget *fwUpdateCompleteHost;
    QWidget *fwProgressHost;
    QWidget *settingsHost;
    // Bend range in semitones (index 0 to 12) to the controller's 7-bit bend limits.
    QList<int> bendMinValues;
    QList<int> bendMaxValues;
    Ui_MainWindow *ui;
    Ui_aboutDialogForm *aboutUi;
    Ui_fwoodDialogForm *fwoodUi;
    Ui_fwProgressDialogForm *fwProgressUi;
    Ui_fwUpdateCompleteDialogForm *fwUpdateCompleteUi;
    Ui_settingsDialogForm *settingsUi;

private:
    void setUpDialogHosts();
    void centre(QWidget *host, const QSize &size);
    void filterEveryWidget();
    void setUpOverlay();
    void fillBendTables();
};
