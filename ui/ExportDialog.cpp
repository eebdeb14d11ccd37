/*
 * Collects size, file name and tile choice for an export, checks them and hands them to ExportJob
 * while showing its progress. startExport() creates progress_ and exportFinished() clears it, so a
 * progress_ that is not null means that a job is under way. reject() relies on this: during a job
 * it asks for cancellation and leaves the closing to exportFinished(). Sizes are kept in the
 * settings for the next dialog.
 */
#include "ui/ExportDialog.h"

#include "formats/ImageWriter.h"
#include "generation/Tile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

namespace {

using tesvel::formats::Format;

// Offered until startExport() has stored a size.
constexpr int DefaultWidth = 1920;
constexpr int DefaultHeight = 1080;
// A quick export ends unseen; a longer one shows its progress after this long.
constexpr int ProgressDelayMs = 400;

const QString WidthKey = QStringLiteral("export/width");
const QString HeightKey = QStringLiteral("export/height");
const QString PngFilter = QStringLiteral("PNG image (*.png)");
const QString BmpFilter = QStringLiteral("BMP image (*.bmp)");

// The pictures folder where there is one, else the home folder.
QString defaultFolder() {
    // Qt may return an empty path or name a folder that does not exist, so both are tested before
    // it is used.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

// Goes by the ending alone and ignores case: "a.PNG" gives Png, while "a.png.txt" and an empty
// name give no format.
std::optional<Format> formatOf(const QString& fileName) {
    if (fileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        return Format::Png;
    }
    if (fileName.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) {
        return Format::Bmp;
    }
    return std::nullopt;
}

}  // namespace

ExportDialog::ExportDialog(const tesvel::SeedColors& seeds, QWidget* parent)
    : QDialog(parent), seeds_(seeds), job_(new ExportJob(this)) {
    setupUi(this);
    ButtonBox->button(QDialogButtonBox::Ok)->setText(tr("Export"));

    const QSettings settings(SettingsOrganisation, SettingsApplication);
    // A stored text that is no number becomes 0, and the box moves a value outside its range to
    // the nearest limit.
    WidthBox->setValue(settings.value(WidthKey, DefaultWidth).toInt());
    HeightBox->setValue(settings.value(HeightKey, DefaultHeight).toInt());

    TileBox->setEnabled(tesvel::seedsRepeat(seeds));
    if (const std::optional<std::string> problem = tesvel::repeatProblem(seeds)) {
        TileBox->setToolTip(tr("Only for colours that repeat across the edges, as Random WP "
                               "makes them; here %1.")
                                .arg(QString::fromStdString(*problem)));
    } else {
        TileBox->setToolTip(tr("A tile that repeats without a seam when laid side by side."));
    }

    // Called by hand after the sizes are restored, because the connections below come too late to
    // notice those changes.
    suggestName();
    FileNameEdit->setFocus();

    connect(WidthBox, &QSpinBox::valueChanged, this, &ExportDialog::suggestName);
    connect(HeightBox, &QSpinBox::valueChanged, this, &ExportDialog::suggestName);
    connect(BrowseButton, &QPushButton::clicked, this, &ExportDialog::browse);
    connect(ButtonBox, &QDialogButtonBox::accepted, this, &ExportDialog::startExport);
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &ExportDialog::reject);
    // All three job signals are queued to this dialog, so they are handled from its event loop in
    // the order they were posted. A finished that overtook a progress value would leave
    // showProgress() with a null progress_.
    connect(
        job_, &ExportJob::preparing, this,
        [this](int permille) { showProgress(tr("Preparing the picture…"), permille); },
        Qt::QueuedConnection);
    connect(
        job_, &ExportJob::writing, this,
        [this](int permille) { showProgress(tr("Writing the file…"), permille); },
        Qt::QueuedConnection);
    connect(job_, &ExportJob::finished, this, &ExportDialog::exportFinished, Qt::QueuedConnection);
}

void ExportDialog::reject() {
    // Returning without closing leaves the dialog in place until the job has reported its end.
    if (progress_ != nullptr) {
        closeWhenDone_ = true;
        job_->cancel();
        return;
    }
    QDialog::reject();
}

// Follows the size while the field holds the name offered for it.
void ExportDialog::suggestName() {
    const QString next =
        QDir(defaultFolder())
            .filePath(
                QStringLiteral("tesvel-%1x%2.png").arg(WidthBox->value()).arg(HeightBox->value()));
    // With 1920x1080 on offer, a width of 1280 turns tesvel-1920x1080.png into
    // tesvel-1280x1080.png, while a name typed by the user differs from suggestion_ and stays.
    // suggestion_ moves on in both cases, so typing the offered name makes the field follow again.
    if (FileNameEdit->text() == suggestion_) {
        FileNameEdit->setText(next);
    }
    suggestion_ = next;
}

