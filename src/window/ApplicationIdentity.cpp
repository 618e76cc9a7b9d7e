/*
 * Sets the three application-wide names on QCoreApplication; QSettings made without explicit names
 * reads them, so apply() must come first.
 */
#include "window/ApplicationIdentity.h"

#include <QCoreApplication>

void ApplicationIdentity::apply()
{
    QCoreApplication::setApplicationName("N-Plank Editor");
    QCoreApplication::setOrganizationName("OrvalixInstruments");
    QCoreApplication::setOrganizationDomain("orvalix.com");
}
