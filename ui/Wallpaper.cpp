#include "ui/Wallpaper.h"

#include "formats/ImageWriter.h"
#include "ui/ExportProgress.h"
#include "ui/ExportSizes.h"
#include "ui/KeptWallpapers.h"

#include <QDBusConnection>
#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

Wallpaper::Wallpaper(QWidget* window)
    : QObject(window), window_(window), job_(new ExportJob(this)) {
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
}

QString Wallpaper::folder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("wallpapers"));
}

QString Wallpaper::fileName(QSize size, const tesvel::SeedColors& seeds) {
    const QString colours =
        QString::fromStdString(tesvel::seedArguments(seeds, tesvel::ColourSpelling::Bare));
    return QStringLiteral("tesvel-%1x%2-%3.png")
        .arg(size.width())
        .arg(size.height())
        .arg(QString(colours).replace(u' ', u'-'));
}

void Wallpaper::start(const tesvel::SeedColors& seeds) {
    if (progress_ != nullptr) {
        return;
    }
    const QString into = folder();
    if (into.isEmpty() || !QDir().mkpath(into)) {
        tell(true, into.isEmpty()
                       ? tr("There is no data folder to keep the wallpaper in.")
                       : tr("Cannot make the folder %1.").arg(QDir::toNativeSeparators(into)));
        emit done();
        return;
    }
    // The size Export Image offers as "This screen".
    const QSize size = devicePixels(*window_->screen());
    file_ = QDir(into).filePath(fileName(size, seeds));
    progress_ = exportProgress(window_, tr("Preparing the wallpaper…"), job_);
    job_->start({file_, size.width(), size.height(), seeds, false, tesvel::formats::Format::Png});
}

void Wallpaper::written(ExportJob::Outcome outcome, const QString& failure) {
    progress_->hide();
    progress_->deleteLater();
    progress_ = nullptr;
    switch (outcome) {
        case ExportJob::Written: {
            keepRecentWallpapers(file_);
            auto* portal = new WallpaperPortal(QDBusConnection::sessionBus(), this);
            connect(portal, &WallpaperPortal::finished, this,
                    [this, portal, file = file_](WallpaperPortal::Outcome answer,
                                                 const QString& reason) {
                        portal->deleteLater();
                        answered(file, answer, reason);
                    });
            portal->setWallpaper(file_, WallpaperPortal::windowIdentifier(window_));
            return;
        }
        case ExportJob::Failed:
            tell(true, failure);
            break;
        case ExportJob::Cancelled:
            break;
    }
    emit done();
}

void Wallpaper::answered(const QString& file, WallpaperPortal::Outcome outcome,
                         const QString& reason) {
    switch (outcome) {
        case WallpaperPortal::Set:
            tell(false, tr("Wallpaper set."));
            break;
        case WallpaperPortal::Cancelled:
            break;
        case WallpaperPortal::Failed:
            tell(true, tr("The wallpaper was not set: %1. The picture is saved as %2.")
                           .arg(reason, QDir::toNativeSeparators(file)));
            break;
        case WallpaperPortal::Unavailable:
            tell(true, tr("This desktop offers no wallpaper service (%1). The picture is saved as "
                          "%2, and the desktop's settings can make it the wallpaper.")
                           .arg(reason, QDir::toNativeSeparators(file)));
            break;
    }
    emit done();
}

// The box stays open beside the window, which it does not block; a newer outcome replaces it.
void Wallpaper::tell(bool problem, const QString& text) {
    if (message_ != nullptr) {
        message_->close();
    }
    message_ = new QMessageBox(problem ? QMessageBox::Warning : QMessageBox::Information,
                               window_->windowTitle(), text, QMessageBox::Ok, window_);
    message_->setAttribute(Qt::WA_DeleteOnClose);
    message_->setModal(false);
    message_->show();
}
