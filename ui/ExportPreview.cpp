/*
 * Renders an export in miniature with the engine itself instead of shrinking a full-size picture,
 * so the engine never draws more pixels than the preview box holds. The fitted size comes first,
 * then a pixel buffer filled at that size or at a smaller export's own, then a stretch to the
 * fitted size. For a tile, four copies of the result are laid out so that the seams show.
 */
#include "ui/ExportPreview.h"

#include "generation/ImageSource.h"
#include "generation/Tile.h"
#include "ui/framework/TBitmap.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

namespace {

template <typename Source>
QImage render(const tesvel::SeedColors& seeds, QSize size) {
    const Source source(size.width(), size.height(), seeds, 1);
    std::vector<tesvel::ColorValue> pixels(static_cast<std::size_t>(size.width()) *
                                           static_cast<std::size_t>(size.height()));
    source.rows(0, size.height(), pixels);
    const auto width = static_cast<std::size_t>(size.width());
    return imageOfRows(size.width(), size.height(), [&](int y) {
        return std::span<const tesvel::ColorValue>(pixels).subspan(
            static_cast<std::size_t>(y) * width, width);
    });
}

// The largest size of `size`'s proportions that fits `box`, each side at least 1.
QSize fitInto(QSize size, QSize box) {
    const std::int64_t w = size.width();
    const std::int64_t h = size.height();
    // Cross-multiplied in 64 bits to compare proportions without fractions: 1080×1920 in 320×180
    // gives 194400 < 614400, so the height is the limit and the width becomes 180 * 1080 / 1920 =
    // 101.
    if (w * box.height() >= h * box.width()) {
        return {box.width(), static_cast<int>(std::max<std::int64_t>(1, box.width() * h / w))};
    }
    return {static_cast<int>(std::max<std::int64_t>(1, box.height() * w / h)), box.height()};
}

}  // namespace

QImage exportPreview(const tesvel::SeedColors& seeds, QSize size, bool tile) {
    // Two tiles go side by side and two above each other, so each gets 160×90.
    const QSize fitted = fitInto(size, tile ? PreviewBox / 2 : PreviewBox);
    const QSize rendered =
        size.width() <= fitted.width() && size.height() <= fitted.height() ? size : fitted;
    QImage picture;
    try {
        picture = tile ? render<tesvel::TileSource>(seeds, rendered)
                       : render<tesvel::ImageSource>(seeds, rendered);
    } catch (const std::exception&) {
        return {};
    }
    picture = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!tile) {
        return picture;
    }
    QImage tiles(fitted * 2, QImage::Format_RGB32);
    for (int y = 0; y < tiles.height(); ++y) {
        const auto* from =
            reinterpret_cast<const QRgb*>(picture.constScanLine(y % fitted.height()));
        auto* line = reinterpret_cast<QRgb*>(tiles.scanLine(y));
        for (int x = 0; x < tiles.width(); ++x) {
            line[x] = from[x % fitted.width()];
        }
    }
    return tiles;
}
