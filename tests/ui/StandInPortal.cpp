/*
 * Stands in for the desktop's wallpaper portal, whose outcome comes as a Response signal apart
 * from the reply to the call. SetWallpaperFile() appends each call to calls_, puts a request
 * object on the bus and lets the manner decide whether reply and signal go at once, from a timer,
 * at release() or not at all. Timers and request objects refer to a call by its index, which stays
 * good because entries are not removed. listen() has to succeed before a call can arrive.
 */
#include "tests/ui/StandInPortal.h"

#include "tests/ui/PrivateBus.h"

#include <QTimer>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A fresh name makes connectToBus() open a new connection rather than return one already open
// under that name.
QString nextConnectionName() {
    static int made = 0;
    return QStringLiteral("stand-in portal %1").arg(++made);
}

// pread() reads from a given offset, so the whole file is read wherever the caller left its
// position, and that position stays put. 100,000 bytes take a read of up to 65,536, one for the
// rest, and one that returns 0. An error also ends the loop, with what was read so far.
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
    // After leave(Leaving::Crash) bus_ is no longer connected, and there is nothing left to
    // unregister.
    if (bus_.isConnected()) {
        for (const Call& call : calls_) {
            bus_.unregisterObject(call.requestPath);
        }
        bus_.unregisterService(PortalService);
        bus_.unregisterObject(PortalPath);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool StandInPortal::listen() {
    if (!bus_.isConnected()) {
        return false;
    }
    // Under NameOnly the name is taken with no object behind it, so a call reaches the connection
    // but finds no wallpaper interface.
    if (manner_ != Manner::NameOnly &&
        !bus_.registerObject(PortalPath, this, QDBusConnection::ExportAllSlots)) {
        return false;
    }
    return bus_.registerService(PortalService);
}

QDBusObjectPath StandInPortal::SetWallpaperFile(const QString& parent_window,
                                                const QDBusUnixFileDescriptor& fd,
                                                const QVariantMap& options) {
    // The caller's unique name becomes a path element: ":1.42" turns into "1_42". With its own
    // token the caller can thus work out the request's path and listen there before it calls.
    QString sender = message().service();
    sender.remove(u':').replace(u'.', u'_');
    // The first call gets "own0" whatever token was sent, so a caller has to follow the path in
    // the reply instead of the one it worked out.
    const QString token = manner_ == Manner::OwnPathAndHold
                              ? QStringLiteral("own%1").arg(calls_.size())
                              : options.value("handle_token", "no_token").toString();
    const QString path = PortalPath + "/request/" + sender + "/" + token;
    // Stays -1 if the descriptor cannot be queried.
    const int flags = fcntl(fd.fileDescriptor(), F_GETFL);
    // Counted before this call is added, so it does not count itself. A refused call stays in the
    // count until it is closed, as no Response goes out for it.
    const auto open = std::count_if(calls_.begin(), calls_.end(),
                                    [](const Call& c) { return c.answers == 0 && !c.closed; });
    const std::size_t index = calls_.size();
    calls_.push_back({parent_window, options, flags < 0 ? -1 : flags & O_ACCMODE,
                      readWhole(fd.fileDescriptor()), path, static_cast<int>(open)});
    // The request is on the bus before the reply names it, as the portal's are.
    bus_.registerObject(path, new StandInRequest([this, index] { closed(index); }, this),
                        QDBusConnection::ExportAllSlots);
    switch (manner_) {
        case Manner::ReplyThenRespond:
            // A timer of 0 fires once control is back in the event loop, after Qt has sent the
            // returned path as the reply.
            QTimer::singleShot(0, this, [this, index] { respond(index, response_); });
            break;
        case Manner::RespondThenReply:
            // With a delayed reply Qt ignores the returned path, so the signal can be sent first
            // and the reply by hand after it.
            setDelayedReply(true);
            respond(index, response_);
            bus_.send(message().createReply(QVariant::fromValue(QDBusObjectPath(path))));
            break;
        case Manner::RespondTwice:
            // The second answer contradicts the first: 0 is followed by 1, and 1 or 2 by 0. A
            // caller that heeded the later one would report a different outcome.
            QTimer::singleShot(0, this, [this, index] {
                respond(index, response_);
                respond(index, response_ == 0 ? 1 : 0);
            });
            break;
        case Manner::Late:
            setDelayedReply(true);
            heldReply_ = message().createReply(QVariant::fromValue(QDBusObjectPath(path)));
            break;
        case Manner::ReplyAndHold:
        case Manner::OwnPathAndHold:
        case Manner::NameOnly:
            break;
        case Manner::RefuseTheCall:
            // An error reply takes the place of the normal one, so the path returned below is not
            // sent.
            sendErrorReply(RefusalName, RefusalReason);
            break;
        case Manner::DenyTheCall:
            sendErrorReply(DenialName, DenialReason);
            break;
        case Manner::Ignore:
            setDelayedReply(true);
            break;
        case Manner::RespondOnly:
            setDelayedReply(true);
            respond(index, response_);
            break;
    }
    return QDBusObjectPath(path);
}

// The reply goes before the answer, as in a normal exchange. Only the last call is answered, and a
// further release() sends it another Response without a reply.
void StandInPortal::release() {
    if (heldReply_) {
        bus_.send(*heldReply_);
        heldReply_.reset();
    }
    if (!calls_.empty()) {
        respond(calls_.size() - 1, response_);
    }
}

void StandInPortal::leave(Leaving how) {
    switch (how) {
        case Leaving::Crash:
            QDBusConnection::disconnectFromBus(connectionName_);
            // The connection stays open as long as an object refers to it. The name is already
            // forgotten, so this assigns an unconnected one and drops the reference bus_ held.
            bus_ = QDBusConnection(connectionName_);
            break;
        case Leaving::ReleaseName:
            // The connection itself stays up; just the name is gone from the bus.
            bus_.unregisterService(PortalService);
            break;
    }
}

// The results that go with the code are an empty map. The index has to be one that calls_ holds.
void StandInPortal::respond(std::size_t call, uint response) {
    QDBusMessage signal = QDBusMessage::createSignal(
        calls_[call].requestPath, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"));
    signal << response << QVariantMap();
    bus_.send(signal);
    ++calls_[call].answers;
}

// Runs from within the request's own Close(), so the object is taken off the bus but not deleted;
// as a child of the portal it is deleted along with it.
void StandInPortal::closed(std::size_t call) {
    calls_[call].closed = true;
    bus_.unregisterObject(calls_[call].requestPath);
}
