#include "cli/Output.h"

#include "fileio/SafeWrite.h"
#include "generation/Bmp.h"

#include <QBuffer>
#include <QImage>

#include <cstdio>

namespace tesvel::cli {

namespace {

QByteArray encodePng(const Raster& raster) {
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
    return bytes;
}

bool toStandardOutput(std::span<const std::uint8_t> piece) {
    return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
}

}  // namespace

QString writeImage(const Raster& raster, const std::string& output, Format format) {
    if (output == "-") {
        const bool written = writeBmp(raster, toStandardOutput) && std::fflush(stdout) == 0;
        return written ? QString() : QStringLiteral("writing to standard output failed");
    }
    using fileio::FifoWithoutReader;
    fileio::WriteResult result;
    if (format == Format::Png) {
        const QByteArray png = encodePng(raster);
        result = fileio::writeFile(output,
                                   {reinterpret_cast<const std::uint8_t*>(png.constData()),
                                    static_cast<std::size_t>(png.size())},
                                   FifoWithoutReader::Wait);
    } else {
        result = fileio::writeFile(
            output, [&raster](const fileio::PieceWriter& write) { return writeBmp(raster, write); },
            FifoWithoutReader::Wait);
    }
    return result.ok() ? QString() : QString::fromStdString(result.reason());
}

}  // namespace tesvel::cli
