// The sizes libpng gives an image, for comparing tesvel-render's PNG files with them: with its
// defaults (zlib level 6, every filter tried on every row) and as the earlier tesvel-render wrote
// them through libpng (the Up filter at zlib level 3).
//
//   png_reference FILE.png     prints "defaults BYTES" and "up-level-3 BYTES", one a line
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Image {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_byte> rgb;  // rows of three bytes a pixel, top first
};

bool read(const char* path, Image& image) {
    png_image reader{};
    reader.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&reader, path) == 0) {
        std::fprintf(stderr, "png_reference: %s: %s\n", path, reader.message);
        return false;
    }
    reader.format = PNG_FORMAT_RGB;
    image.width = reader.width;
    image.height = reader.height;
    image.rgb.resize(PNG_IMAGE_SIZE(reader));
    if (png_image_finish_read(&reader, nullptr, image.rgb.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "png_reference: %s: %s\n", path, reader.message);
        return false;
    }
    return true;
}

void count(png_structp png, png_bytep, png_size_t length) {
    *static_cast<std::size_t*>(png_get_io_ptr(png)) += length;
}

void noFlush(png_structp) {}

// Called between setjmp and the jumps back to it, so it holds nothing that needs a destructor.
void encode(png_structp png, png_infop info, const Image& image, bool earlier) {
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (earlier) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_level(png, 3);
    }
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < image.height; ++y) {
        png_write_row(png, image.rgb.data() + std::size_t{y} * image.width * 3);
    }
    png_write_end(png, info);
}

// The file's size, or 0 where libpng failed.
std::size_t encodedSize(const Image& image, bool earlier) {
    std::size_t size = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return 0;
    }
    png_set_write_fn(png, &size, count, noFlush);
    if (setjmp(png_jmpbuf(png)) != 0) {
        size = 0;
    } else {
        encode(png, info, image, earlier);
    }
    png_destroy_write_struct(&png, &info);
    return size;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: png_reference FILE.png\n", stderr);
        return 2;
    }
    Image image;
    if (!read(argv[1], image)) {
        return 1;
    }
    const std::size_t defaults = encodedSize(image, false);
    const std::size_t earlier = encodedSize(image, true);
    if (defaults == 0 || earlier == 0) {
        std::fputs("png_reference: libpng failed to encode the image\n", stderr);
        return 1;
    }
    std::printf("defaults %zu\nup-level-3 %zu\n", defaults, earlier);
    return 0;
}
