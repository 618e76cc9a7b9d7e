#pragma once

#include <QHash>
#include <QObject>

class QLabel;
class QSpinBox;
class QTimer;
class QWidget;

// One line of small text under a number field, in the gap before the next row: a short hint when
// a typed number was taken as the nearest end of the field's range, which goes after a few
// seconds; or a caution that stays while the field's value calls for it. Every number field of
// the panel and of the settings dialog has one.
class FieldHints : public QObject
{
    Q_OBJECT

public:
    // How long a hint stays, in milliseconds.
    static constexpr int shownMs = 5000;

    // Finds the number fields among the panel's descendants.
    explicit FieldHints(QWidget *panel);

    // The line under this field; made when first needed.
    QLabel *line(QSpinBox *field);
    // Shown under the field until replaced or cleared (an empty text); a hint goes before it.
    void setCaution(QSpinBox *field, const QString &caution);

private:
    struct Hint
    {
        QLabel *label;
        QTimer *timer;
        QString caution;
    };

    Hint &hintFor(QSpinBox *field);
    void showClamped(QSpinBox *field, qint64 typed);
    static void showCaution(const Hint &hint);

    QHash<QSpinBox *, Hint> hints;
};
