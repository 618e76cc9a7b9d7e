#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The high-contrast look: the same layout, with the panels' and dialogs' middle grey darkened and
// the images of their high-contrast variant, so that captions and values stand at 4.5:1 or more
// against what is behind them. The specified look stays the default. While on, every style sheet
// a widget of the application is given is turned into its high-contrast form as it is set, so
// that widgets made later and style sheets changed later (the connection indicator's) follow.
class HighContrastLook : public QObject
{
    Q_OBJECT

public:
    explicit HighContrastLook(QObject *parent = nullptr);
    ~HighContrastLook() override;

    bool isOn() const { return on; }
    // Restyles every widget of the application at once.
    void setOn(bool on);

    // A style sheet of the specified look in its high-contrast form.
    static QString contrasted(const QString &styleSheet);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle(QWidget *widget);

    bool on = false;
};
