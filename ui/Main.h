#pragma once

#include "generation/Presets.h"
#include "generation/Subdivide.h"
#include "ui/framework/TForm.h"
#include "ui_Main.h"

#include <QString>

#include <cstdint>
#include <optional>

class QMenu;
class Wallpaper;

// The program's one generator, drawn from by the presets only.
tesvel::RandomEngine& randomGenerator();

// Seeds the generator from the time of day; called once at start-up.
void Randomize();

// The one fixed file that "Save temp.bmp" overwrites: Temp.BMP in the user's home folder, from
// HOME or, where that is unset, from the password database.
QString tempBmpPath();

// The main window: nine seed swatches, the commands, and the image view below them. Its context
// menu offers every command of the strip besides export and copy, so that all are in reach of
// the keyboard; its actions' shortcuts are the window's only keys.
class TForm1 : public TForm, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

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

private:
    void Subdivide(TCanvas& surface, int x1, int y1, int x2, int y2);
    tesvel::SeedColors swatchColors() const;
    void setSwatches(const tesvel::SeedColors& colors);
    // The colours of the picture on screen, or the swatches' while there is none yet.
    tesvel::SeedColors pictureColors() const;
    void bindSwatchCommands();
    void buildContextMenu();
    void showContextMenu(const QPoint& position);

    // Completed subdivision steps since the window was made; every thousandth repaints the view.
    std::int32_t SubdivideCount = 0;
    // The swatches as they were at the last "Create Tesvel".
    std::optional<tesvel::SeedColors> pictureSeeds_;
    QMenu* contextMenu_ = nullptr;
    Wallpaper* wallpaper_ = nullptr;  // made at the first "Set as Wallpaper"
};

extern TForm1* Form1;
