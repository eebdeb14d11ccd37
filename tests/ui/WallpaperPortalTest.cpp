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
    QString details;
};

Answer answerIn(const QSignalSpy& finished, qsizetype at = 0) {
    return {finished.at(at).at(0).value<Outcome>(), finished.at(at).at(1).toString(),
            finished.at(at).at(2).toString()};
}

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
        portal.setWallpaper(file, {}, WallpaperPortal::Preview::Shown);
        EXPECT_TRUE(finished.isEmpty()) << "an outcome before the request returned";
        if (meanwhile) {
            meanwhile();
        }
        if (finished.isEmpty() && !finished.wait(WaitMs)) {
            return std::nullopt;
        }
        QTest::qWait(50);
        EXPECT_EQ(finished.size(), 1) << "one outcome only";
        return answerIn(finished);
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

// A portal started on demand may take longer than the call's timeout: that is no answer yet, not
// an absent portal. The request waits for the answer on its path, which a late reply would give.
struct SlowCase {
    const char* name;
    Manner manner;
    bool released;    // whether the portal answers in the end
    Outcome outcome;  // the outcome then, or after cancel()
};

void PrintTo(const SlowCase& c, std::ostream* out) { *out << c.name; }

class SlowPortalTest : public WallpaperPortalTest, public testing::WithParamInterface<SlowCase> {};

TEST_P(SlowPortalTest, NoReplyYetIsWaitingForTheDesktop) {
    const SlowCase& c = GetParam();
    StandInPortal portal(0, c.manner);
    ASSERT_TRUE(portal.listen());
    WallpaperPortal request(bus());
    request.setCallTimeout(50);
    QSignalSpy finished(&request, &WallpaperPortal::finished);
    request.setWallpaper(picture_, {}, WallpaperPortal::Preview::Shown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.calls().empty(); }, WaitMs));
    // Well past the call's timeout: nothing may have been told meanwhile.
    EXPECT_FALSE(finished.wait(1'000)) << answerIn(finished).reason.toStdString();
    if (c.released) {
        portal.release();
        ASSERT_TRUE(!finished.isEmpty() || finished.wait(WaitMs)) << "the late answer was lost";
    } else {
        request.cancel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return portal.calls().front().closed; }, WaitMs))
            << "the request was not closed";
    }
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(answerIn(finished).outcome, c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Slow, SlowPortalTest,
    testing::Values(SlowCase{"AnswersLate", Manner::Late, true, WallpaperPortal::Set},
                    SlowCase{"NeverAnswers", Manner::Ignore, false, WallpaperPortal::Cancelled}),
    [](const testing::TestParamInfo<SlowCase>& info) { return info.param.name; });

// The answer ends the request: neither the call's timeout that follows nor a second answer is a
// second outcome.
class OnlyOutcomeTest : public WallpaperPortalTest, public testing::WithParamInterface<Manner> {};

TEST_P(OnlyOutcomeTest, TheFirstOutcomeIsTheOnlyOne) {
    StandInPortal portal(0, GetParam());
    ASSERT_TRUE(portal.listen());
    WallpaperPortal request(bus());
    request.setCallTimeout(100);
    QSignalSpy finished(&request, &WallpaperPortal::finished);
    request.setWallpaper(picture_, {}, WallpaperPortal::Preview::Shown);
    ASSERT_TRUE(finished.wait(WaitMs));
    QTest::qWait(300);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(answerIn(finished).outcome, WallpaperPortal::Set);
    ASSERT_EQ(portal.calls().size(), 1U);
    EXPECT_GE(portal.calls().front().answers, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, OnlyOutcomeTest,
                         testing::Values(Manner::RespondOnly, Manner::RespondTwice),
                         [](const testing::TestParamInfo<Manner>& info) {
                             return info.param == Manner::RespondOnly ? "ThenTheTimeout"
                                                                      : "ThenASecondAnswer";
                         });

// A portal that crashes or is stopped takes its request with it: the request ends then, with a
// plain reason, not when some timeout runs out.
struct GoneCase {
    const char* name;
    Manner manner;  // what the portal had done before it went
    StandInPortal::Leaving leaving;
};

void PrintTo(const GoneCase& c, std::ostream* out) { *out << c.name; }

class GonePortalTest : public WallpaperPortalTest, public testing::WithParamInterface<GoneCase> {};

TEST_P(GonePortalTest, APortalThatGoesAwayEndsTheRequest) {
    const GoneCase& c = GetParam();
    StandInPortal portal(0, c.manner);
    ASSERT_TRUE(portal.listen());
    WallpaperPortal request(bus());
    request.setCallTimeout(10 * 60'000);
    QSignalSpy finished(&request, &WallpaperPortal::finished);
    request.setWallpaper(picture_, {}, WallpaperPortal::Preview::Shown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.calls().empty(); }, WaitMs));
    QTest::qWait(50);
    portal.leave(c.leaving);
    ASSERT_TRUE(finished.wait(WaitMs)) << "still waiting for a portal that is gone";
    QTest::qWait(50);
    ASSERT_EQ(finished.size(), 1);
    const Answer answer = answerIn(finished);
    EXPECT_EQ(answer.outcome, WallpaperPortal::Failed);
    EXPECT_EQ(answer.reason, "the desktop's wallpaper service stopped before answering");
    EXPECT_TRUE(answer.details.startsWith("org.freedesktop.portal.Desktop lost its owner :"))
        << answer.details.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Gone, GonePortalTest,
    testing::Values(
        GoneCase{"CrashedDuringThePreview", Manner::ReplyAndHold, StandInPortal::Leaving::Crash},
        GoneCase{"CrashedBeforeItsReply", Manner::Late, StandInPortal::Leaving::Crash},
        GoneCase{"StoppedDuringThePreview", Manner::ReplyAndHold,
                 StandInPortal::Leaving::ReleaseName},
        GoneCase{"StoppedBeforeItsReply", Manner::Late, StandInPortal::Leaving::ReleaseName},
        GoneCase{"OlderCrashedDuringThePreview", Manner::OwnPathAndHold,
                 StandInPortal::Leaving::Crash}),
    [](const testing::TestParamInfo<GoneCase>& info) { return info.param.name; });

