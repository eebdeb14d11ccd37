#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusPendingCallWatcher;
class QWidget;

// One request to the desktop's wallpaper portal: SetWallpaperFile with the file's descriptor,
// asking for the desktop's own preview and the background. The person may look at the preview
// for as long as they like, so only the call's reply has a time limit; the answer comes with the
// request's Response signal. Nothing here blocks the event loop.
class WallpaperPortal : public QObject {
    Q_OBJECT

public:
    enum Outcome {
        Set,          // the desktop set the wallpaper
        Cancelled,    // the person cancelled in the desktop's preview
        Failed,       // the desktop refused or failed, or the file could not be opened
        Unavailable,  // no session bus, or no wallpaper portal on it
    };
    Q_ENUM(Outcome)

    // Long enough for a portal that is started on demand, short enough not to look hung.
    static constexpr int DefaultCallTimeoutMs = 5000;

    explicit WallpaperPortal(const QDBusConnection& bus, QObject* parent = nullptr);

    void setCallTimeout(int milliseconds) { callTimeoutMs_ = milliseconds; }
    // Whether the desktop is asked to show its preview first; not when nobody is at the screen.
    void setShowPreview(bool show) { showPreview_ = show; }

    // Hands the file to the desktop, once per object; `finished` follows exactly once, never
    // before this returns. parentWindow is the portal's window identifier, or empty.
    void setWallpaper(const QString& fileName, const QString& parentWindow);

    // The portal's identifier of a window: "x11:" and its number on X11, else empty, which the
    // portal takes as no parent.
    static QString windowIdentifier(const QWidget* window);

signals:
    // For Failed and Unavailable, the reason, as a phrase to follow a colon.
    void finished(WallpaperPortal::Outcome outcome, const QString& reason);

private slots:
    void gotResponse(uint response, const QVariantMap& results);

private:
    void gotReply(QDBusPendingCallWatcher* watcher);
    bool listenOn(const QString& requestPath);
    void stopListening();
    void finish(Outcome outcome, const QString& reason);
    void finishLater(Outcome outcome, const QString& reason);

    QDBusConnection bus_;
    int callTimeoutMs_ = DefaultCallTimeoutMs;
    bool showPreview_ = true;
    QString requestPath_;  // where the Response is awaited, once the request is made
    bool finished_ = false;
};
