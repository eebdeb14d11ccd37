/*
 * Plays the systemd user manager for the tests through a virtual object, for which Qt hands over
 * raw messages instead of calling slots. Once listen() has succeeded, handleMessage() records each
 * Manager call and then treats it in the chosen manner if it is for the method at_, or plainly if
 * not. answer() builds the replies and also updates enabled_, so a GetUnitFileState after an
 * EnableUnitFiles sees the change. Replies under Late wait in held_ until a release sends them.
 */
#include "tests/ui/StandInManager.h"

#include "tests/ui/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTimer>

namespace {

const QString ManagerService = QStringLiteral("org.freedesktop.systemd1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/systemd1");

// One entry of the changes EnableUnitFiles and DisableUnitFiles report: a(sss).
struct UnitFileChange {
    QString type;
    QString file;
    QString destination;
};

}  // namespace

// The macro specialises a Qt template and has to stand outside any namespace, so the unnamed one
// is closed before it and opened again after.
Q_DECLARE_METATYPE(UnitFileChange)

namespace {

// The order of the fields is their order on the wire, and the reader below has to keep the same
// one.
QDBusArgument& operator<<(QDBusArgument& argument, const UnitFileChange& change) {
    argument.beginStructure();
    argument << change.type << change.file << change.destination;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, UnitFileChange& change) {
    argument.beginStructure();
    argument >> change.type >> change.file >> change.destination;
    argument.endStructure();
    return argument;
}

QString nextConnectionName() {
    static int made = 0;
    return QStringLiteral("stand-in manager %1").arg(++made);
}

// Turns an argument into one word for calls(). EnableUnitFiles with the list a.timer, b.timer and
// then false, true is recorded as "EnableUnitFiles a.timer,b.timer false true".
QString spelled(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        return value.toStringList().join(',');
    }
    if (value.metaType() == QMetaType::fromType<bool>()) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return value.toString();
}

}  // namespace

StandInManager::StandInManager(QStringList enabled, Manner manner, QString at)
    : connectionName_(nextConnectionName()),
      bus_(QDBusConnection::connectToBus(privateSessionBus(), connectionName_)),
      enabled_(std::move(enabled)),
      manner_(manner),
      at_(std::move(at)) {
    qDBusRegisterMetaType<UnitFileChange>();
    qDBusRegisterMetaType<QList<UnitFileChange>>();
}

// The name and the object are given up first, so no further message is passed to an object being
// destroyed. bus_ still refers to the connection after disconnectFromBus(), until it is destroyed
// itself.
StandInManager::~StandInManager() {
    bus_.unregisterService(ManagerService);
    bus_.unregisterObject(ManagerPath);
    QDBusConnection::disconnectFromBus(connectionName_);
}

// The object is registered before the name, so a caller that sees the name also finds the object.
// SingleNode covers this one path and none below it.
bool StandInManager::listen() {
    return bus_.isConnected() &&
           bus_.registerVirtualObject(ManagerPath, this, QDBusConnection::SingleNode) &&
           bus_.registerService(ManagerService);
}

// held_ is emptied as the loop takes it over, so a second release() sends nothing twice. With
// three replies held, releaseLatest() sends the third and release() then the first two.
void StandInManager::release() {
    for (const QDBusMessage& reply : std::exchange(held_, {})) {
        bus_.send(reply);
    }
}

void StandInManager::releaseLatest() {
    if (!held_.isEmpty()) {
        bus_.send(held_.takeLast());
    }
}

// A unit that was never mentioned counts as disabled, not as missing.
QString StandInManager::state(const QString& unit) const {
    return enabled_.contains(unit) ? QStringLiteral("enabled") : QStringLiteral("disabled");
}

QString StandInManager::introspect(const QString&) const { return {}; }

// Returning false leaves the message to Qt, which answers with an error; such a message is not
// recorded. Returning true means that any reply is sent from here, which is how Never can leave
// the caller waiting.
bool StandInManager::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.interface() != QLatin1String("org.freedesktop.systemd1.Manager")) {
        return false;
    }
    QStringList words{message.member()};
    for (const QVariant& argument : message.arguments()) {
        words << spelled(argument);
    }
    // Recorded before the manner is looked at, so refused and unanswered calls are listed too.
    calls_ << words.join(' ');
    const Manner manner = message.member() == at_ ? manner_ : Manner::Answer;
    switch (manner) {
        case Manner::Answer:
            bus_.send(answer(message));
            break;
        case Manner::Refuse:
            // Names the first unit of the call, as in "Unit file a.timer does not exist." value(0)
            // gives an empty result instead of failing when there is no argument.
            bus_.send(message.createErrorReply(
                RefusalName, QStringLiteral("Unit file %1 does not exist.")
                                 .arg(message.arguments().value(0).toStringList().value(0))));
            break;
        case Manner::Never:
            break;
        case Manner::Late:
            // The answer is worked out now and only its sending is put off, so enabled_ has
            // already changed while the caller still waits.
            held_ << answer(message);
            break;
        case Manner::Gone:
            QTimer::singleShot(0, this,
                               [this] { QDBusConnection::disconnectFromBus(connectionName_); });
            break;
    }
    return true;
}

QDBusMessage StandInManager::answer(const QDBusMessage& call) {
    const QString method = call.member();
    const QVariantList arguments = call.arguments();
    const QList<UnitFileChange> none;
    if (method == QLatin1String("GetUnitFileState")) {
        return call.createReply(state(arguments.value(0).toString()));
    }
    if (method == QLatin1String("EnableUnitFiles")) {
        QList<UnitFileChange> changes;
        for (const QString& unit : arguments.value(0).toStringList()) {
            // Units already enabled are not reported: with a.timer enabled, a call for a.timer and
            // b.timer lists one change, for b.timer. A unit named twice in one call is added once.
            if (!enabled_.contains(unit)) {
                enabled_ << unit;
                changes.append({QStringLiteral("symlink"), unit, unit});
            }
        }
        // Two values, a boolean and then the changes, where DisableUnitFiles replies with the
        // changes alone.
        return call.createReply({true, QVariant::fromValue(changes)});
    }
    if (method == QLatin1String("DisableUnitFiles")) {
        QList<UnitFileChange> changes;
        for (const QString& unit : arguments.value(0).toStringList()) {
            // removeAll() returns how many entries it took out, so a unit that was not enabled
            // yields no change.
            if (enabled_.removeAll(unit) != 0) {
                changes.append({QStringLiteral("unlink"), unit, {}});
            }
        }
        return call.createReply(QVariant::fromValue(changes));
    }
    if (method == QLatin1String("StartUnit") || method == QLatin1String("StopUnit")) {
        // Starting and stopping leave enabled_ alone. The job's path is the same each time, and no
        // object stands behind it.
        return call.createReply(
            QVariant::fromValue(QDBusObjectPath(ManagerPath + QStringLiteral("/job/1"))));
    }
    if (method == QLatin1String("Reload")) {
        return call.createReply();
    }
    // A method not handled above fails at once with its name as the message, rather than leaving
    // the caller to time out.
    return call.createErrorReply(QDBusError::UnknownMethod, method);
}
