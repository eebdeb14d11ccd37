#pragma once

#include "generation/Seeds.h"
#include "ui/ExportJob.h"
#include "ui_ExportDialog.h"

#include <QDialog>
#include <QSize>
#include <QString>
#include <QTimer>

class QProgressDialog;

// "Export Image": a size, picked from a list (the screens', the common ones, the last export's)
// or typed; the seamless tile where the picture's colours allow one, and a line saying why not
// where they do not; a preview in the size's proportions; and a file whose name's ending gives
// the format. The size of a successful
// export is kept for the next. Export writes the picture's colours at that size off the GUI
// thread, with a progress dialog once it takes a while; the dialog stays open until an export
// succeeds, so a failure loses nothing typed.
class ExportDialog : public QDialog, public Ui::ExportDialog {
    Q_OBJECT

public:
    // `picture` are the colours exported; `swatches` those on screen now, which may differ.
    ExportDialog(const tesvel::SeedColors& picture, const tesvel::SeedColors& swatches,
                 QWidget* parent = nullptr);

    // Where the sizes are kept: the program's own settings under these names.
    static constexpr const char* SettingsOrganisation = "Tesvel";
    static constexpr const char* SettingsApplication = "tesvel";

public slots:
    // Escape, Cancel and the close button: a running export is cancelled first.
    void reject() override;

private:
    void offerSizes();
    void sizeChosen(int index);
    void sizeTyped();
    void explainTile();
    void startExport();
    bool mayReplace(const QString& target);
    void browse();
    void suggestName();
    void showProgress(const QString& label, int permille);
    void exportFinished(ExportJob::Outcome outcome, const QString& failure);
    void refuse(const QString& message);
    void drawPreview();

    tesvel::SeedColors seeds_;
    tesvel::SeedColors swatches_;
    QString suggestion_;  // the name offered for the current size, until the user types another
    QString confirmed_;   // a file the chooser already asked about replacing
    ExportJob* job_ = nullptr;
    QProgressDialog* progress_ = nullptr;  // while an export runs
    QSize exporting_;                      // the running export's size, kept once it is written
    bool closeWhenDone_ = false;
    QTimer previewLater_;  // one redraw for a burst of changes, after the keystroke is handled
};
