/*
 * Applies stored form settings to a QDialog and adapts its events. Showing raises Activate through
 * dispatch, an accepted close of the main form ends the application, and Escape is consumed before
 * QDialog can reject the dialog.
 */
#include "ui/framework/TForm.h"

#include "ui/framework/Dispatch.h"
#include "ui/framework/TApplication.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

TForm::TForm(QWidget* parent) : QDialog(parent, Qt::Window) {}

void TForm::setFontName(const QString& family) {
    QFont f = font();
    f.setFamilies({family});
    f.setStyleHint(QFont::SansSerif);
    setFont(f);
}

void TForm::setFontHeight(int height) {
    QFont f = font();
    // Qt needs a positive pixel size: -11 and 11 both give 11, read back as -11.
    f.setPixelSize(height < 0 ? -height : height);
    setFont(f);
}

void TForm::setBorderStyle(BorderStyleKind style) {
    borderStyle_ = style;
    if (style == bsDialog) {
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        // Freezes the size held at this moment, so a later resize has no effect.
        setFixedSize(size());
    }
}

int TForm::ShowModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }

void TForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    dispatch([this] { emit Activate(this); });
}

void TForm::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    // Checked after the base handler, since a refused close must not quit.
    if (event->isAccepted() && Application != nullptr && Application->MainForm() == this) {
        QCoreApplication::quit();
    }
}

void TForm::keyPressEvent(QKeyEvent* event) {
    // A form closes on Escape only through a cancel button, and no form here has one.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
