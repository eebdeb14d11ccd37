#pragma once

#include "cli/Rows.h"
#include "formats/ImageWriter.h"

#include <functional>

#include <optional>
#include <string>

namespace tesvel::cli {

// Whether the image would go into the file that standard error writes to, and so be mixed with
// the program's notes: for "/dev/stderr", and for any other name or descriptor of that file. A
// character device such as /dev/null keeps nothing, so sharing one mixes nothing.
bool sharesStandardError(const std::string& output);

// Writes the image the rows make, in the image's format, to the output file, or as it is to the
// descriptor that "-", /dev/stdout or /dev/fd/N names; made and encoded on up to
// `threads` threads, telling each start of the writing and then the rows written. The file is
// written safely: a failure leaves an older file as it was. Rows that are checked as they are
// made go straight into a file that is written beside its place, which starts again from the
// exact rows where black appears; elsewhere they are made exact first. A FIFO must have a
// reader already. Returns the reason on failure, the system's or, for a FIFO that nobody reads,
// ours; throws what the rows throw.
std::optional<std::string> writeImage(const formats::ImageFile& file, Rows& rows,
                                      const std::string& output, int threads,
                                      const std::function<void()>& onStart,
                                      const formats::RowsWritten& onRows);

}  // namespace tesvel::cli
