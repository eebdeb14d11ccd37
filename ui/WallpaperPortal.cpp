#include "ui/WallpaperPortal.h"

#include "ui/BusWords.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QWidget>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString WallpaperInterface = QStringLiteral("org.freedesktop.portal.Wallpaper");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString ResponseSignal = QStringLiteral("Response");
const QString ResponseSignature = QStringLiteral("ua{sv}");

// The path the portal gives the request: the caller's unique name without its colon and with
// underscores for dots, then the caller's token. Known before the call, so the answer can be
// awaited before the call is made: the portal may answer before its reply is read, or after the
// call has timed out.
QString requestPathFor(QString uniqueName, const QString& token) {
    uniqueName.remove(u':').replace(u'.', u'_');
    return PortalPath + QStringLiteral("/request/") + uniqueName + u'/' + token;
}

}  // namespace

WallpaperPortal::WallpaperPortal(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {}

WallpaperPortal::~WallpaperPortal() {
    if (!finished_) {
        closeRequest();
    }
}

QString WallpaperPortal::windowIdentifier(const QWidget* window) {
    if (window == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return {};
    }
    return QStringLiteral("x11:") + QString::number(window->window()->winId(), 16);
}

void WallpaperPortal::setWallpaper(const QString& fileName, const QString& parentWindow,
                                   Preview preview) {
    if (!bus_.isConnected()) {
        finishLater(Unavailable, tr("there is no session bus to reach the desktop"),
                    bus_.lastError().isValid() ? busDetails(bus_.lastError()) : QString());
        return;
    }
    // Not blocking: a FIFO in the file's place would wait for a writer on the GUI thread.
    const int opened =
        open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (opened < 0) {
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        finishLater(Failed,
                    tr("cannot open %1: %2").arg(QDir::toNativeSeparators(fileName), reason));
        return;
    }
    QDBusUnixFileDescriptor file;
    file.giveFileDescriptor(opened);
    struct stat status {};
    if (fstat(file.fileDescriptor(), &status) != 0 || !S_ISREG(status.st_mode)) {
        finishLater(Failed, tr("%1 is not a regular file").arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    if (const int flags = fcntl(file.fileDescriptor(), F_GETFL); flags >= 0) {
        fcntl(file.fileDescriptor(), F_SETFL, flags & ~O_NONBLOCK);
    }

    // Watched before the call, so that a portal which goes away at any point after it is seen to.
    owner_ = new QDBusServiceWatcher(PortalService, bus_, QDBusServiceWatcher::WatchForOwnerChange,
                                     this);
    connect(owner_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString&) {
                ownerChanged(oldOwner);
            });
    const QString token = QStringLiteral("tesvel%1").arg(QRandomGenerator::global()->generate());
    if (!listenOn(requestPathFor(bus_.baseService(), token))) {
        finishLater(Failed, tr("the desktop's answer cannot be awaited"),
                    busDetails(bus_.lastError()));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath,
                                                       WallpaperInterface, "SetWallpaperFile");
    call << parentWindow << QVariant::fromValue(file)
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("show-preview"), preview == Preview::Shown},
                        {QStringLiteral("set-on"), QStringLiteral("background")}};
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &WallpaperPortal::gotReply);
}

void WallpaperPortal::cancel() {
    if (requestPath_.isEmpty() || finished_) {
        return;
    }
    closeRequest();
    finish(Cancelled, {});
}

bool WallpaperPortal::listenOn(const QString& requestPath) {
    requestPath_ = requestPath;
    return bus_.connect(PortalService, requestPath_, RequestInterface, ResponseSignal,
                        ResponseSignature, this, SLOT(gotResponse(uint, QVariantMap)));
}

void WallpaperPortal::stopAwaitingResponse() {
    if (!requestPath_.isEmpty()) {
        bus_.disconnect(PortalService, requestPath_, RequestInterface, ResponseSignal,
                        ResponseSignature, this, SLOT(gotResponse(uint, QVariantMap)));
        requestPath_.clear();
    }
}

void WallpaperPortal::stopListening() {
    stopAwaitingResponse();
    // Not deleted at once: this may run inside the watcher's own signal.
    if (owner_ != nullptr) {
        owner_->disconnect(this);
        owner_->deleteLater();
        owner_ = nullptr;
    }
}

// The portal closes its preview with the request; no answer is awaited, as none would be read.
void WallpaperPortal::closeRequest() {
    if (requestPath_.isEmpty()) {
        return;
    }
    bus_.send(
        QDBusMessage::createMethodCall(PortalService, requestPath_, RequestInterface, "Close"));
    stopListening();
}

void WallpaperPortal::gotReply(QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (finished_) {
        return;
    }
    if (reply.isError()) {
        failedWith(reply.error());
        return;
    }
    // A portal older than handle_token chooses a path of its own. Its name stays watched: the
    // request still goes with its owner.
    const QString path = reply.value().path();
    if (path != requestPath_) {
        stopAwaitingResponse();
        if (!listenOn(path)) {
            finish(Failed, tr("the desktop's answer cannot be awaited"),
                   busDetails(bus_.lastError()));
        }
    }
}

// Only the errors that say nothing there answers for wallpapers mean there is no service; a
// reply that did not come in time means the desktop is still busy, and its answer is awaited.
void WallpaperPortal::failedWith(const QDBusError& error) {
    switch (error.type()) {
        case QDBusError::ServiceUnknown:
        case QDBusError::NoServer:
            finish(Unavailable, tr("the desktop's portal is not running"), busDetails(error));
            return;
        case QDBusError::UnknownObject:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownMethod:
            finish(Unavailable, tr("the desktop's portal cannot set wallpapers"),
                   busDetails(error));
            return;
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut:
            return;
        case QDBusError::Disconnected:
            finish(Failed, tr("the connection to the desktop was lost"), busDetails(error));
            return;
        case QDBusError::AccessDenied:
            finish(Failed, tr("the desktop did not allow it"), busDetails(error));
            return;
        default:
            break;
    }
    // The portal's own errors are written for people; the bus's are not.
    if (error.name().startsWith(QLatin1String("org.freedesktop.portal.Error.")) &&
        !asPhrase(error.message()).isEmpty()) {
        finish(Failed, asPhrase(error.message()), busDetails(error));
    } else if (error.name().startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."))) {
        finish(Failed, tr("the desktop's wallpaper service could not be started"),
               busDetails(error));
    } else {
        finish(Failed, tr("the desktop could not take the request"), busDetails(error));
    }
}

// The name's first owner is the portal started for this request; losing an owner loses the
// request with it, and its answer would never come.
void WallpaperPortal::ownerChanged(const QString& oldOwner) {
    if (!oldOwner.isEmpty()) {
        finish(Failed, tr("the desktop's wallpaper service stopped before answering"),
               tr("%1 lost its owner %2.").arg(PortalService, oldOwner));
    }
}

void WallpaperPortal::gotResponse(uint response, const QVariantMap&) {
    switch (response) {
        case 0:
            finish(Set, {});
            return;
        case 1:
            finish(Cancelled, {});
            return;
        default:
            finish(Failed, tr("the desktop ended the request without setting it"));
            return;
    }
}

void WallpaperPortal::finish(Outcome outcome, const QString& reason, const QString& details) {
    if (finished_) {
        return;
    }
    finished_ = true;
    stopListening();
    emit finished(outcome, reason, details);
}

void WallpaperPortal::finishLater(Outcome outcome, const QString& reason, const QString& details) {
    QMetaObject::invokeMethod(
        this, [this, outcome, reason, details] { finish(outcome, reason, details); },
        Qt::QueuedConnection);
}
