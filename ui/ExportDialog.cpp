#include "ui/ExportDialog.h"

#include "formats/ImageWriter.h"
#include "generation/Tile.h"
#include "ui/ExportName.h"
#include "ui/ExportPreview.h"
#include "ui/ExportProgress.h"
#include "ui/ExportSizes.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardPaths>

#include <optional>
#include <utility>

namespace {

using tesvel::formats::Format;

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

// The name offered for an export of a size.
QString offeredName(int width, int height) {
    return QStringLiteral("tesvel-%1x%2.png").arg(width).arg(height);
}

// Rich text, so that a tooltip wraps instead of running across the screen.
QString wrappedTip(const QString& text) {
    return QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped());
}

}  // namespace

ExportDialog::ExportDialog(const tesvel::SeedColors& picture, const tesvel::SeedColors& swatches,
                           QWidget* parent)
    : QDialog(parent), seeds_(picture), swatches_(swatches), job_(new ExportJob(this)) {
    setupUi(this);
    ButtonBox->button(QDialogButtonBox::Ok)->setText(tr("Export"));

    offerSizes();
    TileBox->setEnabled(tesvel::seedsRepeat(seeds_));
    explainTile();
    suggestName();
    FileNameEdit->setFocus();

    connect(SizeList, &QComboBox::currentIndexChanged, this, &ExportDialog::sizeChosen);
    for (QSpinBox* box : {WidthBox, HeightBox}) {
        connect(box, &QSpinBox::valueChanged, this, &ExportDialog::sizeTyped);
        connect(box, &QSpinBox::valueChanged, this, &ExportDialog::suggestName);
        connect(box, &QSpinBox::valueChanged, this, &ExportDialog::explainTile);
    }
    connect(TileBox, &QCheckBox::toggled, this, &ExportDialog::explainTile);
    previewLater_.setSingleShot(true);
    previewLater_.setInterval(0);
    connect(&previewLater_, &QTimer::timeout, this, &ExportDialog::drawPreview);
    for (QSpinBox* box : {WidthBox, HeightBox}) {
        connect(box, &QSpinBox::valueChanged, &previewLater_, qOverload<>(&QTimer::start));
    }
    connect(TileBox, &QCheckBox::toggled, &previewLater_, qOverload<>(&QTimer::start));
    drawPreview();
    connect(BrowseButton, &QPushButton::clicked, this, &ExportDialog::browse);
    connect(ButtonBox, &QDialogButtonBox::accepted, this, &ExportDialog::startExport);
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &ExportDialog::reject);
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

// The first size is the last export's where one is kept, else the size of the screen that the
// window is on; "Custom" last, for sizes typed into the boxes.
void ExportDialog::offerSizes() {
    const QSettings settings(SettingsOrganisation, SettingsApplication);
    const QScreen* here = parentWidget() != nullptr ? parentWidget()->screen() : screen();
    for (const SizeChoice& choice : sizeChoices(*here, keptSize(settings))) {
        SizeList->addItem(choice.label, choice.size);
    }
    SizeList->addItem(tr("Custom"), QSize());
    SizeList->setCurrentIndex(0);
    sizeChosen(0);
}

void ExportDialog::sizeChosen(int index) {
    const QSize size = SizeList->itemData(index).toSize();
    if (!size.isValid()) {
        return;
    }
    WidthBox->setValue(size.width());
    HeightBox->setValue(size.height());
    // The boxes have shown their size as its first entry meanwhile; the one chosen stays.
    const QSignalBlocker quiet(SizeList);
    SizeList->setCurrentIndex(index);
}

// A size typed into the boxes shows as the first entry of that size, else as "Custom".
void ExportDialog::sizeTyped() {
    const QSize typed(WidthBox->value(), HeightBox->value());
    if (SizeList->currentData().toSize() == typed) {
        return;
    }
    int match = SizeList->findData(typed);
    if (match < 0) {
        match = SizeList->count() - 1;
    }
    const QSignalBlocker quiet(SizeList);
    SizeList->setCurrentIndex(match);
}

// Why no tile can be made of the picture, or why this one will not meet at its edges: in a
// line of the dialog, which the keyboard and a screen reader reach, and in the tooltip of the
// box where it is greyed out.
void ExportDialog::explainTile() {
    QString note;
    if (!tesvel::seedsRepeat(seeds_)) {
        if (swatches_ != seeds_ && tesvel::seedsRepeat(swatches_)) {
            note =
                tr("The picture on screen was made from other colours than the swatches. "
                   "Press Create Tesvel to paint the swatches, then export them as a tile.");
        } else {
            note = tr("Only colours that repeat across the edges make a tile, as Random WP "
                      "gives them; here %1.")
                       .arg(QString::fromStdString(*tesvel::repeatProblem(seeds_)));
        }
    } else if (TileBox->isChecked() &&
               !tesvel::tileEdgesMeet(seeds_, WidthBox->value(), HeightBox->value())) {
        note = WidthBox->value() < 2 || HeightBox->value() < 2
                   ? tr("The tile's edges will not meet: a side of 1 has nothing to repeat.")
                   : tr("The tile's edges will not meet: black on them is painted in another "
                        "order.");
    }
    TileNote->setText(note);
    TileNote->setVisible(!note.isEmpty());
    TileBox->setAccessibleDescription(note);
    TileBox->setToolTip(tesvel::seedsRepeat(seeds_)
                            ? tr("A tile that repeats without a seam when laid side by side.")
                            : wrappedTip(note));
}

