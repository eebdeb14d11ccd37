#pragma once

#include "generation/ColorValue.h"
#include "generation/Seeds.h"

#include <QString>
#include <QUndoCommand>

#include <functional>

class TPanel;

// One swatch's colour from the RGB dialog, named after the swatch ("Top left colour").
class SwatchCommand : public QUndoCommand {
public:
    SwatchCommand(TPanel& swatch, tesvel::ColorValue colour);

    void undo() override;
    void redo() override;

private:
    TPanel& swatch_;
    tesvel::ColorValue before_;
    tesvel::ColorValue after_;
};

// All nine swatches at once: a preset or a paste, named after the command that set them.
class SwatchesCommand : public QUndoCommand {
public:
    using Apply = std::function<void(const tesvel::SeedColors&)>;

    SwatchesCommand(const QString& name, const tesvel::SeedColors& before,
                    const tesvel::SeedColors& after, Apply apply);

    void undo() override;
    void redo() override;

private:
    tesvel::SeedColors before_;
    tesvel::SeedColors after_;
    Apply apply_;
};
