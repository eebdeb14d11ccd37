#include "formats/Png.h"

#include <png.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesvel::formats {

namespace {

// Measured on 4096x4096 images: trying every filter on every row, as the PNG libraries do by
// default, takes most of the time, and these smooth rows differ little from the row above. The
// Up filter at zlib level 3 writes the file about five times as fast as the defaults, for a
// file about 2.7 times the size, still a tenth of what ImageMagick writes for such an image.
// libpng did it in two thirds of libspng's time, for the same bytes.
constexpr int CompressionLevel = 3;

// What the callbacks below share with writePng. libpng reports every failure by jumping back to
// the setjmp in encode(), so nothing here needs a destructor.
struct Stream {
    const fileio::PieceWriter* sink;
    bool stopped = false;
    char failure[256] = "";
};

void toSink(png_structp png, png_bytep bytes, png_size_t length) {
    auto& stream = *static_cast<Stream*>(png_get_io_ptr(png));
    if (!(*stream.sink)({bytes, length})) {
        stream.stopped = true;
        png_error(png, "the sink stopped");
    }
}

void noFlush(png_structp) {}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto& stream = *static_cast<Stream*>(png_get_error_ptr(png));
    std::strncpy(stream.failure, message, sizeof stream.failure - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// The whole encoding, between one setjmp and the jumps back to it; false after any failure.
bool encode(png_structp png, png_infop info, const Raster& raster, std::uint8_t* row,
            const RowHook& onRow) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(raster.width()),
                 static_cast<png_uint_32>(raster.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, CompressionLevel);
    png_write_info(png, info);
    for (int y = 0; y < raster.height(); ++y) {
        std::uint8_t* out = row;
        for (const ColorValue color : raster.row(y)) {
            *out++ = static_cast<std::uint8_t>(channel(color, 0));
            *out++ = static_cast<std::uint8_t>(channel(color, 1));
            *out++ = static_cast<std::uint8_t>(channel(color, 2));
        }
        png_write_row(png, row);
        onRow(y + 1);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool writePng(const Raster& raster, const fileio::PieceWriter& sink, const RowHook& onRow) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(raster.width()) * 3);
    Stream stream{&sink};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &stream, onError, onWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    png_set_write_fn(png, &stream, toSink, noFlush);
    const bool written = encode(png, info, raster, row.data(), onRow);
    png_destroy_write_struct(&png, &info);
    if (written || stream.stopped) {
        return written;
    }
    if (std::strstr(stream.failure, "memory") != nullptr) {
        throw std::bad_alloc();
    }
    throw std::runtime_error(std::string("the PNG encoder failed: ") + stream.failure);
}

}  // namespace tesvel::formats
