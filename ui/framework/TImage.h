#pragma once

#include "ui/framework/TBitmap.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

// Holds no graphic or one bitmap, which it owns.
class TPicture {
public:
    TBitmap* Bitmap() const { return bitmap_.get(); }

    // Takes a new bitmap and releases the one held before. No bitmap stands for an empty one,
    // which shows and saves nothing.
    TBitmap& SetBitmap(std::unique_ptr<TBitmap> bitmap);

    // Writes the bitmap as a BMP file; does nothing while there is none. Fails with the
    // message to show: "Cannot create file <name>" or "Stream write error".
    void SaveToFile(const QString& fileName) const;

    void SetOnChange(std::function<void()> onChange);

private:
    std::unique_ptr<TBitmap> bitmap_;
    std::function<void()> onChange_;
};

// Shows its picture, scaled to its whole client area when Stretch is on. It paints nothing of
// its own, so its parent shows through until there is a picture.
class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)

public:
    explicit TImage(QWidget* parent = nullptr);

    TPicture& Picture() { return picture_; }

    bool Stretch() const { return stretch_; }
    void setStretch(bool stretch);

    // Paints the picture's current content before it returns. Only the part that changed since
    // the screen last showed the picture is painted again.
    void Repaint();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pictureChanged();
    QRect shownArea(const QRect& pictureArea) const;

    TPicture picture_;
    bool stretch_ = false;
    QImage shown_;                   // what the screen shows of the picture, while that is known
    const QImage* frame_ = nullptr;  // the picture already converted, during a repaint-now
};
