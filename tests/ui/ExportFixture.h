#pragma once

#include "tests/ui/FormFixture.h"
#include "ui/ExportDialog.h"

#include <QString>

#include <functional>
#include <vector>

class QMessageBox;

// The main window with a pictures folder, and the Export Image dialog driven as a person does.
class ExportFixture : public FormFixture {
public:
    // How a test answers a message box; without one, OK.
    using Answer = std::function<void(QMessageBox&)>;
    // A QMessageBox::StandardButton, by the mouse; OK where the box has no such button.
    static Answer press(int button);
    static Answer escape();

protected:
    void SetUp() override;

    QString pictures() const { return homePath() + "/Pictures"; }

    // Opens the dialog with Ctrl+Shift+S and runs `steps` on it once it is active; the steps
    // should close it, and where they do not, the test fails and the dialog is closed.
    void inDialog(const std::function<void(ExportDialog&)>& steps);

    // Selects all in a field and types `text` over it.
    static void type(QWidget* field, const QString& text);
    static void fill(ExportDialog& dialog, int width, int height, const QString& fileName);
    static bool idle(const ExportDialog& dialog) { return dialog.Fields->isEnabled(); }

    // Does `action`, answering each message box that it shows; the boxes, in order, as a person
    // reads them (without the invisible breaks that let long names wrap).
    static std::vector<Box> boxesDuring(const std::function<void()>& action,
                                        const Answer& answer = {});

    // Presses Enter in the file name field and waits until the export has ended, answering the
    // message boxes it shows.
    static std::vector<Box> exportNow(ExportDialog& dialog, const Answer& answer = {});

    void expectNothingIn(const QString& folder);
};
