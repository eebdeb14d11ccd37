#pragma once

#include "generation/Seeds.h"

#include <QUndoCommand>

#include <functional>
#include <optional>

// One Create Tesvel: the colours of the picture before it, none where there was no picture yet,
// and of the new one. The new picture has been painted, with its build-up, by the time the
// command is pushed, so its first redo does nothing; undo and any later redo show their
// picture at once.
class PictureCommand : public QUndoCommand {
public:
    using Show = std::function<void(const std::optional<tesvel::SeedColors>&)>;

    PictureCommand(const std::optional<tesvel::SeedColors>& before, const tesvel::SeedColors& after,
                   Show show);

    void undo() override;
    void redo() override;

private:
    std::optional<tesvel::SeedColors> before_;
    tesvel::SeedColors after_;
    Show show_;
    bool shown_ = true;
};
