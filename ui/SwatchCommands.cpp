/*
 * Undo steps for the seed colours, which store whole colours from before and after and put back
 * one or the other.
 */
#include "ui/SwatchCommands.h"

#include "ui/framework/TPanel.h"

#include <utility>

// The old colour is read from the swatch here, so create the command before changing it; pushing
// it calls redo(), which sets the new one.
SwatchCommand::SwatchCommand(TPanel& swatch, tesvel::ColorValue colour)
    : QUndoCommand(swatch.accessibleName()),
      swatch_(swatch),
      before_(swatch.Color()),
      after_(colour) {}

void SwatchCommand::undo() { swatch_.setColor(before_); }

void SwatchCommand::redo() { swatch_.setColor(after_); }

SwatchesCommand::SwatchesCommand(const QString& name, const tesvel::SeedColors& before,
                                 const tesvel::SeedColors& after, Apply apply)
    : QUndoCommand(name), before_(before), after_(after), apply_(std::move(apply)) {}

void SwatchesCommand::undo() { apply_(before_); }

void SwatchesCommand::redo() { apply_(after_); }
