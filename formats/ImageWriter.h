#pragma once

#include "generation/ColorValue.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tesvel::formats {

enum class Format { Bmp, Png };
// PNG only; Fast is the default.
enum class Compression { Fast, Small };

// A PNG's tEXt chunk: see writableText in formats/PngText.h for what it may hold.
struct TextChunk {
    std::string keyword;
    std::string text;
};

// The file to write: the image's size, its format and, for a PNG, how hard it is deflated and
// the text chunks that follow its header, in order.
struct ImageFile {
    int width;
    int height;
    Format format;
    Compression compression = Compression::Fast;
    std::vector<TextChunk> texts = {};
};

// The largest image each format can hold (BMP: its 32-bit size fields; PNG: 65535 a side here).
// nullopt when it fits, otherwise one plain sentence saying why not.
std::optional<std::string> sizeProblem(const ImageFile& file);

// Fills rows [first, first + count) of the image, top-down, into out (count * width pixels).
// Called from several threads at once, for bands in any order.
using BandSource = std::function<void(int first, int count, std::span<ColorValue> out)>;
// Takes the file's bytes in order; false stops the writing (same signature as fileio::PieceWriter).
using ByteSink = std::function<bool(std::span<const std::uint8_t>)>;
// After each band reaches the sink, with the number of image rows written so far (in file order);
// called in order, from one thread at a time.
using RowsWritten = std::function<void(int rows)>;

// Makes and encodes bands side by side on up to `threads` threads and hands the bytes to the sink
// in order; band edges are fixed by rows, never by threads, so the bytes never depend on the
// thread count. Memory stays bounded whatever the height. BMP asks for its bands bottom first.
// False if the sink stopped it. Exceptions from the source, the sink or the encoder reach the
// caller (never escape a worker). Throws std::invalid_argument when sizeProblem names one or a
// text chunk cannot be written.
// One thread starts no other thread.
bool writeImage(const ImageFile& file, const BandSource& source, const ByteSink& sink, int threads,
                const RowsWritten& onRows = {});

}  // namespace tesvel::formats
