#pragma once

#include "generation/Raster.h"
#include "generation/Seeds.h"
#include "generation/Subdivide.h"

#include <QByteArray>

#include <cstdint>
#include <span>

// What the wallpaper tests hold the desktop's file against: the engine's own render of the
// colours, and the bytes the stand-in portal received.

inline tesvel::Raster engineRender(int width, int height, const tesvel::SeedColors& seeds) {
    tesvel::Raster raster(width, height);
    std::int32_t count = 0;
    tesvel::generate(raster, seeds, count, {});
    return raster;
}

inline std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}
