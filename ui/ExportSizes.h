#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

class QScreen;
class QSettings;

// A size that Export Image offers in its list, and its line there.
struct SizeChoice {
    QString label;
    QSize size;
};

// A screen's size in device pixels, as the platform gives it before any scaling, so that a
// picture of that size fills it pixel for pixel at any scale, also one that does not divide it.
QSize devicePixels(const QScreen& screen);

// The sizes offered, in this order: the last export's, where one is kept; the screen `here`
// ("This screen, 2560×1440"); every other screen by its name; the common sizes.
QList<SizeChoice> sizeChoices(const QScreen& here, std::optional<QSize> lastExport);

// The size of the last successful export kept in the settings; nullopt where none is kept or
// either side is not a side an image can have.
std::optional<QSize> keptSize(const QSettings& settings);
void keepSize(QSettings& settings, QSize size);
