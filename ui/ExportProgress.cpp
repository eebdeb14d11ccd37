#include "ui/ExportProgress.h"

#include "ui/ExportJob.h"

#include <QProgressDialog>
#include <QWidget>

namespace {

// A quick export ends unseen; a longer one shows its progress after this long.
constexpr int ProgressDelayMs = 400;

}  // namespace

QProgressDialog* exportProgress(QWidget* parent, const QString& label, ExportJob* job) {
    auto* progress = new QProgressDialog(label, QObject::tr("Cancel"), 0, 1000, parent);
    progress->setWindowTitle(parent->windowTitle());
    progress->setAutoReset(false);
    progress->setMinimumDuration(ProgressDelayMs);
    QObject::connect(progress, &QProgressDialog::canceled, job, &ExportJob::cancel);
    progress->setValue(0);
    return progress;
}
