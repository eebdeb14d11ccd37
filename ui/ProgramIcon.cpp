/*
 * Looks up theme icon and embedded PNG under one application id.
 */
#include "ui/ProgramIcon.h"

QIcon programIcon() {
    return QIcon::fromTheme(QStringLiteral(TESVEL_APP_ID),
                            QIcon(QStringLiteral(":/icons/" TESVEL_APP_ID ".png")));
}
