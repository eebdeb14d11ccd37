#include "TScrollBar.h"

#include "Dispatch.h"

TScrollBar::TScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(1);
    connect(this, &QAbstractSlider::valueChanged, this,
            [this] { Dispatch([this] { emit Change(this); }); });
}
