#pragma once

#include "generation/Seeds.h"

#include <QImage>
#include <QSize>

// The box a preview fits in, in device pixels.
inline constexpr QSize PreviewBox(320, 180);

// The export of `seeds` at `size` in miniature, in device pixels: the image, or for a tile 2×2
// tiles, as large as fits PreviewBox. It is rendered by the engine at that size, or at the
// export's own where that is smaller, and then enlarged pixel for pixel, so its corners are the
// seed colours. A tile needs seeds that repeat. A null image where it cannot be made.
QImage exportPreview(const tesvel::SeedColors& seeds, QSize size, bool tile);
