/*
 * Creates a chain of folders through the error_code overload, so a refusal by the system comes
 * back as text instead of an exception.
 */
#include "ui/MakeFolders.h"

#include <QFile>

#include <filesystem>
#include <system_error>

QString makeFolders(const QString& path) {
    std::error_code error;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    return error ? QString::fromLocal8Bit(error.message()) : QString();
}
