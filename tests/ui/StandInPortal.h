#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

// A request the stand-in portal made, at its path on the bus as the portal's are: Close ends it.
class StandInRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    explicit StandInRequest(std::function<void()> closed, QObject* parent)
        : QObject(parent), closed_(std::move(closed)) {}

public slots:
    void Close() { closed_(); }

private:
    std::function<void()> closed_;
};

// The desktop's wallpaper portal as the tests need it, on a connection of its own to the
// private session bus: it takes the portal's name, answers SetWallpaperFile in the manner the
// test chose, and records each call with the file it was given, read through the descriptor.
class StandInPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")

public:
    enum class Manner {
        ReplyThenRespond,  // as a desktop does: the request's path, then the person's answer
        RespondThenReply,  // the answer overtakes the reply
        ReplyAndHold,      // the person looks at the preview until release()
        OwnPathAndHold,    // as ReplyAndHold, on a path of its own, as a portal older than
                           // handle_token chooses
        Late,              // neither reply nor answer until release(): a portal slow to start
        RespondTwice,      // the answer, then another
        RefuseTheCall,     // the portal's own error in place of the reply
        DenyTheCall,       // the bus's refusal in place of the reply
        Ignore,            // neither reply nor answer
        RespondOnly,       // the answer, but the reply is lost
        NameOnly,          // the portal's name, but no wallpaper interface behind it
    };

    // How the portal goes away in the middle of a request.
    enum class Leaving {
        Crash,        // its connection ends
        ReleaseName,  // it gives up the portal's name, as a portal being stopped does
    };

    struct Call {
        QString parentWindow;
        QVariantMap options;
        int accessMode = -1;  // the descriptor's O_ACCMODE
        QByteArray bytes;     // the whole file, read through the descriptor
        QString requestPath;  // where the answer went, from the caller's name and token
        int openBefore = 0;   // earlier requests neither answered nor closed when this came
        int answers = 0;      // Response signals sent for it
        bool closed = false;  // whether the caller closed it
    };

    static constexpr const char* RefusalName = "org.freedesktop.portal.Error.NotAllowed";
    static constexpr const char* RefusalReason = "Wallpapers are locked on this desktop.";
    static constexpr const char* DenialName = "org.freedesktop.DBus.Error.AccessDenied";
    static constexpr const char* DenialReason =
        "Rejected send message, 1 matched rules; type=\"method_call\", "
        "interface=\"org.freedesktop.portal.Wallpaper\"";

    explicit StandInPortal(uint response, Manner manner = Manner::ReplyThenRespond);
    ~StandInPortal() override;

    // Takes the portal's name on the private bus; whether it could.
    bool listen();
    // Sends what the manner held back for the last call: the reply under Late, the answer.
    void release();
    // Goes away in that manner; the stand-in answers nothing after.
    void leave(Leaving how);
    const std::vector<Call>& calls() const { return calls_; }

public slots:
    QDBusObjectPath SetWallpaperFile(const QString& parent_window,
                                     const QDBusUnixFileDescriptor& fd, const QVariantMap& options);

private:
    void respond(std::size_t call, uint response);
    void closed(std::size_t call);

    QString connectionName_;
    QDBusConnection bus_;
    uint response_;
    Manner manner_;
    std::vector<Call> calls_;
    std::optional<QDBusMessage> heldReply_;  // the reply Late holds back
};
