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

#include <vector>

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
        RefuseTheCall,     // an error in place of the reply
        Ignore,            // neither reply nor answer
        RespondOnly,       // the answer, but the reply is lost
        NameOnly,          // the portal's name, but no wallpaper interface behind it
    };

    struct Call {
        QString parentWindow;
        QVariantMap options;
        int accessMode = -1;  // the descriptor's O_ACCMODE
        QByteArray bytes;     // the whole file, read through the descriptor
        QString requestPath;  // where the answer went, from the caller's name and token
    };

    static constexpr const char* RefusalName = "org.freedesktop.DBus.Error.AccessDenied";
    static constexpr const char* RefusalReason = "Wallpapers are locked on this desktop";

    explicit StandInPortal(uint response, Manner manner = Manner::ReplyThenRespond);
    ~StandInPortal() override;

    // Takes the portal's name on the private bus; whether it could.
    bool listen();
    // Sends the answer held back under ReplyAndHold.
    void release();
    const std::vector<Call>& calls() const { return calls_; }

public slots:
    QDBusObjectPath SetWallpaperFile(const QString& parent_window,
                                     const QDBusUnixFileDescriptor& fd, const QVariantMap& options);

private:
    void respond(const QString& requestPath);

    QString connectionName_;
    QDBusConnection bus_;
    uint response_;
    Manner manner_;
    std::vector<Call> calls_;
};
