#include "dialogs/PresetNotices.h"

#include <QDir>

NoticeDialog::Notice PresetNotices::factoryPresetLoaded(const QString &path, const QString &reason, const QString &keptCopy)
{
    NoticeDialog::Notice notice;
    notice.headline = keptCopy.isEmpty() ? "Preset file not used" : "Damaged preset file set aside";
    notice.message = QString("The preset file could not be used. %1\n\n%2\n\nThe factory settings were loaded.")
                         .arg(reason, QDir::toNativeSeparators(path));
    if (!keptCopy.isEmpty())
        notice.message += QString(" The damaged file was kept as:\n\n%1").arg(QDir::toNativeSeparators(keptCopy));
    return notice;
}

NoticeDialog::Notice PresetNotices::saveFailed(const QString &path, const QString &reason)
{
    NoticeDialog::Notice notice;
    notice.headline = "The preset could not be saved";
    notice.message = QString("%1\n\n%2\n\nTry again, save the preset in another file, or quit without saving: "
                             "the settings not yet saved are then lost.")
                         .arg(QDir::toNativeSeparators(path), reason);
    notice.buttons = QStringList{"Try Again", "Save Elsewhere...", "Quit Without Saving"};
    notice.acceptButton = TryAgain;
    notice.escapeButton = TryAgain;
    return notice;
}
