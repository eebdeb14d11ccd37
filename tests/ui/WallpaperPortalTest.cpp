#include "tests/ui/FormFixture.h"

#include "tests/ui/PrivateBus.h"
#include "tests/ui/StandInPortal.h"
#include "ui/WallpaperPortal.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

using Manner = StandInPortal::Manner;
using Outcome = WallpaperPortal::Outcome;

// Well past the call timeouts set here, well short of the bus's own of 25 seconds.
constexpr int WaitMs = 5'000;

struct Answer {
    Outcome outcome;
    QString reason;
};

// A request on a connection of the test's own to the private bus, or to no bus at all.
class WallpaperPortalTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_FALSE(privateSessionBus().isEmpty()) << "dbus-daemon did not start";
        application_ = makeApplication();
        picture_ = folder_.filePath("picture.png");
        ASSERT_TRUE(writeAll(picture_, "a picture"));
    }

    void TearDown() override {
        QDBusConnection::disconnectFromBus(ConnectionName);
        application_.reset();
    }

    static QDBusConnection bus() {
        return QDBusConnection::connectToBus(privateSessionBus(), ConnectionName);
    }

    // Starts a request for the file; the outcome, once it has come.
    static std::optional<Answer> request(const QDBusConnection& on, const QString& file,
                                         int callTimeoutMs = WallpaperPortal::DefaultCallTimeoutMs,
                                         const std::function<void()>& meanwhile = {}) {
        WallpaperPortal portal(on);
        portal.setCallTimeout(callTimeoutMs);
        QSignalSpy finished(&portal, &WallpaperPortal::finished);
        portal.setWallpaper(file, {});
        EXPECT_TRUE(finished.isEmpty()) << "an outcome before the request returned";
        if (meanwhile) {
            meanwhile();
        }
        if (finished.isEmpty() && !finished.wait(WaitMs)) {
            return std::nullopt;
        }
        QTest::qWait(50);
        EXPECT_EQ(finished.size(), 1) << "one outcome only";
        return Answer{finished.at(0).at(0).value<Outcome>(), finished.at(0).at(1).toString()};
    }

    static constexpr const char* ConnectionName = "wallpaper portal test";
    QTemporaryDir folder_;
    QString picture_;
    std::unique_ptr<TApplication> application_;
};

TEST_F(WallpaperPortalTest, WithoutASessionBusThereIsNoService) {
    const QDBusConnection nowhere =
        QDBusConnection::connectToBus("unix:path=" + folder_.filePath("no-bus"), "no bus");
    const std::optional<Answer> answer = request(nowhere, picture_);
    QDBusConnection::disconnectFromBus("no bus");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->outcome, WallpaperPortal::Unavailable);
    EXPECT_FALSE(answer->reason.isEmpty());
}

TEST_F(WallpaperPortalTest, APortalThatNeverRepliesCountsAsNoneOnceTheCallTimesOut) {
    StandInPortal portal(0, Manner::Ignore);
    ASSERT_TRUE(portal.listen());
    const std::optional<Answer> answer = request(bus(), picture_, 300);
    ASSERT_TRUE(answer.has_value()) << "still waiting";
    EXPECT_EQ(answer->outcome, WallpaperPortal::Unavailable);
    EXPECT_EQ(portal.calls().size(), 1U);
}

// The answer ends the request: the call's timeout that follows is not a second outcome.
TEST_F(WallpaperPortalTest, TheFirstOutcomeIsTheOnlyOne) {
    StandInPortal portal(0, Manner::RespondOnly);
    ASSERT_TRUE(portal.listen());
    WallpaperPortal request(bus());
    request.setCallTimeout(100);
    QSignalSpy finished(&request, &WallpaperPortal::finished);
    request.setWallpaper(picture_, {});
    ASSERT_TRUE(finished.wait(WaitMs));
    QTest::qWait(300);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<Outcome>(), WallpaperPortal::Set);
}

// Anyone on the bus may send a signal on the request's path; only the portal's answer counts.
TEST_F(WallpaperPortalTest, AnAnswerFromAnotherSenderIsIgnored) {
    StandInPortal portal(1, Manner::ReplyAndHold);
    ASSERT_TRUE(portal.listen());
    const QDBusConnection other = QDBusConnection::connectToBus(privateSessionBus(), "other");
    const std::optional<Answer> answer = request(bus(), picture_, 300, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.calls().empty(); }, WaitMs));
        QDBusMessage forged = QDBusMessage::createSignal(
            portal.calls().back().requestPath, "org.freedesktop.portal.Request", "Response");
        forged << 0U << QVariantMap();
        ASSERT_TRUE(other.send(forged));
        QTest::qWait(200);
        portal.release();
    });
    QDBusConnection::disconnectFromBus("other");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->outcome, WallpaperPortal::Cancelled) << "the portal's answer, not the forged";
}

TEST_F(WallpaperPortalTest, AFileThatIsNotThereIsNamed) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    const QString missing = folder_.filePath("missing.png");
    const std::optional<Answer> answer = request(bus(), missing);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->outcome, WallpaperPortal::Failed);
    EXPECT_EQ(answer->reason, "cannot open " + missing + ": No such file or directory");
    EXPECT_TRUE(portal.calls().empty());
}

// Opened without waiting for a writer, and refused: the desktop could not read it either.
TEST_F(WallpaperPortalTest, AFifoInTheFilesPlaceIsRefusedWithoutWaiting) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    const QString fifo = folder_.filePath("fifo.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const std::optional<Answer> answer = request(bus(), fifo);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->outcome, WallpaperPortal::Failed);
    EXPECT_EQ(answer->reason, fifo + " is not a regular file");
    EXPECT_TRUE(portal.calls().empty());
}

}  // namespace
