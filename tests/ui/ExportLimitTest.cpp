#include "tests/ui/ExportFixture.h"

#include "formats/ImageWriter.h"
#include "ui/ExportJob.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <array>
#include <latch>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

// The window's exports under the limits the command line is tested under: run under an
// address-space limit (ulimit -v) or a process limit as a user of its own by the CTest entries
// beside ui_tests, and without either as part of it.
namespace {

using tesvel::rgb;
using tesvel::SeedColors;

class ExportLimitTest : public ExportFixture {};

// What tesvel-render writes for these colours at this size, run under the limits of this
// process; empty where it did not write the image.
QByteArray rendererPng(int width, int height, const SeedColors& seeds) {
    QStringList arguments{
        "-s", QStringLiteral("%1x%2").arg(width).arg(height), "--format", "png", "-o", "-"};
    arguments << QString::fromStdString(tesvel::seedArguments(seeds, tesvel::ColourSpelling::Bare))
                     .split(' ');
    QProcess renderer;
    // Run as another user, the test is given a copy that the user may reach.
    renderer.start(qEnvironmentVariable("TESVEL_RENDERER", QStringLiteral(TESVEL_RENDER_BINARY)),
                   arguments);
    EXPECT_TRUE(renderer.waitForFinished(60'000));
    EXPECT_EQ(renderer.exitStatus(), QProcess::NormalExit);
    return renderer.exitCode() == 0 ? renderer.readAllStandardOutput() : QByteArray();
}

// Threads that the window's libraries have started before an export and that have allocated,
// as Qt's pool has for its painting: three or four of them here, more on a busy machine. They
// stay until this goes.
class LibraryThreads {
public:
    explicit LibraryThreads(int count) : allocated_(count) {
        pool_.setMaxThreadCount(count);
        pool_.setExpiryTimeout(-1);
        for (int i = 0; i < count; ++i) {
            pool_.start([this] {
                const QByteArray block(4096, 'x');
                allocated_.arrive_and_wait();
            });
        }
        allocated_.wait();
    }

private:
    std::latch allocated_;  // before the pool, whose threads wait on it
    QThreadPool pool_;
};

// The window's first colours, black among them, so that the raster may be held whole.
TEST_F(ExportLimitTest, AThreeThousandSquarePngIsTheRenderersWhereverItMakesOne) {
    const LibraryThreads libraries(4);
    const SeedColors seeds = swatchColors();
    const QString target = pictures() + "/limit.png";
    std::vector<Box> boxes;
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 3000, 3000, target);
        boxes = exportNow(dialog);
        if (dialog.isVisible()) {
            dialog.reject();
        }
    });
    const QByteArray expected = rendererPng(3000, 3000, seeds);
    if (!expected.isEmpty()) {
        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        EXPECT_TRUE(readAll(target) == expected) << "the renderer's bytes";
    } else {
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes.front().text, "Not enough memory for a 3000x3000 image.");
        expectNothingIn(pictures());
    }
}

// Set as Wallpaper and Export Image each run an ExportJob; started together, both take their
// threads from the one budget, and each file is as it is alone.
TEST_F(ExportLimitTest, TwoExportsAtOnceEachWriteTheRenderersBytes) {
    const SeedColors seeds{rgb(20, 230, 7),   rgb(45, 210, 10),  rgb(70, 190, 13),
                           rgb(95, 170, 16),  rgb(120, 150, 19), rgb(145, 130, 22),
                           rgb(170, 110, 25), rgb(195, 90, 28),  rgb(220, 70, 31)};
    const std::array sizes{QSize(2560, 1440), QSize(2000, 2000)};
    std::array<std::unique_ptr<ExportJob>, 2> jobs;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        jobs[i] = std::make_unique<ExportJob>();
        spies.push_back(std::make_unique<QSignalSpy>(jobs[i].get(), &ExportJob::finished));
        jobs[i]->start({pictures() + QStringLiteral("/%1.png").arg(i), sizes[i].width(),
                        sizes[i].height(), seeds, false, tesvel::formats::Format::Png});
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return spies[i]->size() == 1; }, 60'000)) << i;
        EXPECT_EQ(spies[i]->front().at(0).value<ExportJob::Outcome>(), ExportJob::Written)
            << spies[i]->front().at(1).toString().toStdString();
        EXPECT_TRUE(readAll(pictures() + QStringLiteral("/%1.png").arg(i)) ==
                    rendererPng(sizes[i].width(), sizes[i].height(), seeds))
            << i;
    }
}

// Root's threads are never refused; run as a user of its own, the soft limit is lowered below
// the threads the user has, and raised again.
TEST_F(ExportLimitTest, AnExportWhoseThreadCannotStartFailsWithTheReasonAndTheNextOneWorks) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root's threads are never refused; see ui_export_under_process_limit";
    }
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NPROC, &before), 0);
    const QString target = pictures() + "/again.png";
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 1000, 800, target);
        rlimit none = before;
        none.rlim_cur = 1;
        ASSERT_EQ(setrlimit(RLIMIT_NPROC, &none), 0);
        const std::vector<Box> boxes = exportNow(dialog);
        ASSERT_EQ(setrlimit(RLIMIT_NPROC, &before), 0);
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes.front().text,
                  "Cannot export " + target + ": Resource temporarily unavailable.");
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays for another try";
        EXPECT_TRUE(exportNow(dialog).empty());
    });
    EXPECT_FALSE(readAll(target).isEmpty());
}

}  // namespace
