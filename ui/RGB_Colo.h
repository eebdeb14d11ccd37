#pragma once

#include "generation/ColorValue.h"
#include "ui/framework/TForm.h"
#include "ui_RGB_Colo.h"

// The RGB colour selector: three scroll bars of five levels each and a preview of their colour.
class TForm2 : public TForm, public Ui::TForm2 {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    // The colour of the current scroll positions, read by the main window when the dialog closes.
    tesvel::ColorValue SelectedColor = tesvel::Black;

public slots:
    void ScrollBarChange(QObject* Sender);
};

extern TForm2* Form2;
