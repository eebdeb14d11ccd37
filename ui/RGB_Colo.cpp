/*
 * Turns three scroll bar positions into one colour, which ScrollBarChange stores in SelectedColor
 * and shows in Panel1.
 */
#include "ui/RGB_Colo.h"

#include "ui/ProgramIcon.h"

TForm2* Form2 = nullptr;

namespace {

// Positions 0-4 give 0, 63, 127, 191 and 255: the product is truncated, not rounded.
int level(int position) {
    // 255 / 4, exact in a float: position 4 gives 255, position 1 gives 63.75, cut to 63.
    constexpr float step = 63.75F;
    return static_cast<int>(static_cast<float>(position) * step);
}

}  // namespace

TForm2::TForm2(QWidget* parent) : TForm(parent) {
    setupUi(this);
    setWindowIcon(programIcon());
}

void TForm2::ScrollBarChange(QObject*) {
    SelectedColor = tesvel::rgb(level(ScrollBar1->Position()), level(ScrollBar2->Position()),
                                level(ScrollBar3->Position()));
    Panel1->setColor(SelectedColor);
}
