#pragma once

#include "generation/Presets.h"
#include "generation/Subdivide.h"
#include "ui/framework/TForm.h"
#include "ui_Main.h"

#include <QString>

#include <cstdint>

// The program's one generator, drawn from by the presets only.
tesvel::RandomEngine& randomGenerator();

// Seeds the generator from the time of day; called once at start-up.
void Randomize();

// The one fixed file that "Save temp.bmp" overwrites: Temp.BMP in the user's home folder, from
// HOME or, where that is unset, from the password database.
QString tempBmpPath();

// The main window: nine seed swatches, the commands, and the image view below them.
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

private:
    void Subdivide(TCanvas& surface, int x1, int y1, int x2, int y2);
    tesvel::SeedColors swatchColors() const;
    void setSwatches(const tesvel::SeedColors& colors);

    // Completed subdivision steps since the window was made; every thousandth repaints the view.
    std::int32_t SubdivideCount = 0;
};

extern TForm1* Form1;
