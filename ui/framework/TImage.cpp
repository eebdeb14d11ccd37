#include "ui/framework/TImage.h"

#include "fileio/SafeWrite.h"
#include "formats/Bmp.h"
#include "ui/framework/Exception.h"

#include <QDir>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>

#include <new>

TBitmap& TPicture::SetBitmap(std::unique_ptr<TBitmap> bitmap) {
    bitmap_ = bitmap ? std::move(bitmap) : std::make_unique<TBitmap>();
    bitmap_->SetOnChange(onChange_);
    if (onChange_) {
        onChange_();
    }
    return *bitmap_;
}

void TPicture::SetOnChange(std::function<void()> onChange) {
    onChange_ = std::move(onChange);
    if (bitmap_) {
        bitmap_->SetOnChange(onChange_);
    }
}

void TPicture::SaveToFile(const QString& fileName) const {
    if (!bitmap_ || bitmap_->Empty()) {
        return;
    }
    const std::vector<std::uint8_t> bytes = tesvel::formats::encodeBmp(*bitmap_->Raster());
    // The save is one click in a window: a FIFO that nobody reads is refused, never waited for.
    using tesvel::fileio::WriteResult;
    const WriteResult result =
        tesvel::fileio::writeFile(QFile::encodeName(fileName).toStdString(), bytes,
                                  tesvel::fileio::FifoWithoutReader::Refuse);
    switch (result.status) {
        case WriteResult::Written:
            return;
        case WriteResult::CannotCreate:
        case WriteResult::FolderRefused:
        case WriteResult::NoReader:
            throw Exception(QStringLiteral("Cannot create file %1")
                                .arg(QDir::toNativeSeparators(fileName))
                                .toStdString());
        case WriteResult::WriteFailed:
            throw Exception("Stream write error");
    }
}

TImage::TImage(QWidget* parent) : QWidget(parent) {
    picture_.SetOnChange([this] { pictureChanged(); });
}

void TImage::setStretch(bool stretch) {
    stretch_ = stretch;
    pictureChanged();
}

void TImage::pictureChanged() {
    // A stretched picture covers the whole view, so nothing beneath it needs painting first.
    const TBitmap* bitmap = picture_.Bitmap();
    setAttribute(Qt::WA_OpaquePaintEvent, stretch_ && bitmap != nullptr && !bitmap->Empty());
    update();
}

namespace {

// The smallest rectangle of pixels in which two images of one size differ; empty if none.
QRect differingPixels(const QImage& a, const QImage& b) {
    QRect area;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (rowA[x] != rowB[x]) {
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

}  // namespace

void TImage::Repaint() {
    const TBitmap* bitmap = picture_.Bitmap();
    const QImage current = bitmap != nullptr ? bitmap->ToImage() : QImage();
    if (bitmap != nullptr && !bitmap->Empty() && current.isNull()) {
        throw std::bad_alloc();  // shown as the failure of the handler that asked
    }
    if (shown_.isNull() || current.isNull() || shown_.size() != current.size()) {
        repaint();
    } else if (const QRect changed = differingPixels(shown_, current); !changed.isEmpty()) {
        // The paint this asks for draws `current`, converted once here.
        frame_ = &current;
        repaint(shownArea(changed));
        frame_ = nullptr;
    }
    shown_ = current;
}

// The view pixels that show a rectangle of the picture, with a pixel to spare on each side for
// the rounding of the scaling.
QRect TImage::shownArea(const QRect& pictureArea) const {
    if (!stretch_) {
        return pictureArea;
    }
    const double sx = static_cast<double>(width()) / shown_.width();
    const double sy = static_cast<double>(height()) / shown_.height();
    const QPoint topLeft(static_cast<int>(pictureArea.left() * sx) - 1,
                         static_cast<int>(pictureArea.top() * sy) - 1);
    const QPoint bottomRight(static_cast<int>((pictureArea.right() + 1) * sx) + 1,
                             static_cast<int>((pictureArea.bottom() + 1) * sy) + 1);
    return QRect(topLeft, bottomRight) & rect();
}

void TImage::paintEvent(QPaintEvent* event) {
    const TBitmap* bitmap = picture_.Bitmap();
    if (bitmap == nullptr || bitmap->Empty()) {
        shown_ = QImage();
        return;
    }
    const QImage image = frame_ != nullptr ? *frame_ : bitmap->ToImage();
    if (image.isNull()) {
        shown_ = QImage();
        return;  // no memory for the copy: the view stays as it was
    }
    QPainter painter(this);
    painter.drawImage(stretch_ ? rect() : image.rect(), image);
    // After a partial paint the screen shows a mix; the next repaint-now paints everything.
    shown_ = event->rect().contains(rect()) ? image : QImage();
}
