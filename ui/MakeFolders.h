#pragma once

#include <QString>

// Makes the folder and those above it where they are missing; the system's reason where it
// cannot, else empty.
QString makeFolders(const QString& path);
