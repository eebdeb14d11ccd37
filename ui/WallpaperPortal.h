#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusError;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;
class QWidget;

// One request to the desktop's wallpaper portal: SetWallpaperFile with the file's descriptor, for
// the background. The answer comes with the request's Response signal, on a path known before the
// call; a reply that is slow in coming only means the desktop is still starting, so the request
// waits for that answer for as long as the portal is there. Nothing here blocks the event loop.
class WallpaperPortal : public QObject {
    Q_OBJECT

public:
    enum Outcome {
        Set,        // the desktop set the wallpaper
        Cancelled,  // the person cancelled in the desktop's preview, or cancel() was called
        Failed,     // the desktop refused or failed, or went away, or the file could not be opened
        Unavailable,  // no session bus, or no wallpaper portal on it
    };
    Q_ENUM(Outcome)

    enum class Preview {
        Shown,  // the desktop shows the picture and asks before it sets it
        None,   // the desktop sets it at once
    };

    // How long the call's reply is awaited; the answer is awaited after it too.
    static constexpr int DefaultCallTimeoutMs = 5000;

    explicit WallpaperPortal(const QDBusConnection& bus, QObject* parent = nullptr);
    // Closes a request still pending, without a `finished`.
    ~WallpaperPortal() override;

    WallpaperPortal(const WallpaperPortal&) = delete;
    WallpaperPortal& operator=(const WallpaperPortal&) = delete;

    void setCallTimeout(int milliseconds) { callTimeoutMs_ = milliseconds; }

    // Hands the file to the desktop, once per object; `finished` follows exactly once, never
    // before this returns. parentWindow is the portal's window identifier, or empty.
    void setWallpaper(const QString& fileName, const QString& parentWindow, Preview preview);

    // Closes a pending request, and with it the desktop's preview: it ends as Cancelled before
    // this returns. Nothing happens once the request has ended.
    void cancel();

    // The portal's identifier of a window: "x11:" and its number on X11, else empty, which the
    // portal takes as no parent.
    static QString windowIdentifier(const QWidget* window);

signals:
    // For Failed and Unavailable, the reason in the person's words, as a phrase to follow a
    // colon; details is the bus's own text behind it, or empty.
    void finished(WallpaperPortal::Outcome outcome, const QString& reason, const QString& details);

private slots:
    void gotResponse(uint response, const QVariantMap& results);

private:
    void gotReply(QDBusPendingCallWatcher* watcher);
    void ownerChanged(const QString& oldOwner);
    void failedWith(const QDBusError& error);
    bool listenOn(const QString& requestPath);
    void stopAwaitingResponse();
    // Stops awaiting the Response and watching the portal's name.
    void stopListening();
    void closeRequest();
    void finish(Outcome outcome, const QString& reason, const QString& details = {});
    void finishLater(Outcome outcome, const QString& reason, const QString& details = {});

    QDBusConnection bus_;
    int callTimeoutMs_ = DefaultCallTimeoutMs;
    QDBusServiceWatcher* owner_ = nullptr;  // the portal's name, while a request is pending
    QString requestPath_;  // where the Response is awaited, once the request is made
    bool finished_ = false;
};
