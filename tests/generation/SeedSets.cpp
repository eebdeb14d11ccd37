/*
 * Draws seed colours for the renderer tests by kind, and renders the reference raster they compare
 * against. The caller's engine is advanced, so one engine gives a repeatable run of different
 * sets.
 */
#include "tests/generation/SeedSets.h"

#include "generation/Subdivide.h"

#include <array>

namespace tesvel {

SeedColors randomSeeds(Kind kind, std::mt19937& engine) {
    std::uniform_int_distribution<int> bright(1, 255);
    // Values this low make black means common: 1 and 0 average to 0.
    std::uniform_int_distribution<int> dark(0, 2);
    std::uniform_int_distribution<int> pick(0, 3);
    const std::array<ColorValue, 4> units{rgb(1, 0, 0), rgb(0, 1, 0), rgb(0, 0, 1), Black};
    const auto one = [&]() -> ColorValue {
        switch (kind) {
            case Kind::Bright:
            case Kind::BlackCorners:
                return rgb(bright(engine), bright(engine), bright(engine));
            case Kind::Dark:
                return rgb(dark(engine), dark(engine), dark(engine));
            case Kind::UnitsAndBlack:
                return units[static_cast<std::size_t>(pick(engine))];
        }
        return Black;
    };
    // Braces evaluate their elements left to right, so the seeds are drawn in member order.
    SeedColors s{one(), one(), one(), one(), one(), one(), one(), one(), one()};
    // One of DL and UR goes black, and in about a quarter of the sets DR as well.
    if (kind == Kind::BlackCorners) {
        (pick(engine) < 2 ? s.DL : s.UR) = Black;
        if (pick(engine) == 0) {
            s.DR = Black;
        }
    }
    return s;
}

Raster depthFirst(const SeedColors& seeds, int width, int height) {
    Raster raster(width, height);
    std::int32_t count = 0;
    generate(raster, seeds, count, {});
    return raster;
}

}  // namespace tesvel
