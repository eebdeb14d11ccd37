/*
 * Keeps at most one modeless message box current; Qt deletes a box once closed, and the QPointer
 * then turns null, so no stale box is touched.
 */
#include "ui/Notice.h"

#include <QWidget>

void Notice::show(QMessageBox::Icon icon, const QString& text, const QString& details) {
    if (box_ != nullptr) {
        box_->close();
    }
    box_ = new QMessageBox(icon, window_->windowTitle(), text, QMessageBox::Ok, window_);
    box_->setDetailedText(details);
    box_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box_->setAttribute(Qt::WA_DeleteOnClose);
    box_->setModal(false);
    box_->show();
}
