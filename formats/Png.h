#pragma once

#include "formats/ImageWriter.h"

namespace tesvel::formats {

inline constexpr int PngMaxSide = 65535;

// An 8-bit RGB, non-interlaced PNG, written by this program rather than libpng so that its bands
// deflate side by side: signature and IHDR, the file's text chunks (tEXt), the zlib header, one
// IDAT chunk a band of rows (each band's rows filtered and deflated on its own, on up to
// `threads` threads), the Adler-32 of all the filtered rows combined from the bands', and IEND
// (see writeImage).
bool writePng(const ImageFile& file, const BandSource& source, const ByteSink& sink, int threads,
              const RowsWritten& onRows);

}  // namespace tesvel::formats
