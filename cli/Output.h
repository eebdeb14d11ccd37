#pragma once

#include "formats/ImageWriter.h"

#include <optional>
#include <string>

namespace tesvel::cli {

// Whether the image would go into the file that standard error writes to, and so be mixed with
// the program's notes: for "/dev/stderr", and for any other name or descriptor of that file. A
// character device such as /dev/null keeps nothing, so sharing one mixes nothing.
bool sharesStandardError(const std::string& output);

// Writes the image the source's rows make, in the image's format, to the output file, or as it
// is to the descriptor that "-", /dev/stdout or /dev/fd/N names; made and encoded
// on up to `threads` threads, reporting the rows written. The file is written safely: a failure
// leaves an older file as it was. A FIFO must have a reader already. Returns the reason on
// failure, the system's or, for a FIFO that nobody reads, ours.
std::optional<std::string> writeImage(const formats::ImageFile& file,
                                      const formats::BandSource& source, const std::string& output,
                                      int threads, const formats::RowsWritten& onRows);

}  // namespace tesvel::cli
