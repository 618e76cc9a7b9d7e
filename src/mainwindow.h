#pragma once

#include "ToolTipEventFilter.h"

#include <QList>
#include <QMainWindow>

class QSettings;
class Ui_MainWindow;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QSettings *userSettings;
    ToolTipEventFilter toolTipFilter;
    // Bend range in semitones (index 0 to 12) to the controller's 7-bit bend limits.
    QList<int> bendMinValues;
    QList<int> bendMaxValues;
    Ui_MainWindow *ui;

private:
    void filterEveryWidget();
    void fillBendTables();
};
