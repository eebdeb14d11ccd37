#include "TImage.h"

#include "AtomicFile.h"
#include "Bmp.h"
#include "Exception.h"

#include <QDir>
#include <QPainter>

TBitmap& TPicture::SetBitmap(std::unique_ptr<TBitmap> bitmap) {
    bitmap_ = std::move(bitmap);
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
    const std::vector<std::uint8_t> bytes = tesvel::EncodeBmp(*bitmap_->Raster());
    const WriteResult result = WriteFileAtomically(fileName, bytes);
    switch (result.status) {
        case WriteResult::Written:
            return;
        case WriteResult::CannotCreate:
            throw Exception(QStringLiteral("Cannot create file %1")
                                .arg(QDir::toNativeSeparators(fileName))
                                .toStdString());
        case WriteResult::WriteFailed:
            throw Exception("Stream write error");
    }
}

TImage::TImage(QWidget* parent) : QWidget(parent) {
    picture_.SetOnChange([this] { update(); });
}

void TImage::setStretch(bool stretch) {
    stretch_ = stretch;
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    const TBitmap* bitmap = picture_.Bitmap();
    if (bitmap == nullptr || bitmap->Empty()) {
        return;
    }
    const QImage image = bitmap->ToImage();
    QPainter painter(this);
    painter.drawImage(stretch_ ? rect() : image.rect(), image);
}
