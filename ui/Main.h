#pragma once

#include "generation/Presets.h"
#include "generation/Subdivide.h"
#include "ui/framework/TForm.h"
#include "ui_Main.h"

#include <QString>

#include <cstdint>
#include <optional>

class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QUrl;
class QUndoStack;
class Wallpaper;

// The program's one generator, drawn from by the presets only.
tesvel::RandomEngine& randomGenerator();

// Seeds the generator from the time of day; called once at start-up.
void Randomize();

// The one fixed file that "Save temp.bmp" overwrites: Temp.BMP in the user's home folder, from
// HOME or, where that is unset, from the password database.
QString tempBmpPath();

// The main window: nine seed swatches, the commands, and the image view below them. Its context
// menu offers every command of the strip besides undo and redo, export, copy and paste, so that
// all are in reach of the keyboard; its actions' shortcuts are the window's only keys. Each
// change of the swatches and each new picture is a step of the history, for the session.
class TForm1 : public TForm, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // The history's own actions, whose texts name the step: "Undo Paste Colours".
    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;

public slots:
    void CreateTesvel(QObject* Sender);
    void ColorSelect(QObject* Sender);
    void SpeedButton2Click(QObject* Sender);
    void SpeedButton3Click(QObject* Sender);
    void SpeedButton4Click(QObject* Sender);
    void SpeedButton5Click(QObject* Sender);
    void SpeedButton7Click(QObject* Sender);

    void ExportImage();
    void SetAsWallpaper();
    void CopyImage();
    void CopyColours();
    void PasteColours();
    void OpenColours();

protected:
    // A PNG dropped on the window opens its colours.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Subdivide(TCanvas& surface, int x1, int y1, int x2, int y2);
    tesvel::SeedColors swatchColors() const;
    void setSwatches(const tesvel::SeedColors& colors);
    // One step of the history, where the colours change: the swatches become `colors`.
    void changeSwatches(const QString& step, const tesvel::SeedColors& colors);
    // The swatches become the colours the file keeps, as the step "Open Colours"; where it
    // keeps none, a box titled `title` says why and the swatches stay.
    void openColoursOf(const QUrl& file, const QString& title);
    // A picture of these colours at once, without the build-up; none clears the view.
    void showPicture(const std::optional<tesvel::SeedColors>& seeds);
    void buildHistory();
    // The colours of the picture on screen, or the swatches' while there is none yet.
    tesvel::SeedColors pictureColors() const;
    void bindSwatchCommands();
    void buildContextMenu();
    void showContextMenu(const QPoint& position);

    // Completed subdivision steps since the window was made; every thousandth repaints the view.
    std::int32_t SubdivideCount = 0;
    // The colours of the picture on screen, made by "Create Tesvel" or brought back by undo or
    // redo; none while the view is empty. Export and Copy Colours take them.
    std::optional<tesvel::SeedColors> pictureSeeds_;
    QMenu* contextMenu_ = nullptr;
    // Every change of the swatches and every new picture, for the whole session.
    QUndoStack* history_ = nullptr;
    Wallpaper* wallpaper_ = nullptr;  // made at the first "Set as Wallpaper"
};

extern TForm1* Form1;
