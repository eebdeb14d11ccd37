#pragma once

#include "generation/Raster.h"

#include <QImage>

#include <functional>
#include <optional>
#include <span>

class TBitmap;

// The engine's pixels as the screen shows them, each row from row(y); a null image where there is
// no memory for it.
QImage imageOfRows(int width, int height,
                   const std::function<std::span<const tesvel::ColorValue>(int y)>& row);

// The drawing surface of a bitmap: black fill, and its pixels for the renderer, which reads and
// writes them one at a time. Drawing only marks the bitmap changed; whoever shows it paints
// later.
class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}

    void FillBlack();

    // The pixels themselves; whoever writes them calls Changed() once it has written.
    // Fails with "Canvas does not allow drawing" while the bitmap is empty.
    tesvel::Raster& Pixels();
    void Changed();

private:
    TBitmap& bitmap_;
};

// A bitmap of width x height colours, empty until both are at least 1. Changing a size makes a
// new black raster; a size the raster cannot have fails with "Out of system resources".
class TBitmap {
public:
    TBitmap() = default;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int width) { resize(width, height_); }
    void SetHeight(int height) { resize(width_, height); }
    bool Empty() const { return !raster_; }

    TCanvas& Canvas() { return canvas_; }
    const tesvel::Raster* Raster() const { return raster_ ? &*raster_ : nullptr; }

    // Called whenever the content changes, so that a view can schedule its paint.
    void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    // The pixels for the screen; a null image while the bitmap is empty or when there is no
    // memory for the copy.
    QImage ToImage() const;

private:
    friend class TCanvas;

    void resize(int width, int height);
    void changed() const;

    int width_ = 0;
    int height_ = 0;
    std::optional<tesvel::Raster> raster_;
    std::function<void()> onChange_;
    TCanvas canvas_{*this};
};
