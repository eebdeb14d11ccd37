#pragma once

#include "generation/Seeds.h"
#include "ui/ExportJob.h"
#include "ui/Notice.h"
#include "ui/WallpaperPortal.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <optional>

class QEvent;
class QProgressDialog;
class QWidget;

// "Set as Wallpaper": the colours at the size of the window's screen in device pixels, written
// as a PNG into the program's data folder, then handed to the desktop through its portal. The
// writing runs off the GUI thread, with a progress dialog once it takes a while, and the
// desktop's answer comes as a signal, so the window stays usable throughout. Each outcome worth
// telling is told in a box that does not block the window. One request is pending at a time: a
// newer picture replaces it, and closing the window closes it.
class Wallpaper : public QObject {
    Q_OBJECT

public:
    explicit Wallpaper(QWidget* window);

    // Makes the wallpaper of these colours and hands it to the desktop, in place of one still
    // being written or awaiting the desktop's answer, which ends quietly.
    void start(const tesvel::SeedColors& seeds);

    // How many of its pictures the folder keeps: the one just made and those before it.
    static constexpr int KeptPictures = 5;

    // The folder the wallpapers go into: "wallpapers" in the program's data folder; empty where
    // there is no data folder.
    static QString folder();
    // A wallpaper's name there, from its size and its colours in reading order, so that the
    // same picture replaces its older copy: tesvel-1920x1080-ff0000-…-ffffff.png.
    static QString fileName(QSize size, const tesvel::SeedColors& seeds);

signals:
    // A wallpaper's request has ended, however it ended, and its outcome is told.
    void done();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin(const tesvel::SeedColors& seeds);
    void notBegun(const QString& problem);
    void written(ExportJob::Outcome outcome, const QString& failure);
    void answered(const QString& file, WallpaperPortal::Outcome outcome, const QString& reason,
                  const QString& details);
    void tell(bool problem, const QString& text, const QString& details = {});

    QWidget* window_;
    ExportJob* job_;
    QProgressDialog* progress_ = nullptr;     // while a wallpaper is being written
    QString file_;                            // the file being written
    std::optional<tesvel::SeedColors> next_;  // a newer picture, once the one written stops
    WallpaperPortal* portal_ = nullptr;       // the request at the desktop, while it is pending
    Notice notice_;                           // the last outcome told, until it is closed
};
