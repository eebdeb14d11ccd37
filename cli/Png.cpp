#include "cli/Png.h"

#include <spng.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesvel::cli {

namespace {

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

struct Stream {
    const fileio::PieceWriter& sink;
    bool stopped = false;
};

int toSink(spng_ctx*, void* user, void* bytes, std::size_t length) {
    auto& stream = *static_cast<Stream*>(user);
    if (!stream.sink({static_cast<const std::uint8_t*>(bytes), length})) {
        stream.stopped = true;
        return SPNG_IO_ERROR;
    }
    return 0;
}

// Turns an encoder error into the failure the caller sees; true while all is well.
bool check(int status, const Stream& stream) {
    if (status == 0 || status == SPNG_EOI) {
        return true;
    }
    if (stream.stopped) {
        return false;
    }
    if (status == SPNG_EMEM) {
        throw std::bad_alloc();
    }
    throw std::runtime_error(std::string("the PNG encoder failed: ") + spng_strerror(status));
}

// Measured on 4096x4096 images: trying every filter on every row, as libspng does by default,
// takes most of the time, and these smooth rows differ little from the row above. The Up
// filter at zlib level 3 writes the file about 4.5 times as fast as the defaults, for a file
// about 2.7 times the size, still a tenth of what ImageMagick writes for such an image.
constexpr int CompressionLevel = 3;

}  // namespace

bool writePng(const Raster& raster, const fileio::PieceWriter& sink, const RowHook& onRow) {
    const std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) {
        throw std::bad_alloc();
    }
    Stream stream{sink};
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(raster.width());
    header.height = static_cast<std::uint32_t>(raster.height());
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    if (!check(spng_set_png_stream(context.get(), toSink, &stream), stream) ||
        !check(spng_set_ihdr(context.get(), &header), stream) ||
        !check(spng_set_option(context.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP), stream) ||
        !check(spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, CompressionLevel),
               stream) ||
        !check(spng_encode_image(context.get(), nullptr, 0, SPNG_FMT_PNG,
                                 SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE),
               stream)) {
        return false;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(raster.width()) * 3);
    for (int y = 0; y < raster.height(); ++y) {
        std::uint8_t* out = row.data();
        for (const ColorValue color : raster.row(y)) {
            *out++ = static_cast<std::uint8_t>(channel(color, 0));
            *out++ = static_cast<std::uint8_t>(channel(color, 1));
            *out++ = static_cast<std::uint8_t>(channel(color, 2));
        }
        if (!check(spng_encode_row(context.get(), row.data(), row.size()), stream)) {
            return false;
        }
        onRow(y + 1);
    }
    return true;
}

}  // namespace tesvel::cli