// A portal older than handle_token answers on a path of its own, which its reply names.
TEST_F(WallpaperPortalTest, AnOlderPortalIsHeardOnThePathItsReplyNames) {
    StandInPortal portal(0, Manner::OwnPathAndHold);
    ASSERT_TRUE(portal.listen());
    const std::optional<Answer> answer =
        request(bus(), picture_, WallpaperPortal::DefaultCallTimeoutMs, [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.calls().empty(); }, WaitMs));
            QTest::qWait(50);
            portal.release();
        });
    ASSERT_TRUE(answer.has_value()) << "the answer on the portal's own path was lost";
    EXPECT_EQ(answer->outcome, WallpaperPortal::Set);
}

// Whoever ends a pending request closes it at the portal, which closes its preview; cancel() is
// told as Cancelled, at once, and a request that is dropped tells nothing.
class ClosedRequestTest : public WallpaperPortalTest, public testing::WithParamInterface<bool> {};

TEST_P(ClosedRequestTest, AnEndedRequestIsClosedAtThePortal) {
    const bool cancelled = GetParam();
    StandInPortal portal(0, Manner::ReplyAndHold);
    ASSERT_TRUE(portal.listen());
    auto request = std::make_unique<WallpaperPortal>(bus());
    QSignalSpy finished(request.get(), &WallpaperPortal::finished);
    request->setWallpaper(picture_, {}, WallpaperPortal::Preview::Shown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.calls().empty(); }, WaitMs));
    if (cancelled) {
        request->cancel();
        ASSERT_EQ(finished.size(), 1) << "cancel() is told before it returns";
        EXPECT_EQ(answerIn(finished).outcome, WallpaperPortal::Cancelled);
        request->cancel();
    }
    const int told = static_cast<int>(finished.size());
    request.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.calls().front().closed; }, WaitMs))
        << "the desktop's preview stays open";
    EXPECT_EQ(told, cancelled ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Closed, ClosedRequestTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ByCancel" : "ByDroppingIt";
                         });

// The windowless command asks for no preview; the window asks for one.
TEST_F(WallpaperPortalTest, ThePreviewIsAskedForOrNot) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    for (const WallpaperPortal::Preview preview :
         {WallpaperPortal::Preview::Shown, WallpaperPortal::Preview::None}) {
        WallpaperPortal request(bus());
        QSignalSpy finished(&request, &WallpaperPortal::finished);
        request.setWallpaper(picture_, {}, preview);
        ASSERT_TRUE(finished.wait(WaitMs));
    }
    ASSERT_EQ(portal.calls().size(), 2U);
    EXPECT_EQ(portal.calls()[0].options.value("show-preview"), QVariant(true));
    EXPECT_EQ(portal.calls()[1].options.value("show-preview"), QVariant(false));
}

// Anyone on the bus may send a signal on the request's path; only the portal's answer counts.
TEST_F(WallpaperPortalTest, AnAnswerFromAnotherSenderIsIgnored) {
    StandInPortal portal(1, Manner::ReplyAndHold);
    ASSERT_TRUE(portal.listen());
    const QDBusConnection other = QDBusConnection::connectToBus(privateSessionBus(), "other");
    const std::optional<Answer> answer =
        request(bus(), picture_, WallpaperPortal::DefaultCallTimeoutMs, [&] {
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
