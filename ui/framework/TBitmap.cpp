/*
 * Keeps a bitmap's raster in step with its size, lends it to drawing code and copies it into a
 * QImage for the screen. Resizing and FillBlack both end in the onChange_ callback, which runs
 * synchronously.
 */
#include "ui/framework/TBitmap.h"

#include "ui/framework/Exception.h"

void TCanvas::FillBlack() {
    Pixels().fillBlack();
    Changed();
}

tesvel::Raster& TCanvas::Pixels() {
    if (!bitmap_.raster_) {
        throw Exception("Canvas does not allow drawing");
    }
    return *bitmap_.raster_;
}

void TCanvas::Changed() { bitmap_.changed(); }

void TBitmap::resize(int width, int height) {
    if (width == width_ && height == height_) {
        return;
    }
    // Built aside, so a throw leaves the old raster and size intact. From empty, SetWidth(640)
    // records 640x0 without a raster; SetHeight(480) then allocates 640x480.
    std::optional<tesvel::Raster> raster;
    if (width > 0 && height > 0) {
        if (!tesvel::Raster::isValidSize(width, height)) {
            throw Exception("Out of system resources");
        }
        try {
            raster.emplace(width, height);
        } catch (const std::bad_alloc&) {
            // As bad_alloc this would reach dispatch() and show "Out of memory" instead.
            throw Exception("Out of system resources");
        }
    }
    raster_ = std::move(raster);
    width_ = width;
    height_ = height;
    changed();
}

void TBitmap::changed() const {
    if (onChange_) {
        onChange_();
    }
}

QImage imageOfRows(int width, int height,
                   const std::function<std::span<const tesvel::ColorValue>(int y)>& row) {
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Nothing bounds the writes here: row(y) must yield at most `width` colours.
        for (const tesvel::ColorValue color : row(y)) {
            *line++ = qRgb(tesvel::channel(color, 0), tesvel::channel(color, 1),
                           tesvel::channel(color, 2));
        }
    }
    return image;
}

QImage TBitmap::ToImage() const {
    if (!raster_) {
        return {};
    }
    return imageOfRows(width_, height_, [this](int y) { return raster_->row(y); });
}
