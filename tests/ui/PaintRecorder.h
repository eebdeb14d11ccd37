/*
 * An event filter on a TImage scans the whole bitmap before each paint event reaches the view, and
 * appends one count per paint, in order.
 */
#pragma once

#include "ui/framework/TImage.h"

#include <QEvent>
#include <QObject>

#include <vector>

// Records, for every paint of the view, how many of its raster's pixels were still black.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(TImage* view) : view_(view) { view->installEventFilter(this); }
    std::vector<int> blackAtPaint;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const TBitmap* bitmap = view_->Picture().Bitmap();
            int black = 0;
            // A view without a bitmap still adds an entry, 0.
            for (int y = 0; bitmap != nullptr && y < bitmap->Height(); ++y) {
                for (const tesvel::ColorValue c : bitmap->Raster()->row(y)) {
                    black += c == tesvel::Black ? 1 : 0;
                }
            }
            blackAtPaint.push_back(black);
        }
        // False lets the view go on and paint itself.
        return false;
    }

private:
    TImage* view_;
};
