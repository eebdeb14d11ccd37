/*
 * Builds the list of sizes an export can choose from and remembers the last one across sessions.
 * Screen sizes are read from the platform's own screen objects, and the label of each entry is
 * made from the same size it carries. The kept size is stored as two separate settings, which are
 * checked again on reading, since the settings may hold anything.
 */
#include "ui/ExportSizes.h"

#include "generation/SizeText.h"

#include <qpa/qplatformscreen.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <cmath>

namespace {

const QString WidthKey = QStringLiteral("export/width");
const QString HeightKey = QStringLiteral("export/height");

// A free function has no class to take its translation context from, so the context is named here.
QString tr(const char* text) { return QCoreApplication::translate("ExportDialog", text); }

QString sizeText(QSize size) {
    return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
}

std::optional<int> keptSide(const QSettings& settings, const QString& key) {
    return tesvel::sideFromText(settings.value(key).toString().toStdString());
}

}  // namespace

// QScreen's geometry is the platform's divided by Qt's own scale and rounded, so at 1.5 a
// 2560-pixel side comes back as 1707. The platform screen keeps the side unrounded, in device
// pixels on X11, and in units of its own ratio where the platform scales itself (Wayland).
QSize devicePixels(const QScreen& screen) {
    // A platform side of 1280 at ratio 2 gives 2560; at ratio 1 the side stands as it is.
    const QPlatformScreen& platform = *screen.handle();
    const QSize own = platform.geometry().size();
    const qreal ratio = platform.devicePixelRatio();
    return {static_cast<int>(std::lround(own.width() * ratio)),
            static_cast<int>(std::lround(own.height() * ratio))};
}

QList<SizeChoice> sizeChoices(const QScreen& here, std::optional<QSize> lastExport) {
    QList<SizeChoice> choices;
    if (lastExport) {
        choices.append({tr("Last export, %1").arg(sizeText(*lastExport)), *lastExport});
    }
    choices.append({tr("This screen, %1").arg(sizeText(devicePixels(here))), devicePixels(here)});
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (screens[i] == &here) {
            continue;
        }
        // The number is the place in the full screen list, so skipping `here` leaves a gap instead
        // of renumbering the others.
        const QString name =
            screens[i]->name().isEmpty() ? tr("Screen %1").arg(i + 1) : screens[i]->name();
        const QSize size = devicePixels(*screens[i]);
        // Both arguments go in at once, so a "%2" inside a screen's name is not replaced.
        choices.append({QStringLiteral("%1, %2").arg(name, sizeText(size)), size});
    }
    for (const QSize common :
         {QSize(1920, 1080), QSize(2560, 1440), QSize(3840, 2160), QSize(1080, 1920)}) {
        choices.append({sizeText(common), common});
    }
    return choices;
}

std::optional<QSize> keptSize(const QSettings& settings) {
    const std::optional<int> width = keptSide(settings, WidthKey);
    const std::optional<int> height = keptSide(settings, HeightKey);
    // One valid side alone counts as no kept size.
    if (!width || !height) {
        return std::nullopt;
    }
    return QSize(*width, *height);
}

void keepSize(QSettings& settings, QSize size) {
    settings.setValue(WidthKey, size.width());
    settings.setValue(HeightKey, size.height());
}
