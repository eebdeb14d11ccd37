#include "ui/PictureCommand.h"

#include "ui/framework/Dispatch.h"

#include <QCoreApplication>

#include <utility>

PictureCommand::PictureCommand(const std::optional<tesvel::SeedColors>& before,
                               const tesvel::SeedColors& after, Show show)
    : QUndoCommand(QCoreApplication::translate("PictureCommand", "Create Tesvel")),
      before_(before),
      after_(after),
      show_(std::move(show)) {}

// The undo and redo actions call these straight from Qt, and a new raster can fail for want of
// memory: the failure is shown here and goes no further.
void PictureCommand::undo() {
    dispatch([this] { show_(before_); });
    shown_ = false;
}

void PictureCommand::redo() {
    if (!shown_) {
        dispatch([this] { show_(after_); });
        shown_ = true;
    }
}
