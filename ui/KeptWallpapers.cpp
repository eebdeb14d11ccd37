/*
 * Hands the written file's folder and name, in the file system's encoding, to the pruning of
 * matching wallpapers.
 */
#include "ui/KeptWallpapers.h"

#include "fileio/KeepNewest.h"

#include <QFile>
#include <QFileInfo>

void keepRecentWallpapers(const QString& written) {
    const QFileInfo file(written);
    tesvel::fileio::keepNewest(QFile::encodeName(file.path()).toStdString(), {"tesvel-", ".png"},
                               KeptWallpapers, QFile::encodeName(file.fileName()).toStdString());
}
