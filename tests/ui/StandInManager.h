#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The user's systemd manager as the tests need it, on a connection of its own to the private
// session bus: it takes org.freedesktop.systemd1, keeps whether each unit file is enabled,
// answers the Manager's calls with the real one's signatures, and records each call. One method
// may be answered otherwise, as the test chose.
class StandInManager : public QDBusVirtualObject {
    Q_OBJECT

public:
    enum class Manner {
        Answer,  // as systemd does
        Refuse,  // an error as systemd gives for a unit file it cannot find
        Never,   // no reply at all
        Late,    // the reply held until release(), after the caller has given up
        Gone,    // the manager leaves the bus without replying
    };

    static constexpr const char* RefusalName = "org.freedesktop.DBus.Error.FileNotFound";

    // Unit files named in `enabled` start enabled, all others disabled. `manner` is how the
    // method `at` is answered, every time it is called.
    explicit StandInManager(QStringList enabled = {}, Manner manner = Manner::Answer,
                            QString at = {});
    ~StandInManager() override;

    // Takes the manager's name on the private bus; whether it could.
    bool listen();
    // Sends the replies held back under Late, in the order of their calls.
    void release();
    // Sends only the reply to the latest call held back under Late.
    void releaseLatest();
    // From now on, unit files named in `enabled` are enabled, all others disabled.
    void setEnabled(QStringList enabled) { enabled_ = std::move(enabled); }
    // Each call as "Method argument argument", lists joined by commas.
    const QStringList& calls() const { return calls_; }
    QString state(const QString& unit) const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QDBusMessage answer(const QDBusMessage& call);

    QString connectionName_;
    QDBusConnection bus_;
    QStringList enabled_;
    Manner manner_;
    QString at_;
    QStringList calls_;
    QList<QDBusMessage> held_;
};
