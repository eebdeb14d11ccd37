/*
 * Paints a bevelled, captioned rectangle and turns a left press and release inside it into Click,
 * raised through dispatch. Setters store their value and schedule a paint with update();
 * paintEvent reads the stored values afresh, so several changes can share one paint.
 */
#include "ui/framework/TPanel.h"

#include "ui/framework/Dispatch.h"

#include <qdrawutil.h>
#include <QMouseEvent>
#include <QPainter>

TPanel::TPanel(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

tesvel::ColorValue TPanel::Color() const {
    if (color_) {
        return *color_;
    }
    const QColor face = palette().color(QPalette::Button);
    return tesvel::rgb(face.red(), face.green(), face.blue());
}

void TPanel::setColor(tesvel::ColorValue color) {
    // An unset color_ equals no colour, so the first call stores even the button face's own value.
    if (color_ == color) {
        return;
    }
    color_ = color;
    update();
}

void TPanel::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void TPanel::setBevelInner(BevelKind bevel) {
    bevelInner_ = bevel;
    update();
}

void TPanel::setBevelOuter(BevelKind bevel) {
    bevelOuter_ = bevel;
    update();
}

void TPanel::setBevelWidth(int width) {
    bevelWidth_ = width;
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const tesvel::ColorValue c = Color();
    painter.fillRect(rect(),
                     QColor(tesvel::channel(c, 0), tesvel::channel(c, 1), tesvel::channel(c, 2)));

    QRect area = rect();
    for (const BevelKind bevel : {bevelOuter_, bevelInner_}) {
        if (bevel != bvNone) {
            qDrawShadePanel(&painter, area, palette(), bevel == bvLowered, bevelWidth_);
            // Each bevel drawn shrinks the caption area: 100x40 with two bevels of width 2 leaves
            // 92x32.
            area.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
        }
    }
    painter.drawText(area, Qt::AlignCenter, caption_);
}

void TPanel::mousePressEvent(QMouseEvent* event) { pressed_ = event->button() == Qt::LeftButton; }

void TPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release here even when the pointer has left the panel, so the position is
    // tested: dragging off cancels the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) {
        dispatch([this] { emit Click(this); });
    }
}
