#include "ui/framework/TScrollBar.h"

#include "ui/framework/Dispatch.h"

#include <QKeyEvent>

TScrollBar::TScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(1);
    // Takes the keyboard focus like any other control of a dialog.
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractSlider::valueChanged, this,
            [this] { dispatch([this] { emit Change(this); }); });
}

void TScrollBar::keyPressEvent(QKeyEvent* event) {
    // Qt's scroll bars invert their controls: that gives the wheel the direction users know, but
    // turns the arrow keys around. Only the arrow keys are turned back.
    const bool leftToRight = layoutDirection() == Qt::LeftToRight;
    switch (event->key()) {
        case Qt::Key_Left:
            triggerAction(leftToRight ? SliderSingleStepSub : SliderSingleStepAdd);
            event->accept();
            return;
        case Qt::Key_Right:
            triggerAction(leftToRight ? SliderSingleStepAdd : SliderSingleStepSub);
            event->accept();
            return;
        default:
            QScrollBar::keyPressEvent(event);
    }
}
