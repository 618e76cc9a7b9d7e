#pragma once

#include <QObject>

// Installed on every widget of the window: swallows tool-tip events while the user has
// switched tool tips off, and lets every other event through.
class ToolTipEventFilter : public QObject
{
    Q_OBJECT

public:
    explicit ToolTipEventFilter(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

    bool showToolTips;
};