// Follows the size while the field holds the name offered for it.
void ExportDialog::suggestName() {
    const QString next =
        QDir(defaultFolder()).filePath(offeredName(WidthBox->value(), HeightBox->value()));
    if (FileNameEdit->text() == suggestion_) {
        FileNameEdit->setText(next);
    }
    suggestion_ = next;
}

// Opens where the typed name would be written, with that name chosen.
void ExportDialog::browse() {
    const QString target = exportTarget(FileNameEdit->text(), defaultFolder());
    QFileDialog chooser(this, windowTitle(), target.isEmpty() ? defaultFolder() : target);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setNameFilters({PngFilter, BmpFilter});
    const bool bmp = formatOf(target) == Format::Bmp;
    chooser.selectNameFilter(bmp ? BmpFilter : PngFilter);
    chooser.setDefaultSuffix(bmp ? QStringLiteral("bmp") : QStringLiteral("png"));
    connect(&chooser, &QFileDialog::filterSelected, &chooser, [&chooser](const QString& filter) {
        chooser.setDefaultSuffix(filter == BmpFilter ? QStringLiteral("bmp")
                                                     : QStringLiteral("png"));
    });
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty()) {
        const QString chosen = chooser.selectedFiles().constFirst();
        FileNameEdit->setText(chosen);
        // The chooser has asked already whether to replace it.
        confirmed_ = QFileInfo(chosen).isFile() ? chosen : QString();
    }
    FileNameEdit->setFocus();
}

// In device pixels of this screen, so it is as sharp when scaled; the label keeps the box's
// size, so the dialog does not change its size with the proportions.
void ExportDialog::drawPreview() {
    const qreal ratio = devicePixelRatioF();
    Preview->setFixedSize((QSizeF(PreviewBox) / ratio).toSize());
    QImage image = exportPreview(seeds_, QSize(WidthBox->value(), HeightBox->value()),
                                 TileBox->isEnabled() && TileBox->isChecked());
    image.setDevicePixelRatio(ratio);
    Preview->setPixmap(QPixmap::fromImage(image));
}

void ExportDialog::refuse(const QString& message) {
    QMessageBox::warning(this, windowTitle(), breakable(message));
    FileNameEdit->setFocus();
}

// Asks before an existing file gives way, as the chooser does; No and Escape keep it.
bool ExportDialog::mayReplace(const QString& target) {
    if (!QFileInfo(target).isFile() || target == confirmed_) {
        return true;
    }
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, windowTitle(),
                              breakable(tr("%1 already exists.\nDo you want to replace it?")
                                            .arg(QDir::toNativeSeparators(target))),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    FileNameEdit->setFocus();
    return answer == QMessageBox::Yes;
}

void ExportDialog::startExport() {
    const QString target = exportTarget(FileNameEdit->text(), defaultFolder());
    if (!target.isEmpty() && namesFolder(target)) {
        const QString example =
            QDir(target).filePath(offeredName(WidthBox->value(), HeightBox->value()));
        refuse(tr("%1 is a folder, not a file: add the file's name, such as %2.")
                   .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(example)));
        return;
    }
    const std::optional<Format> format = formatOf(target);
    if (!format) {
        refuse(tr("The file name must end in .png or .bmp."));
        return;
    }
    const int width = WidthBox->value();
    const int height = HeightBox->value();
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
    if (!mayReplace(target)) {
        return;
    }

    const ExportRequest request{target, width, height, seeds_, tile, *format};
    exporting_ = QSize(width, height);
    Fields->setEnabled(false);
    ButtonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    progress_ = exportProgress(this, tr("Preparing the picture…"), job_);
    closeWhenDone_ = false;
    job_->start(request);
}

void ExportDialog::showProgress(const QString& label, int permille) {
    progress_->setLabelText(label);
    progress_->setValue(permille);
}

void ExportDialog::exportFinished(ExportJob::Outcome outcome, const QString& failure) {
    // Once the progress has shown, the window system may leave no window active when it goes:
    // the keyboard is given back to whichever window stays. Its Cancel hides it at once, before
    // the export has ended.
    const bool progressShown = progress_->isVisible() || progress_->wasCanceled();
    // At once, not later: its timer would show it from within the message box's event loop,
    // where a later deletion waits.
    delete std::exchange(progress_, nullptr);
    Fields->setEnabled(true);
    ButtonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
    FileNameEdit->setFocus();
    const auto giveFocusTo = [progressShown](QWidget* window) {
        if (progressShown && window != nullptr) {
            window->activateWindow();
            window->raise();
        }
    };
    if (outcome == ExportJob::Written) {
        QSettings settings(SettingsOrganisation, SettingsApplication);
        keepSize(settings, exporting_);
        accept();
        giveFocusTo(parentWidget());
        return;
    }
    if (!closeWhenDone_) {
        giveFocusTo(this);
    }
    if (outcome == ExportJob::Failed) {
        QMessageBox::critical(this, windowTitle(), breakable(failure));
    }
    if (closeWhenDone_) {
        QDialog::reject();
        giveFocusTo(parentWidget());
    }
}
