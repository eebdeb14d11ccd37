/*
 * Forwards Qt's clicked signal as Click through dispatch. Both hint setters recompute the tooltip,
 * so their order is free and a hint stored while ShowHint is off appears later.
 */
#include "ui/framework/TSpeedButton.h"

#include "ui/framework/Dispatch.h"

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QAbstractButton::clicked, this,
            [this] { dispatch([this] { emit Click(this); }); });
}

void TSpeedButton::setHint(const QString& hint) {
    hint_ = hint;
    updateToolTip();
}

void TSpeedButton::setShowHint(bool show) {
    showHint_ = show;
    updateToolTip();
}

void TSpeedButton::updateToolTip() { setToolTip(showHint_ ? hint_ : QString()); }
