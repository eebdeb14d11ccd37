#include "ui/framework/TScrollBar.h"

#include "ui/framework/Dispatch.h"

TScrollBar::TScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(1);
    // Takes the keyboard focus like any other control of a dialog, and the right arrow key
    // moves the thumb right (Qt's scroll bars invert the keys by default).
    setFocusPolicy(Qt::StrongFocus);
    setInvertedControls(false);
    connect(this, &QAbstractSlider::valueChanged, this,
            [this] { dispatch([this] { emit Change(this); }); });
}
