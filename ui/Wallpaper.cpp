/*
 * Turns seed colours into a PNG and asks the desktop to use it as wallpaper. Control runs from
 * start() through begin(), the export job and written() to the portal, whose reply reaches
 * answered(); `done` is emitted when a run ends, well or not. A non-null `progress_` means a
 * picture is being written, a non-null `portal_` that the desktop has yet to answer. A newer
 * request, or the window closing, cancels whichever of the two is under way.
 */
#include "ui/Wallpaper.h"

#include "formats/ImageWriter.h"
#include "ui/ExportProgress.h"
#include "ui/ExportSizes.h"
#include "ui/MakeFolders.h"
#include "ui/WallpaperFolder.h"

#include <QDBusConnection>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

Wallpaper::Wallpaper(QWidget* window)
    : QObject(window), window_(window), job_(new ExportJob(this)), notice_(window) {
    // The handlers use `progress_` without a test. begin() sets it before the job starts and
    // written() clears it, and as all three connections are queued, reports posted before the
    // finish are handled before it.
    connect(
        job_, &ExportJob::preparing, this,
        [this](int permille) {
            progress_->setLabelText(tr("Preparing the wallpaper…"));
            progress_->setValue(permille);
        },
        Qt::QueuedConnection);
    connect(
        job_, &ExportJob::writing, this,
        [this](int permille) {
            progress_->setLabelText(tr("Writing the wallpaper…"));
            progress_->setValue(permille);
        },
        Qt::QueuedConnection);
    connect(job_, &ExportJob::finished, this, &Wallpaper::written, Qt::QueuedConnection);
    // Lets eventFilter() see the window close.
    window_->installEventFilter(this);
}

QString Wallpaper::folder() {
    // The location depends on the application's name, which has to be set before this is called.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("wallpapers"));
}

QString Wallpaper::fileName(QSize size, const tesvel::SeedColors& seeds) {
    // Size and colours make up the whole name, so the same request writes to the same path again.
    // Spaces become dashes: at 1920 by 1080 the name begins "tesvel-1920x1080-", and the colours
    // follow, joined by dashes.
    const QString colours =
        QString::fromStdString(tesvel::seedArguments(seeds, tesvel::ColourSpelling::Bare));
    return QStringLiteral("tesvel-%1x%2-%3.png")
        .arg(size.width())
        .arg(size.height())
        .arg(QString(colours).replace(u' ', u'-'));
}

void Wallpaper::start(const tesvel::SeedColors& seeds) {
    if (progress_ != nullptr) {
        // The job is only asked to stop here; written() starts the waiting colours once it has. A
        // single place is kept, so if B and then C arrive while A is being written, B is dropped
        // and C follows A.
        next_ = seeds;
        job_->cancel();
        return;
    }
    if (portal_ != nullptr) {
        // Nothing needs waiting for in this case: the file is already written, so the new run
        // begins at once, and a late answer is told apart by its portal.
        portal_->cancel();
    }
    begin(seeds);
}

// A request outlives no window: the desktop's preview would stay open with nobody to tell.
bool Wallpaper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close) {
        if (progress_ != nullptr) {
            // Without this, written() would find the waiting colours and begin a new run after the
            // window had closed.
            next_.reset();
            job_->cancel();
        }
        if (portal_ != nullptr) {
            portal_->cancel();
        }
    }
    // The event is only watched, so the window still closes as usual.
    return QObject::eventFilter(watched, event);
}

void Wallpaper::begin(const tesvel::SeedColors& seeds) {
    const QString into = folder();
    if (into.isEmpty()) {
        notBegun(tr("There is no data folder to keep the wallpaper in."));
        return;
    }
    if (const QString reason = makeFolders(into); !reason.isEmpty()) {
        notBegun(tr("Cannot make the folder %1: %2.").arg(QDir::toNativeSeparators(into), reason));
        return;
    }
    // The size Export Image offers as "This screen".
    const QSize size = devicePixels(*window_->screen());
    // Kept as a member because written() needs the path once the job has ended.
    file_ = QDir(into).filePath(fileName(size, seeds));
    // Made before the job starts, since its reports go to this dialog and start() reads it as the
    // sign of a run in progress.
    progress_ = exportProgress(window_, tr("Preparing the wallpaper…"), job_);
    job_->start({file_, size.width(), size.height(), seeds, false, tesvel::formats::Format::Png});
}

// Told at once, and ended as the others end: after start() has returned.
void Wallpaper::notBegun(const QString& problem) {
    tell(true, problem);
    QMetaObject::invokeMethod(this, &Wallpaper::done, Qt::QueuedConnection);
}

void Wallpaper::written(ExportJob::Outcome outcome, const QString& failure) {
    progress_->hide();
    progress_->deleteLater();
    // Cleared before anything else can begin: begin() sets it anew, and start() would otherwise
    // take the finished job for a running one.
    progress_ = nullptr;
    // Looked at before the outcome, so a picture that was finished despite the cancel is not
    // handed to the desktop when newer colours wait.
    if (next_) {
        const tesvel::SeedColors newer = *next_;
        next_.reset();
        // Ends the old run before the new one begins, so each of the two has its own `done`.
        emit done();
        begin(newer);
        return;
    }
    switch (outcome) {
        case ExportJob::Written: {
            // Reached only with the new picture on disk, so a failed or cancelled export leaves
            // the older ones in place.
            removeOlderWallpapers(folder(), QFileInfo(file_).fileName(), KeptPictures);
            portal_ = new WallpaperPortal(QDBusConnection::sessionBus(), this);
            // The portal and the path are captured as copies, because a newer run may replace both
            // members before this answer arrives.
            connect(portal_, &WallpaperPortal::finished, this,
                    [this, portal = portal_, file = file_](WallpaperPortal::Outcome answer,
                                                           const QString& reason,
                                                           const QString& details) {
                        portal->deleteLater();
                        // A queued answer may come after a newer request has begun.
                        if (portal_ == portal) {
                            portal_ = nullptr;
                        }
                        answered(file, answer, reason, details);
                    });
            portal_->setWallpaper(file_, WallpaperPortal::windowIdentifier(window_),
                                  WallpaperPortal::Preview::Shown);
            // The run is not over yet: answered() emits `done` when the desktop has replied.
            return;
        }
        case ExportJob::Failed:
            tell(true, failure);
            break;
        // The user or a closing window stopped it, so no notice is shown, but `done` still
        // follows.
        case ExportJob::Cancelled:
            break;
    }
    emit done();
}

void Wallpaper::answered(const QString& file, WallpaperPortal::Outcome outcome,
                         const QString& reason, const QString& details) {
    // A cancelled request passes without a notice. The two failures name the file, which stays on
    // disk and can still be set by hand.
    switch (outcome) {
        case WallpaperPortal::Set:
            tell(false, tr("Wallpaper set."));
            break;
        case WallpaperPortal::Cancelled:
            break;
        case WallpaperPortal::Failed:
            tell(true,
                 tr("The wallpaper was not set: %1. The picture is saved as %2.")
                     .arg(reason, QDir::toNativeSeparators(file)),
                 details);
            break;
        case WallpaperPortal::Unavailable:
            tell(true,
                 tr("This desktop offers no wallpaper service. The picture is saved as %1, and "
                    "the desktop's settings can make it the wallpaper.")
                     .arg(QDir::toNativeSeparators(file)),
                 details);
            break;
    }
    emit done();
}

// The bus's own words, where there are any, go in the box's details for whoever asks for them.
void Wallpaper::tell(bool problem, const QString& text, const QString& details) {
    notice_.show(problem ? QMessageBox::Warning : QMessageBox::Information, text, details);
}
