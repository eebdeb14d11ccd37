#include "tests/ui/StandInPortal.h"

#include "tests/ui/PrivateBus.h"

#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

QString nextConnectionName() {
    static int made = 0;
    return QStringLiteral("stand-in portal %1").arg(++made);
}

QByteArray readWhole(int fd) {
    QByteArray bytes;
    char block[65536];
    for (ssize_t got = 0; (got = pread(fd, block, sizeof block, bytes.size())) > 0;) {
        bytes.append(block, got);
    }
    return bytes;
}

}  // namespace

StandInPortal::StandInPortal(uint response, Manner manner)
    : connectionName_(nextConnectionName()),
      bus_(QDBusConnection::connectToBus(privateSessionBus(), connectionName_)),
      response_(response),
      manner_(manner) {}

StandInPortal::~StandInPortal() {
    bus_.unregisterService(PortalService);
    bus_.unregisterObject(PortalPath);
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool StandInPortal::listen() {
    if (!bus_.isConnected()) {
        return false;
    }
    if (manner_ != Manner::NameOnly &&
        !bus_.registerObject(PortalPath, this, QDBusConnection::ExportAllSlots)) {
        return false;
    }
    return bus_.registerService(PortalService);
}

QDBusObjectPath StandInPortal::SetWallpaperFile(const QString& parent_window,
                                                const QDBusUnixFileDescriptor& fd,
                                                const QVariantMap& options) {
    QString sender = message().service();
    sender.remove(u':').replace(u'.', u'_');
    const QString path = PortalPath + "/request/" + sender + "/" +
                         options.value("handle_token", "no_token").toString();
    const int flags = fcntl(fd.fileDescriptor(), F_GETFL);
    calls_.push_back({parent_window, options, flags < 0 ? -1 : flags & O_ACCMODE,
                      readWhole(fd.fileDescriptor()), path});
    switch (manner_) {
        case Manner::ReplyThenRespond:
            QTimer::singleShot(0, this, [this, path] { respond(path); });
            break;
        case Manner::RespondThenReply:
            setDelayedReply(true);
            respond(path);
            bus_.send(message().createReply(QVariant::fromValue(QDBusObjectPath(path))));
            break;
        case Manner::ReplyAndHold:
        case Manner::NameOnly:
            break;
        case Manner::RefuseTheCall:
            sendErrorReply(RefusalName, RefusalReason);
            break;
        case Manner::Ignore:
            setDelayedReply(true);
            break;
        case Manner::RespondOnly:
            setDelayedReply(true);
            respond(path);
            break;
    }
    return QDBusObjectPath(path);
}

void StandInPortal::release() {
    if (!calls_.empty()) {
        respond(calls_.back().requestPath);
    }
}

void StandInPortal::respond(const QString& requestPath) {
    QDBusMessage signal = QDBusMessage::createSignal(
        requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    signal << response_ << QVariantMap();
    bus_.send(signal);
}
