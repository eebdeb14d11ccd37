#include "ui/WallpaperPortal.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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

// The errors that say no wallpaper portal is there to answer, as against one that said no.
bool meansNoPortal(QDBusError::ErrorType type) {
    switch (type) {
        case QDBusError::ServiceUnknown:
        case QDBusError::UnknownObject:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownMethod:
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut:
        case QDBusError::NoServer:
        case QDBusError::Disconnected:
            return true;
        default:
            return false;
    }
}

// The path the portal gives the request: the caller's unique name without its colon and with
// underscores for dots, then the caller's token. Known before the call, so the answer can be
// awaited before the call is made: the portal may answer before its reply is read.
QString requestPathFor(QString uniqueName, const QString& token) {
    uniqueName.remove(u':').replace(u'.', u'_');
    return PortalPath + QStringLiteral("/request/") + uniqueName + u'/' + token;
}

// A bus's message as a phrase to follow a colon: its own full stop dropped.
QString phrase(const QDBusError& error) {
    QString text = error.message().isEmpty() ? error.name() : error.message();
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    return text;
}

}  // namespace

WallpaperPortal::WallpaperPortal(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {}

QString WallpaperPortal::windowIdentifier(const QWidget* window) {
    if (window == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return {};
    }
    return QStringLiteral("x11:") + QString::number(window->window()->winId(), 16);
}

void WallpaperPortal::setWallpaper(const QString& fileName, const QString& parentWindow) {
    if (!bus_.isConnected()) {
        finishLater(Unavailable,
                    bus_.lastError().isValid() ? phrase(bus_.lastError()) : tr("no session bus"));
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

    const QString token = QStringLiteral("tesvel%1").arg(QRandomGenerator::global()->generate());
    if (!listenOn(requestPathFor(bus_.baseService(), token))) {
        finishLater(Failed, phrase(bus_.lastError()));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath,
                                                       WallpaperInterface, "SetWallpaperFile");
    call << parentWindow << QVariant::fromValue(file)
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("show-preview"), showPreview_},
                        {QStringLiteral("set-on"), QStringLiteral("background")}};
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &WallpaperPortal::gotReply);
}

bool WallpaperPortal::listenOn(const QString& requestPath) {
    requestPath_ = requestPath;
    return bus_.connect(PortalService, requestPath_, RequestInterface, ResponseSignal,
                        ResponseSignature, this, SLOT(gotResponse(uint, QVariantMap)));
}

void WallpaperPortal::stopListening() {
    if (!requestPath_.isEmpty()) {
        bus_.disconnect(PortalService, requestPath_, RequestInterface, ResponseSignal,
                        ResponseSignature, this, SLOT(gotResponse(uint, QVariantMap)));
        requestPath_.clear();
    }
}

void WallpaperPortal::gotReply(QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (finished_) {
        return;
    }
    if (reply.isError()) {
        const QDBusError error = reply.error();
        finish(meansNoPortal(error.type()) ? Unavailable : Failed, phrase(error));
        return;
    }
    // A portal older than handle_token chooses a path of its own.
    const QString path = reply.value().path();
    if (path != requestPath_) {
        stopListening();
        if (!listenOn(path)) {
            finish(Failed, phrase(bus_.lastError()));
        }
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

void WallpaperPortal::finish(Outcome outcome, const QString& reason) {
    if (finished_) {
        return;
    }
    finished_ = true;
    stopListening();
    emit finished(outcome, reason);
}

void WallpaperPortal::finishLater(Outcome outcome, const QString& reason) {
    QMetaObject::invokeMethod(
        this, [this, outcome, reason] { finish(outcome, reason); }, Qt::QueuedConnection);
}