void ExportDialog::browse() {
    QFileDialog chooser(this, windowTitle(), FileNameEdit->text());
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setNameFilters({PngFilter, BmpFilter});
    // A name with neither ending counts as PNG here, since an empty optional is not equal to Bmp.
    const bool bmp = formatOf(FileNameEdit->text()) == Format::Bmp;
    chooser.selectNameFilter(bmp ? BmpFilter : PngFilter);
    chooser.setDefaultSuffix(bmp ? QStringLiteral("bmp") : QStringLiteral("png"));
    // The suffix has to follow the filter: the format is taken from the name, so "a" saved under
    // the BMP filter would otherwise become a.png and a PNG file.
    connect(&chooser, &QFileDialog::filterSelected, &chooser, [&chooser](const QString& filter) {
        chooser.setDefaultSuffix(filter == BmpFilter ? QStringLiteral("bmp")
                                                     : QStringLiteral("png"));
    });
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty()) {
        FileNameEdit->setText(chooser.selectedFiles().constFirst());
    }
    FileNameEdit->setFocus();
}

void ExportDialog::refuse(const QString& message) {
    QMessageBox::warning(this, windowTitle(), message);
    FileNameEdit->setFocus();
}

void ExportDialog::startExport() {
    const QString typed = FileNameEdit->text();
    const std::optional<Format> format = formatOf(typed);
    // The checks come before anything is stored or disabled, so a refusal leaves the dialog as it
    // was.
    if (!format) {
        refuse(tr("The file name must end in .png or .bmp."));
        return;
    }
    const int width = WidthBox->value();
    const int height = HeightBox->value();
    // A box can be checked and disabled at once, so both are asked.
    const bool tile = TileBox->isEnabled() && TileBox->isChecked();
    constexpr int MaxTileSide = tesvel::TileSource::MaxSide;
    if (tile && (width > MaxTileSide || height > MaxTileSide)) {
        refuse(tr("A seamless tile is at most %1x%2.").arg(MaxTileSide).arg(MaxTileSide));
        return;
    }
    if (const auto problem = tesvel::formats::sizeProblem({width, height, *format})) {
        refuse(QString::fromStdString(*problem));
        return;
    }
    // Stored when the export starts, so a size is remembered even if the job is cancelled or
    // fails.
    QSettings settings(SettingsOrganisation, SettingsApplication);
    settings.setValue(WidthKey, width);
    settings.setValue(HeightKey, height);

    // A name without a folder goes where the suggestion would.
    const ExportRequest request{
        QDir(defaultFolder()).absoluteFilePath(typed), width, height, seeds_, tile, *format};
    Fields->setEnabled(false);
    ButtonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    progress_ = new QProgressDialog(tr("Preparing the picture…"), tr("Cancel"), 0, 1000, this);
    progress_->setWindowTitle(windowTitle());
    // At 1000 the progress dialog would otherwise reset itself, though writing still follows once
    // preparing is complete.
    progress_->setAutoReset(false);
    progress_->setMinimumDuration(ProgressDelayMs);
    connect(progress_, &QProgressDialog::canceled, job_, &ExportJob::cancel);
    progress_->setValue(0);
    closeWhenDone_ = false;
    // Started last, since the handlers of its signals need progress_ in place.
    job_->start(request);
}

void ExportDialog::showProgress(const QString& label, int permille) {
    progress_->setLabelText(label);
    progress_->setValue(permille);
}

void ExportDialog::exportFinished(ExportJob::Outcome outcome, const QString& failure) {
    progress_->hide();
    // Deletion waits for the event loop, but the pointer is cleared at once, so that reject()
    // closes the dialog again.
    progress_->deleteLater();
    progress_ = nullptr;
    Fields->setEnabled(true);
    ButtonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
    FileNameEdit->setFocus();
    switch (outcome) {
        case ExportJob::Written:
            // Closes as accepted even if closing was asked for meanwhile: the file was complete
            // before the cancellation took hold.
            accept();
            return;
        case ExportJob::Failed:
            QMessageBox::critical(this, windowTitle(), failure);
            break;
        case ExportJob::Cancelled:
            break;
    }
    // Reached after a failure or a cancellation. The dialog stays open for another try unless
    // reject() was called during the job; a failure is shown first either way.
    if (closeWhenDone_) {
        QDialog::reject();
    }
}
