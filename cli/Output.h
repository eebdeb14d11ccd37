#pragma once

#include "formats/ImageWriter.h"

#include <optional>
#include <string>

namespace tesvel::cli {

// Writes the image the source's rows make, in the image's format, to the output file, or as it
// is to the descriptor that "-", /dev/stdout, /dev/stderr or /dev/fd/N names; made and encoded
// on up to `threads` threads, reporting the rows written. The file is written safely: a failure
// leaves an older file as it was. A FIFO must have a reader already. Returns the reason on
// failure, the system's or, for a FIFO that nobody reads, ours.
std::optional<std::string> writeImage(const formats::ImageFile& file,
                                      const formats::BandSource& source, const std::string& output,
                                      int threads, const formats::RowsWritten& onRows);

}  // namespace tesvel::cli
