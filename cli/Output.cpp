#include "Output.h"

#include "AtomicFile.h"
#include "Bmp.h"

#include <QBuffer>
#include <QImage>

#include <cstdio>

namespace tesvel::cli {

namespace {

std::vector<std::uint8_t> encodePng(const Raster& raster) {
    QImage image(raster.width(), raster.height(), QImage::Format_RGB888);
    for (int y = 0; y < raster.height(); ++y) {
        uchar* out = image.scanLine(y);
        for (const ColorValue color : raster.row(y)) {
            *out++ = static_cast<uchar>(channel(color, 0));
            *out++ = static_cast<uchar>(channel(color, 1));
            *out++ = static_cast<uchar>(channel(color, 2));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw std::runtime_error("the PNG encoder failed");
    }
    return {bytes.begin(), bytes.end()};
}

}  // namespace

std::vector<std::uint8_t> encode(const Raster& raster, Format format) {
    return format == Format::Png ? encodePng(raster) : EncodeBmp(raster);
}

QString writeOutput(const std::string& output, const std::vector<std::uint8_t>& bytes) {
    if (output == "-") {
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                             std::fflush(stdout) == 0;
        return written ? QString() : QStringLiteral("writing to standard output failed");
    }
    const WriteResult result = WriteFileAtomically(QString::fromLocal8Bit(output.c_str()), bytes);
    return result.ok() ? QString() : result.reason;
}

}  // namespace tesvel::cli
