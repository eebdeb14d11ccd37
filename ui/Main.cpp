#include "ui/Main.h"

#include "ui/ProgramIcon.h"
#include "ui/RGB_Colo.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <memory>

#include <pwd.h>
#include <unistd.h>

TForm1* Form1 = nullptr;

tesvel::RandomEngine& randomGenerator() {
    static tesvel::RandomEngine engine;
    return engine;
}

void Randomize() { randomGenerator().seed(tesvel::seedFromTime(std::chrono::system_clock::now())); }

QString tempBmpPath() {
    QString home = QFile::decodeName(qgetenv("HOME"));
    if (home.isEmpty()) {
        // Qt would take the root folder; the user's home is in the password database.
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? QFile::decodeName(user->pw_dir) : QDir::homePath();
    }
    return QDir(home).filePath(QStringLiteral("Temp.BMP"));
}

TForm1::TForm1(QWidget* parent) : TForm(parent) {
    setupUi(this);
    setWindowIcon(programIcon());
}

void TForm1::CreateTesvel(QObject*) {
    TBitmap& bitmap = Image1->Picture().SetBitmap(std::make_unique<TBitmap>());
    bitmap.SetHeight(100);
    bitmap.SetWidth(200);
    TCanvas& canvas = bitmap.Canvas();
    canvas.FillBlack();
    tesvel::plantSeeds(canvas.Pixels(), swatchColors());
    Subdivide(canvas, 0, 0, bitmap.Width() - 1, bitmap.Height() - 1);
}

void TForm1::Subdivide(TCanvas& surface, int x1, int y1, int x2, int y2) {
    tesvel::Subdivide(surface.Pixels(), {x1, y1, x2, y2}, SubdivideCount,
                      [this](std::int32_t) { Image1->Repaint(); });
    // What was written after the last progress repaint is shown once the handler returns.
    surface.Changed();
}

void TForm1::ColorSelect(QObject* Sender) {
    Form2->ShowModal();
    if (auto* swatch = qobject_cast<TPanel*>(Sender)) {
        swatch->setColor(Form2->SelectedColor);
    }
}

void TForm1::SpeedButton2Click(QObject*) { Image1->Picture().SaveToFile(tempBmpPath()); }

void TForm1::SpeedButton3Click(QObject*) { setSwatches(tesvel::Random4(randomGenerator())); }

void TForm1::SpeedButton4Click(QObject*) { setSwatches(tesvel::Random9(randomGenerator())); }

void TForm1::SpeedButton5Click(QObject*) { setSwatches(tesvel::RandomWP(randomGenerator())); }

void TForm1::SpeedButton7Click(QObject*) { close(); }

tesvel::SeedColors TForm1::swatchColors() const {
    return {ULPanel->Color(), UCPanel->Color(), URPanel->Color(),
            CLPanel->Color(), CCPanel->Color(), CRPanel->Color(),
            DLPanel->Color(), DCPanel->Color(), DRPanel->Color()};
}

void TForm1::setSwatches(const tesvel::SeedColors& colors) {
    ULPanel->setColor(colors.UL);
    URPanel->setColor(colors.UR);
    DLPanel->setColor(colors.DL);
    DRPanel->setColor(colors.DR);
    UCPanel->setColor(colors.UC);
    DCPanel->setColor(colors.DC);
    CLPanel->setColor(colors.CL);
    CRPanel->setColor(colors.CR);
    CCPanel->setColor(colors.CC);
}
