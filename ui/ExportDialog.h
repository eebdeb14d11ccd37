#pragma once

#include "generation/Seeds.h"
#include "ui/ExportJob.h"
#include "ui_ExportDialog.h"

#include <QDialog>
#include <QString>

class QProgressDialog;

// "Export Image": a size, the seamless tile where the colours allow one, and a file whose name's
// ending gives the format. The sizes are kept from one export to the next. Export writes the
// colours at that size off the GUI thread, with a progress dialog once it takes a while; the
// dialog stays open until an export succeeds, so a failure loses nothing typed.
class ExportDialog : public QDialog, public Ui::ExportDialog {
    Q_OBJECT

public:
    explicit ExportDialog(const tesvel::SeedColors& seeds, QWidget* parent = nullptr);

    // Where the sizes are kept: the program's own settings under these names.
    static constexpr const char* SettingsOrganisation = "Tesvel";
    static constexpr const char* SettingsApplication = "tesvel";

public slots:
    // Escape, Cancel and the close button: a running export is cancelled first.
    void reject() override;

private:
    void startExport();
    void browse();
    void suggestName();
    void showProgress(const QString& label, int permille);
    void exportFinished(ExportJob::Outcome outcome, const QString& failure);
    void refuse(const QString& message);

    tesvel::SeedColors seeds_;
    QString suggestion_;  // the name offered for the current size, until the user types another
    ExportJob* job_ = nullptr;
    QProgressDialog* progress_ = nullptr;  // while an export runs
    bool closeWhenDone_ = false;
};
