/*
 * Takes PNG bytes apart in independent ways, so that tests can look at pixels, filtered rows,
 * texts or chunk types. Pixels come from libpng's simplified API and texts from its classic one,
 * whose errors jump and are caught in one small function. The filtered rows bypass libpng: the
 * chunks are walked by hand, their CRCs compared and the joined IDAT data inflated with zlib. The
 * chunk types come from a walk that follows the length fields alone.
 */
#include "tests/support/PngReader.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <string_view>

namespace tesvel::test {

namespace {

// Needs four bytes from `at` on, which the caller must have checked, as the span does not. The
// bytes 00 00 01 02 give 258.
std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 |
           static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Frees libpng's structures on every path. The simplified API reports failures by its return
// value, so no jump crosses this frame.
class PngImage {
public:
    PngImage() { image_.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* operator->() { return &image_; }
    png_image* get() { return &image_; }

private:
    png_image image_{};
};

}  // namespace

std::optional<Raster> decodePng(std::span<const std::uint8_t> bytes) {
    PngImage image;
    // After the header is read, `format` describes the file itself, so grey, palette, alpha and
    // 16-bit images are refused here instead of being converted. The size is checked before
    // anything is allocated from it.
    if (png_image_begin_read_from_memory(image.get(), bytes.data(), bytes.size()) == 0 ||
        image->format != PNG_FORMAT_RGB ||
        !Raster::isValidSize(static_cast<int>(image->width), static_cast<int>(image->height))) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(*image.get()));
    // A row stride of 0 packs the rows without padding, so the copy below can step three bytes per
    // pixel across row ends; a 4x2 image fills 24 bytes.
    if (png_image_finish_read(image.get(), nullptr, pixels.data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    Raster raster(static_cast<int>(image->width), static_cast<int>(image->height));
    const std::uint8_t* in = pixels.data();
    for (int y = 0; y < raster.height(); ++y) {
        for (int x = 0; x < raster.width(); ++x, in += 3) {
            raster.setPixel(x, y, rgb(in[0], in[1], in[2]));
        }
    }
    return raster;
}

std::optional<std::vector<std::uint8_t>> pngFilteredRows(std::span<const std::uint8_t> bytes) {
    constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || !std::equal(signature.begin(), signature.end(), bytes.begin())) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> stream;
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t at = 8;
    std::string_view last;
    bool first = true;
    // Besides its data a chunk takes 12 bytes: length, type and CRC, four each. The walk stops
    // after IEND, so bytes that follow it leave `at` short of the end and are refused below.
    while (at + 12 <= bytes.size() && last != "IEND") {
        const std::uint32_t length = bigEndian(bytes, at);
        if (at + 12 + length > bytes.size()) {
            return std::nullopt;
        }
        // Type and data together, because the CRC covers both but not the length. The data
        // therefore starts at offset 4 of `chunk`.
        const auto chunk = bytes.subspan(at + 4, 4 + std::size_t{length});
        const std::string_view type(reinterpret_cast<const char*>(chunk.data()), 4);
        // The comparison with `first` refuses both a first chunk other than IHDR and a second IHDR
        // later on.
        if (crc32(0, chunk.data(), static_cast<uInt>(chunk.size())) !=
                bigEndian(bytes, at + 8 + length) ||
            (first != (type == "IHDR"))) {
            return std::nullopt;
        }
        if (type == "IHDR") {
            width = bigEndian(bytes, at + 8);
            height = bigEndian(bytes, at + 12);
        } else if (type == "IDAT") {
            // One zlib stream may be split between IDAT chunks at any byte, so the pieces are
            // joined before inflating.
            stream.insert(stream.end(), chunk.begin() + 4, chunk.end());
        }
        first = false;
        last = type;
        at += 12 + length;
    }
    if (last != "IEND" || at != bytes.size()) {
        return std::nullopt;
    }
    // One byte more than the rows: a stream that holds more than them is refused too.
    std::vector<std::uint8_t> rows(height * (1 + 3 * width) + 1);
    // Passed in as the room available, and set by uncompress to the bytes produced. A row is a
    // filter byte and three bytes per pixel, so a 2x2 image needs 14 of the 15 bytes here; 15
    // would mean surplus data.
    uLongf size = rows.size();
    if (uncompress(rows.data(), &size, stream.data(), stream.size()) != Z_OK ||
        size != rows.size() - 1) {
        return std::nullopt;
    }
    rows.pop_back();
    return rows;
}

namespace {

// The read position handed to libpng as its I/O pointer, so it must outlive the reads. `at` never
// passes the end, which keeps the subtraction in readFromMemory from wrapping.
struct Reading {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// libpng's read callback over memory; a read past the end is libpng's error, which jumps.
void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
    if (count > reading->bytes.size() - reading->at) {
        png_error(png, "read past the end");
    }
    std::memcpy(out, reading->bytes.data() + reading->at, count);
    reading->at += count;
}

// Fills `texts` from png_read_info; false where libpng's error jumped back. No object with a
// destructor lives in this frame, so that the jump skips none.
bool readTexts(png_structp png, png_infop info,
               std::vector<std::pair<std::string, std::string>>& texts) {
    // Must be set before the first libpng call that can fail. An error returns here a second time
    // with a nonzero value; texts added by then belong to the caller and are still freed.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    // Stops at the first IDAT, which is why texts after the image data are not found.
    png_read_info(png, info);
    png_textp text = nullptr;
    int count = 0;
    png_get_text(png, info, &text, &count);
    for (int i = 0; i < count; ++i) {
        // Copied, since libpng's strings go when pngTexts destroys `info`.
        texts.emplace_back(text[i].key, std::string(text[i].text, text[i].text_length));
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> pngTexts(
    std::span<const std::uint8_t> bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return std::nullopt;
    }
    png_infop info = png_create_info_struct(png);
    Reading reading{bytes};
    png_set_read_fn(png, &reading, readFromMemory);
    std::vector<std::pair<std::string, std::string>> texts;
    const bool read = info != nullptr && readTexts(png, info, texts);
    // Reached after success and failure alike, because readTexts turns the jump into a return
    // value. A null `info` is accepted.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) {
        return std::nullopt;
    }
    return texts;
}

std::vector<std::string> pngChunkTypes(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> types;
    // Starts behind the eight signature bytes. An IHDR at 8 with 13 bytes of data puts the next
    // chunk at 33.
    for (std::size_t at = 8; at + 12 <= bytes.size(); at += 12 + bigEndian(bytes, at)) {
        types.emplace_back(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    }
    return types;
}

}  // namespace tesvel::test
