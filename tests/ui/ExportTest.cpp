/*
 * Drives the image export of the window as a user would, with keys, clicks and typed sizes, and
 * checks the files, messages, focus and settings that result. What happens inside the dialog is
 * written as a lambda handed to inDialog, and the state of the folder is mostly checked once that
 * lambda is done. Expected bytes come from two places, the engine called in memory and the
 * command-line renderer run as a process, so the three must agree. Some tests run an ExportJob
 * without the dialog. FIFOs stand in for slow, stuck or vanished destinations, as their reader
 * decides how far a write gets. Slots connected directly run on the export's own thread, the
 * others on the GUI thread.
 */
#include "tests/ui/ExportFixture.h"

#include "fileio/Interrupt.h"
#include "formats/ImageWriter.h"
#include "formats/RecipeFile.h"
#include "generation/ImageSource.h"
#include "generation/Tile.h"
#include "tests/support/TinyDisk.h"
#include "tests/support/Unprivileged.h"
#include "ui/ExportDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTextDocumentFragment>
#include <QThread>
#include <QToolTip>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tesvel::rgb;
using tesvel::SeedColors;
using tesvel::formats::Format;

// The engine's own bytes for an image, made in memory on one thread, with its recipe.
template <typename Source>
QByteArray engineBytes(int width, int height, const SeedColors& seeds, Format format) {
    const Source source(width, height, seeds, 1);
    QByteArray bytes;
    // The writer pulls rows through the first callback and hands the encoded file back in pieces
    // through the second, which are appended in the order they come. The tile flag of the recipe
    // follows from the Source type, so one template gives the expected bytes of both a plain image
    // and a tile, recipe included.
    tesvel::formats::writeImage(
        tesvel::formats::withRecipe(
            {width, height, format},
            {width, height, std::is_same_v<Source, tesvel::TileSource>, seeds}),
        [&](int first, int count, std::span<tesvel::ColorValue> out) {
            source.rows(first, count, out);
        },
        [&](std::span<const std::uint8_t> piece) {
            bytes.append(reinterpret_cast<const char*>(piece.data()),
                         static_cast<qsizetype>(piece.size()));
            return true;
        },
        1);
    return bytes;
}

// What tesvel-render writes for these colours at this size, with any further options.
QByteArray rendererBytes(int width, int height, const SeedColors& s, Format format,
                         const QStringList& options = {}) {
    // An output of "-" sends the image to standard output, where it is read back below; no
    // temporary file is needed.
    QStringList arguments{"-s",       QStringLiteral("%1x%2").arg(width).arg(height),
                          "--format", format == Format::Png ? "png" : "bmp",
                          "-o",       "-"};
    // QProcess passes arguments on without a shell, so the colour options, which come as one
    // string, have to be split at the spaces into separate arguments.
    arguments << options
              << QString::fromStdString(tesvel::seedArguments(s, tesvel::ColourSpelling::Bare))
                     .split(' ');
    QProcess renderer;
    renderer.start(TESVEL_RENDER_BINARY, arguments);
    // These are EXPECT and not ASSERT because the function returns a value, and a fatal assertion
    // can only return void. On a failure the caller still gets whatever was written, and its
    // comparison then fails as well.
    EXPECT_TRUE(renderer.waitForFinished(60'000));
    EXPECT_EQ(renderer.exitCode(), 0) << renderer.readAllStandardError().toStdString();
    return renderer.readAllStandardOutput();
}

// Adds nothing to the fixture. It names the suite and is the base of the parameterized suites
// below, which share its helpers that way.
class ExportTest : public ExportFixture {};

// The one message box among `boxes`, if any; more than one fails the test.
std::optional<Box> onlyBox(const std::vector<Box>& boxes) {
    // The message is only evaluated when the check fails, thus with two boxes or more, so back()
    // is not called on an empty vector.
    EXPECT_LE(boxes.size(), 1U) << boxes.back().text.toStdString();
    return boxes.empty() ? std::nullopt : std::optional<Box>(boxes.front());
}

// The first size is the screen's; the sizes on other screens are ExportSizeTest's.
TEST_F(ExportTest, OpensFocusedOnASuggestedNameWithTheScreensSizeAndEscapeCloses) {
    // A screen's size() is in device-independent pixels, so it is scaled to real ones: a screen of
    // 1920x1080 at a ratio of 2 is expected to suggest 3840x2160.
    const QSize screen = form().screen()->size() * form().screen()->devicePixelRatio();
    inDialog([&](ExportDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Export Image");
        EXPECT_EQ(dialog.WidthBox->value(), screen.width());
        EXPECT_EQ(dialog.HeightBox->value(), screen.height());
        // The dialog's window is activated by the platform, later than it is shown when busy.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return QApplication::focusWidget() == dialog.FileNameEdit;
        })) << "focus on "
            << (QApplication::focusWidget() != nullptr
                    ? qPrintable(QApplication::focusWidget()->objectName())
                    : "nothing");
        EXPECT_EQ(dialog.FileNameEdit->text(),
                  pictures() +
                      QStringLiteral("/tesvel-%1x%2.png").arg(screen.width()).arg(screen.height()));
        // Only the width is typed, so the suggested name must combine the new 640 with the height
        // still in its box.
        type(dialog.WidthBox, "640");
        EXPECT_EQ(dialog.FileNameEdit->text(),
                  pictures() + QStringLiteral("/tesvel-640x%1.png").arg(screen.height()))
            << "the suggestion follows the size";
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    });
    expectNothingIn(pictures());
}

// One export to compare byte for byte. The name is also the file name typed into the dialog, so
// its ending has to agree with `format`.
struct BytesCase {
    const char* name;
    int width;
    int height;
    Format format;
    bool createFirst;  // the picture's colours, else the swatches'
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure,
// instead of the raw bytes of the struct.
void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.name; }

class ExportBytesTest : public ExportTest, public testing::WithParamInterface<BytesCase> {};

// The picture's colours, not the swatches changed since; before any picture, the swatches.
TEST_P(ExportBytesTest, TheFileHoldsTheEnginesBytesAtTheChosenSize) {
    const BytesCase& c = GetParam();
    // Two swatches are set apart from the rest so that the image is not a single flat colour,
    // which would hide swatches taken in the wrong order.
    paintAllSwatches(rgb(30, 140, 200));
    form().ULPanel->setColor(rgb(250, 200, 10));
    form().DCPanel->setColor(rgb(0, 0, 0));
    // Taken before the centre swatch changes below. With createFirst the export must still use
    // these colours, those of the picture; without it no swatch changes and they are simply the
    // swatches' own.
    const SeedColors painted = swatchColors();
    if (c.createFirst) {
        click(form().SpeedButton1);
        form().CCPanel->setColor(rgb(1, 2, 3));
    }
    const QString target = pictures() + "/" + c.name;
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, c.width, c.height, target);
        EXPECT_FALSE(onlyBox(exportNow(dialog)).has_value());
        EXPECT_FALSE(dialog.isVisible()) << "a finished export closes the dialog";
    });
    const QByteArray bytes = readAll(target);
    // The engine and the command-line renderer are compared separately, so a failure shows which
    // of them the export disagrees with.
    EXPECT_EQ(bytes, engineBytes<tesvel::ImageSource>(c.width, c.height, painted, c.format));
    EXPECT_EQ(bytes, rendererBytes(c.width, c.height, painted, c.format));
    // The recipe is read back for PNG only. Its third member is the tile flag, false here because
    // the dialog's tile box was not ticked.
    if (c.format == Format::Png) {
        EXPECT_EQ(tesvel::formats::readRecipeFile(QFile::encodeName(target).toStdString()).recipe,
                  (tesvel::Recipe{c.width, c.height, false, painted}));
    }
}

// A BMP row is padded to a multiple of four bytes, so the width of 3 matters: its 9 bytes of
// pixels take 12 in the file. The upper-case ending of "tall.BMP" must be accepted as BMP too.
INSTANTIATE_TEST_SUITE_P(Sizes, ExportBytesTest,
                         testing::Values(BytesCase{"wide.png", 641, 203, Format::Png, true},
                                         BytesCase{"tall.BMP", 3, 517, Format::Bmp, true},
                                         BytesCase{"swatches.png", 200, 100, Format::Png, false}),
                         [](const testing::TestParamInfo<BytesCase>& info) {
                             // The index serves as the name because GoogleTest allows only
                             // letters, digits and underscores there, and these case names contain
                             // a dot.
                             return std::to_string(info.index);
                         });

// Collects the id of the thread behind every writing and finished signal of one export, and then
// checks that the GUI thread is not among them.
TEST_F(ExportTest, TheWorkIsDoneOffTheGuiThread) {
    std::mutex lock;
    std::set<std::thread::id> reporters;  // guarded by lock: written by the export's threads
    inDialog([&](ExportDialog& dialog) {
        auto* job = dialog.findChild<ExportJob*>();
        // A fatal assertion inside the lambda leaves the lambda only and the test goes on after
        // inDialog. That is why the set is checked for being non-empty below: an empty one would
        // pass the count of 0 without proving anything.
        ASSERT_NE(job, nullptr);
        const auto record = [&] {
            const std::lock_guard guard(lock);
            reporters.insert(std::this_thread::get_id());
        };
        // Direct connections are essential here. They run the slot on the thread that emits the
        // signal; a default connection would queue it to the thread the job lives in, and the GUI
        // thread would be recorded whoever did the work.
        QObject::connect(job, &ExportJob::writing, job, record, Qt::DirectConnection);
        QObject::connect(job, &ExportJob::finished, job, record, Qt::DirectConnection);
        fill(dialog, 1000, 800, pictures() + "/threads.png");
        EXPECT_FALSE(onlyBox(exportNow(dialog)).has_value());
    });
    const std::lock_guard guard(lock);
    ASSERT_FALSE(reporters.empty());
    EXPECT_EQ(reporters.count(std::this_thread::get_id()), 0U);
}

// The largest PNG of nine different colours: far from done when its progress shows.
TEST_F(ExportTest, CancelInTheProgressDialogOrEscapeLeavesNoFile) {
    // The colours run from (20, 230, 7) at i = 0 to (220, 70, 31) at i = 8, none of them black. A
    // black swatch would matter: an image with black is refused above 268435456 pixels, and this
    // one has 65535 * 65535 = 4294836225.
    for (int i = 0; i < 9; ++i) {
        swatches()[static_cast<std::size_t>(i)]->setColor(
            rgb(20 + 25 * i, 230 - 20 * i, 7 + 3 * i));
    }
    const QString target = pictures() + "/huge.png";
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 65535, 65535, target);
        // Return in the name field starts the export. The key is sent directly and not through
        // exportNow because the test has to act while the export is still running.
        QTest::keyClick(dialog.FileNameEdit, Qt::Key_Return);
        QProgressDialog* progress = shownProgress(dialog, 60'000);
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->windowTitle(), "Export Image");
        QPushButton* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
        // Cancel only asks the export to end, which takes a while, so the folder may be looked at
        // only once the dialog is idle again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle(dialog); }, 60'000));
        EXPECT_TRUE(dialog.isVisible()) << "a cancelled export leaves the dialog open";
        expectNothingIn(pictures());

        QTest::keyClick(dialog.FileNameEdit, Qt::Key_Return);
        // Waits until the second export is really running. An Escape sent earlier would close an
        // idle dialog and test nothing about cancelling.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !idle(dialog); }, 60'000));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 60'000))
            << "Escape cancels the export and closes the dialog";
    });
    expectNothingIn(pictures());
}

// Into a FIFO whose reader has stopped reading, the write waits; Cancel still ends it. Waited
// for at length only so that a cancel that does not end it fails the test instead of hanging
// it: the FIFO is then drained to let the export end.
TEST_F(ExportTest, CancelEndsAWriteIntoAFifoThatIsNoLongerRead) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath("pipe.bmp");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opened without blocking, since an ordinary open for reading would wait here for a writer
    // that only starts further down. The open end also gives the export a reader, without which it
    // would be refused.
    const int reader = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    ExportJob job;
    std::optional<ExportJob::Outcome> outcome;  // set on the GUI thread: the signal is queued
    QObject::connect(&job, &ExportJob::finished, &job,
                     [&outcome](ExportJob::Outcome ended, const QString&) { outcome = ended; });
    const SeedColors seeds{rgb(200, 10, 10),  rgb(10, 200, 10),   rgb(10, 10, 200),
                           rgb(200, 200, 10), rgb(120, 120, 120), rgb(10, 200, 200),
                           rgb(200, 10, 200), rgb(90, 60, 30),    rgb(250, 250, 250)};
    // A 2000x2000 BMP takes 54 + 2000 * 2000 * 3 = 12000054 bytes, far more than a pipe normally
    // holds, so the write has to stop and wait when nobody reads.
    job.start({fifo, 2000, 2000, seeds, false, Format::Bmp});
    // Full but for part of a page, which the writes do not fill exactly.
    const auto full = [&] {
        int queued = 0;
        // FIONREAD gives the bytes waiting in the pipe. With a capacity of 65536, for example, the
        // FIFO counts as full above 61440.
        return ioctl(reader, FIONREAD, &queued) == 0 && queued > capacity - 4096;
    };
    EXPECT_TRUE(QTest::qWaitFor(full, 30'000)) << "the export filled the FIFO";
    job.cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 30'000))
        << "Cancel ended the waiting write";
    std::vector<char> buffer(1 << 16);
    // Not entered when the cancel worked. Otherwise each round takes what is queued, a failed read
    // of an empty pipe being harmless, and qWait runs the event loop so that the queued finished
    // signal can set `outcome`.
    while (!outcome) {
        [[maybe_unused]] const ssize_t got = read(reader, buffer.data(), buffer.size());
        QTest::qWait(1);
    }
    // Closed only now that the job has ended. Closing earlier would end the write with a broken
    // pipe, and the test would no longer be about the cancel.
    close(reader);
    EXPECT_EQ(outcome, ExportJob::Cancelled);
}

// The folder turns read-only once the rows are being written, so that neither the rename nor
// the removal of the hidden file can happen: the failure names the file that is left. The
// folder changes on the export's own thread, before it writes on, and the export runs as a
// user whom the folder's permissions bind.
TEST_F(ExportTest, AHiddenFileThatCannotBeRemovedIsNamedInTheFailure) {
    // Root is not bound by permission bits, so the read-only folder would not stop an export run
    // as root. The test needs another user to run it as, and is skipped when there is none.
    if (!tesvel::test::UnprivilegedScope::user()) {
        GTEST_SKIP() << "running as root and there is no unprivileged user";
    }
    const QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    // A QTemporaryDir can be entered by its owner only. The mode 0711 lets the other user pass
    // through it to the folder inside, without being able to list it.
    ASSERT_EQ(chmod(QFile::encodeName(top.path()).constData(), 0711), 0);
    const QString folder = top.filePath("turns-read-only");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QByteArray folderName = QFile::encodeName(folder);
    // The folder has to belong to the user the export runs as, so that it can create its hidden
    // file there and the slot below can change the mode.
    ASSERT_EQ(chown(folderName.constData(), *tesvel::test::UnprivilegedScope::user(),
                    *tesvel::test::UnprivilegedScope::group()),
              0);
    ExportJob job;
    std::optional<QString> failure;  // set on the GUI thread: the signal is queued
    QObject::connect(&job, &ExportJob::finished, &job,
                     [&failure](ExportJob::Outcome, const QString& text) { failure = text; });
    // Connected directly, so the chmod is over before the export's thread continues. Queued to the
    // GUI thread, it could come after the file had already been renamed. Mode 0555 forbids adding,
    // renaming and removing entries, while the file already open can still be written.
    QObject::connect(
        &job, &ExportJob::writing, &job,
        [&folderName](int) { chmod(folderName.constData(), 0555); }, Qt::DirectConnection);
    {
        const tesvel::test::UnprivilegedScope nobody;
        ASSERT_TRUE(nobody.ok());
        const SeedColors seeds{rgb(200, 10, 10),  rgb(10, 200, 10),   rgb(10, 10, 200),
                               rgb(200, 200, 10), rgb(120, 120, 120), rgb(10, 200, 200),
                               rgb(200, 10, 200), rgb(90, 60, 30),    rgb(250, 250, 250)};
        job.start({folder + "/x.png", 600, 400, seeds, false, Format::Png});
        EXPECT_TRUE(QTest::qWaitFor([&] { return failure.has_value(); }, 30'000));
    }
    // Hidden entries are asked for explicitly, as the file left behind has a name that starts with
    // a dot. Mode 0555 still allows the listing.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Writable again, so that the temporary folder can be deleted with its contents at the end of
    // the test.
    ASSERT_EQ(chmod(folderName.constData(), 0700), 0);
    // Fatal, because front() below needs an entry. The hidden name is taken from the folder, as
    // the test cannot know it beforehand.
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(failure.value_or(QString()).toStdString(),
              ("Cannot write " + folder + "/x.png: Permission denied; the hidden file '" + folder +
               "/" + left.front() + "' is left behind: Permission denied.")
                  .toStdString());
}

// The window ignores SIGPIPE as its main sets it up: a FIFO whose reader reads a little and
// leaves fails the export with the reason, and the window and its history live on.
TEST_F(ExportTest, AFifoWhoseReaderLeavesFailsTheExportAndTheWindowLivesOn) {
    // A write to a pipe without a reader raises SIGPIPE, which by default ends the process. With
    // the signal ignored the write fails with EPIPE instead, the "Broken pipe" expected in the
    // message.
    tesvel::fileio::removeTemporariesOnExit({});
    const QString fifo = pictures() + "/pipe.bmp";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // A jthread asks its function to stop and joins it when destroyed, so a fatal assertion
    // further down does not leave this loop running or the descriptor open.
    std::jthread leaving([reader](std::stop_token stop) {
        char some[100];
        // Before the export opens the FIFO a read gives 0, and while the FIFO is open but empty it
        // gives -1; both are tried again. The first read that brings data, at most 100 bytes, ends
        // the loop and the reader leaves.
        while (!stop.stop_requested() && read(reader, some, sizeof some) <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        close(reader);
    });
    // Makes one entry in the window's history before the export, so that there is something to
    // undo once the export has failed.
    const SeedColors before = swatchColors();
    click(form().SpeedButton4);
    ASSERT_NE(swatchColors(), before);
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 2000, 2000, fifo);
        const std::optional<Box> box = onlyBox(exportNow(dialog));
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->text.toStdString(),
                  ("Cannot write " + fifo + ": Broken pipe.").toStdString());
        EXPECT_TRUE(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    leaving.join();
    // QDir::System is needed to see the FIFO at all, since Qt counts it among the system files and
    // not the regular ones.
    EXPECT_EQ(QDir(pictures())
                  .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"pipe.bmp"})
        << "the FIFO stays, and nothing else is left";
    // The keyboard shortcut goes to the active window, so the main window has to be active again
    // after the dialog has closed.
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    QTest::keyClick(form().windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(swatchColors(), before) << "Undo still takes back Random 9";
}

// One export that must fail. `prepare` gets the full target path and sets up the obstacle before
// the dialog opens; `reason` is the end of the expected message, without its full stop.
struct FailureCase {
    const char* name;
    std::function<void(const QString& target)> prepare;
    const char* reason;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class ExportFailureTest : public ExportTest, public testing::WithParamInterface<FailureCase> {};

// Answers a box only after the progress of a quick export would have shown (its delay is 400
// ms), so that a progress dialog showing after the export ended is seen.
ExportFixture::Answer afterTheProgressDelay() {
    return [](QMessageBox& box) {
        // qWait keeps the event loop running, so a progress timer left pending would fire during
        // this second and its dialog would be visible to the loop below.
        QTest::qWait(1000);
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(window->isVisible() && qobject_cast<const QProgressDialog*>(window))
                << "a progress dialog reading "
                << window->findChild<QLabel*>()->text().toStdString()
                << " shows after the export ended";
        }
        // The box has to be closed here, or the dialog waiting for its answer would never go on.
        box.accept();
    };
}

// The export fails at once, before its progress shows, and none shows behind the message.
TEST_P(ExportFailureTest, NamesTheFileAndTheReasonAndKeepsWhatWasThere) {
    const QString target = pictures() + "/" + GetParam().name;
    GetParam().prepare(target);
    // Listed after `prepare`, so that an obstacle such as the file standing where a folder is
    // expected belongs to the state that must be kept.
    const QStringList before = QDir(pictures()).entryList(QDir::AllEntries | QDir::Hidden);
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 300, 200, target);
        const std::optional<Box> box = onlyBox(exportNow(dialog, afterTheProgressDelay()));
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->title, "Export Image");
        EXPECT_EQ(box->text, "Cannot write " + target + ": " + GetParam().reason + ".");
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays, with what was typed";
        EXPECT_EQ(dialog.FileNameEdit->text(), target);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(QDir(pictures()).entryList(QDir::AllEntries | QDir::Hidden), before);
}

// The first target lies in a folder that does not exist. For the second, a regular file is written
// at the path of the target's folder, so the path runs through something that is no directory. The
// third is a FIFO that nobody has opened for reading.
INSTANTIATE_TEST_SUITE_P(
    Reasons, ExportFailureTest,
    testing::Values(FailureCase{"missing/x.png", [](const QString&) {},
                                "No such file or directory"},
                    FailureCase{"file/x.png",
                                [](const QString& target) {
                                    ASSERT_TRUE(writeAll(QFileInfo(target).path(), "a file"));
                                },
                                "Not a directory"},
                    FailureCase{"pipe.png",
                                [](const QString& target) {
                                    ASSERT_EQ(mkfifo(QFile::encodeName(target).constData(), 0600),
                                              0);
                                },
                                "nothing reads this FIFO: start its reader first"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::to_string(info.index); });

TEST_F(ExportTest, AFullDiskKeepsThePreviousFileExactly) {
    // Mounted on the pictures folder itself, so the target path used below lies on the small disk.
    tesvel::test::TinyDisk disk(pictures().toStdString(), 64);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    const QString target = pictures() + "/old.bmp";
    // The old file has to fit on the disk and the new one must not: 20000 bytes here against 54 +
    // 400 * 300 * 3 = 360054 for the 400x300 BMP.
    const QByteArray old(20'000, 'o');
    ASSERT_TRUE(writeAll(target, old));
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 400, 300, target);
        const std::vector<Box> boxes = exportNow(dialog, press(QMessageBox::Yes));
        // Two boxes are expected in this order, the question about replacing and then the failure.
        // Fatal, because both are indexed below.
        ASSERT_EQ(boxes.size(), 2U);
        EXPECT_EQ(boxes[0].text, target + " already exists.\nDo you want to replace it?");
        EXPECT_EQ(boxes[1].text, "Cannot write " + target + ": No space left on device.");
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // The user agreed to the replacement, yet the old bytes must survive, so they may not be given
    // up before the new image is complete. The listing then shows that no hidden partial file
    // remains either.
    EXPECT_EQ(readAll(target), old);
    EXPECT_EQ(QDir(pictures()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.bmp"});
}

// Tries one bad request after another in the same open dialog, so each refusal must also leave it
// usable for the next. The black image is just past its limit: 16384 * 16385 = 268451840 pixels,
// one row of 16384 more than the 268435456 allowed. The text for the BMP comes from sizeProblem,
// so the dialog must give the engine's own reason.
TEST_F(ExportTest, BadSizesAndNamesAreRefusedAndNothingIsWritten) {
    struct Case {
        int width;
        int height;
        QString name;
        QString text;
    };
    // The window's first swatches hold black, so an image past the raster's limit cannot stream.
    const Case cases[] = {
        {65535, 65535, "big.bmp",
         QString::fromStdString(*tesvel::formats::sizeProblem({65535, 65535, Format::Bmp}))},
        {16384, 16385, "black.png",
         "Cannot export " + pictures() +
             "/black.png: black appears in this image, so it must be held whole, and that is "
             "possible only up to 268435456 pixels (1 GiB), such as 16384x16384 or 65535x4096."},
        {100, 100, "picture.jpg", "The file name must end in .png or .bmp."},
        {100, 100, "", "The file name must end in .png or .bmp."},
    };
    inDialog([&](ExportDialog& dialog) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            fill(dialog, c.width, c.height, c.name.isEmpty() ? "" : pictures() + "/" + c.name);
            // Leaves the field truly empty, whatever the dialog suggested or the case before
            // typed.
            if (c.name.isEmpty()) {
                dialog.FileNameEdit->clear();
            }
            const std::optional<Box> box = onlyBox(exportNow(dialog));
            ASSERT_TRUE(box.has_value());
            EXPECT_EQ(box->text, c.text);
            EXPECT_TRUE(dialog.isVisible());
        }
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    expectNothingIn(pictures());
}

// Exports once, reads the stored settings file itself, opens the dialog again in the same run and
// finally in a new application. A size that was typed and then abandoned with Escape must not
// replace the exported one.
TEST_F(ExportTest, TheSizesOfTheLastExportAreKeptAcrossOpeningsAndRuns) {
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 640, 480, pictures() + "/kept.png");
        EXPECT_FALSE(onlyBox(exportNow(dialog)).has_value());
    });
    // On disk for the next run, not only in this process.
    QFile stored(QSettings(ExportDialog::SettingsOrganisation, ExportDialog::SettingsApplication)
                     .fileName());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << stored.fileName().toStdString();
    const QByteArray text = stored.readAll();
    EXPECT_TRUE(text.contains("width=640") && text.contains("height=480")) << text.toStdString();
    inDialog([&](ExportDialog& dialog) {
        EXPECT_EQ(dialog.WidthBox->value(), 640);
        EXPECT_EQ(dialog.HeightBox->value(), 480);
        EXPECT_EQ(dialog.FileNameEdit->text(), pictures() + "/tesvel-640x480.png");
        // Typed but never exported: the last opening below must still show 640.
        type(dialog.WidthBox, "1000");
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });

    // Stands for the next run of the program. The old application is let go before the new one is
    // made; assigning the new one straight away would have both alive for a moment. The forms are
    // then created afresh, so nothing they remembered can pass for a stored setting.
    application_.reset();
    application_ = makeApplication();
    application_->CreateForm(Form1);
    application_->CreateForm(Form2);
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    inDialog([&](ExportDialog& dialog) {
        EXPECT_EQ(dialog.WidthBox->value(), 640) << "a size not exported is not kept";
        EXPECT_EQ(dialog.HeightBox->value(), 480);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
}

TEST_F(ExportTest, SeamlessTileIsOfferedOnlyForRepeatingColoursAndWritesTheTile) {
    inDialog([&](ExportDialog& dialog) {
        EXPECT_FALSE(dialog.TileBox->isEnabled()) << "the first swatches do not repeat";
        // The middle of the sentence comes from repeatProblem, so the dialog has to give the
        // engine's reason for the colours that are actually there.
        const QString why =
            "Only colours that repeat across the edges make a tile, as Random WP gives them; "
            "here " +
            QString::fromStdString(*tesvel::repeatProblem(swatchColors())) + ".";
        EXPECT_EQ(dialog.TileNote->text(), why);
        EXPECT_TRUE(dialog.TileNote->isVisible());
        // The tooltip is rich text, so it is turned back into plain text before it is compared
        // with the note.
        EXPECT_EQ(QTextDocumentFragment::fromHtml(dialog.TileBox->toolTip()).toPlainText(), why);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });

    // The fixed seed makes the random colours the same in every run. The second click paints them,
    // which is needed because an export takes the colours of the picture on screen, not those of
    // the swatches.
    randomGenerator().seed(3);
    click(form().SpeedButton5);
    click(form().SpeedButton1);
    const SeedColors tile = swatchColors();
    ASSERT_TRUE(tesvel::seedsRepeat(tile));
    const QString target = pictures() + "/tile.png";
    inDialog([&](ExportDialog& dialog) {
        EXPECT_TRUE(dialog.TileBox->isEnabled());
        EXPECT_EQ(dialog.TileBox->toolTip(),
                  "A tile that repeats without a seam when laid side by side.");
        EXPECT_FALSE(dialog.TileNote->isVisible());
        fill(dialog, 256, 128, target);
        QTest::keyClick(dialog.TileBox, Qt::Key_Space);
        ASSERT_TRUE(dialog.TileBox->isChecked());
        EXPECT_FALSE(onlyBox(exportNow(dialog)).has_value());
    });
    const QByteArray bytes = readAll(target);
    EXPECT_EQ(bytes, engineBytes<tesvel::TileSource>(256, 128, tile, Format::Png));
    EXPECT_EQ(bytes, rendererBytes(256, 128, tile, Format::Png, {"--tileable"}));
    EXPECT_EQ(tesvel::formats::readRecipeFile(QFile::encodeName(target).toStdString()).recipe,
              (tesvel::Recipe{256, 128, true, tile}));
    // Shows that ticking the box made a difference. If a tile and a plain image of these colours
    // were equal, the checks above would pass with the box ignored.
    EXPECT_NE(bytes, engineBytes<tesvel::ImageSource>(256, 128, tile, Format::Png));
}

// Refused as the command line refuses it, before the export starts and fails; the largest side
// itself is a tile.
TEST_F(ExportTest, ATileWiderOrTallerThanTheLargestIsRefusedBeforeItStarts) {
    randomGenerator().seed(3);
    click(form().SpeedButton5);
    click(form().SpeedButton1);
    ASSERT_TRUE(tesvel::seedsRepeat(swatchColors()));
    // Counts finished signals, on whichever thread emits them, hence atomic and connected
    // directly. A job that was started and then failed would raise it too, so 0 after a refusal
    // shows that no job has ended.
    std::atomic<int> started{0};
    const QString largest = pictures() + "/largest.png";
    inDialog([&](ExportDialog& dialog) {
        QObject::connect(
            dialog.findChild<ExportJob*>(), &ExportJob::finished, &dialog, [&] { ++started; },
            Qt::DirectConnection);
        QTest::keyClick(dialog.TileBox, Qt::Key_Space);
        ASSERT_TRUE(dialog.TileBox->isChecked());
        // The other side is only 2, so the refusal can come from the long side alone and not from
        // the number of pixels. Both orientations are tried.
        for (const auto& [width, height] : {std::pair{65535, 2}, std::pair{2, 65535}}) {
            SCOPED_TRACE(testing::Message() << width << "x" << height);
            fill(dialog, width, height, pictures() + "/tile.png");
            const std::optional<Box> box = onlyBox(exportNow(dialog));
            ASSERT_TRUE(box.has_value());
            EXPECT_EQ(box->text.toStdString(), "A seamless tile is at most 65534x65534.");
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(started, 0);
        }
        fill(dialog, 65534, 2, largest);
        const std::optional<Box> box = onlyBox(exportNow(dialog));
        EXPECT_FALSE(box.has_value()) << box.value_or(Box{}).text.toStdString();
        // A successful export has closed the dialog already. Only when it is still open does it
        // get an Escape, so that the failed test can go on.
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the largest tile was not written";
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }
    });
    // The two refused names are absent, and only the 65534x2 tile, one pixel narrower than the
    // refused width, has been written.
    EXPECT_EQ(QDir(pictures()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"largest.png"});
}

TEST_F(ExportTest, BrowseFillsInTheChosenName) {
    const QString chosen = pictures() + "/chosen.bmp";
    inDialog([&](ExportDialog& dialog) {
        // The second lambda opens the chooser with a click and the first one deals with it once it
        // is there; the result tells whether a chooser appeared at all.
        const bool chooser = whenModal<QFileDialog>(
            [&](QFileDialog& files) {
                EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
                EXPECT_EQ(files.nameFilters(),
                          (QStringList{"PNG image (*.png)", "BMP image (*.bmp)"}));
                // Into the chooser's name field, as typing puts it: selectFile() leaves that
                // field alone whenever it has the focus.
                auto* name = files.findChild<QLineEdit*>("fileNameEdit");
                // An EXPECT with a condition instead of an ASSERT, which would return before
                // accept() and leave the modal chooser open.
                EXPECT_NE(name, nullptr);
                if (name != nullptr) {
                    name->setText(chosen);
                }
                // QFileDialog makes accept() protected while it is public in QDialog. Called
                // through the base class, the virtual call still reaches the file dialog's own
                // version.
                static_cast<QDialog&>(files).accept();
            },
            [&] { QTest::mouseClick(dialog.BrowseButton, Qt::LeftButton); });
        EXPECT_TRUE(chooser);
        EXPECT_EQ(dialog.FileNameEdit->text(), chosen);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
}

TEST_F(ExportTest, TheContextMenuOpensItToo) {
    const bool opened = whenModal<ExportDialog>(
        [](ExportDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
        [this] {
            // Sent to the window and not to a widget, as a real key press would arrive. The menu
            // that opens is then found as the active popup.
            QTest::keyClick(form().windowHandle(), Qt::Key_Menu);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            // A menu entry is no widget of its own, so the click goes to the menu, at the centre
            // of the rectangle the action occupies.
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(form().ExportImageAction).center());
        });
    EXPECT_TRUE(opened);
}

// After Random WP and before Create Tesvel the swatches repeat but the picture on screen, made
// of the first swatches, does not: the dialog says which is which, in a wrapped line that Tab
// reaches and a screen reader reads with the box (the tooltip is WideScreenTest's).
TEST_F(ExportTest, BeforeCreateTesvelTheDialogSaysThePictureIsOfOtherColours) {
    // The order makes the case: the first click paints the picture with colours that do not
    // repeat, and Random WP then changes the swatches alone. Painting again after it would make
    // the two agree and the note would not appear.
    click(form().SpeedButton1);
    ASSERT_FALSE(tesvel::seedsRepeat(swatchColors()));
    randomGenerator().seed(3);
    click(form().SpeedButton5);
    ASSERT_TRUE(tesvel::seedsRepeat(swatchColors()));
    inDialog([&](ExportDialog& dialog) {
        EXPECT_FALSE(dialog.TileBox->isEnabled());
        const QString note = dialog.TileNote->text();
        EXPECT_EQ(note,
                  "The picture on screen was made from other colours than the swatches. Press "
                  "Create Tesvel to paint the swatches, then export them as a tile.");
        EXPECT_TRUE(dialog.TileNote->isVisible());
        EXPECT_EQ(dialog.TileBox->accessibleDescription(), note);
        EXPECT_LE(dialog.TileNote->geometry().right(), dialog.Fields->width());
        EXPECT_GT(dialog.TileNote->height(), 2 * dialog.TileNote->fontMetrics().height())
            << "wrapped onto several lines";

        bool reached = false;
        // Follows the focus from widget to widget. The limit of 12 ends the loop if the note is
        // not in the tab order, as Tab would otherwise go round for ever.
        for (int i = 0; i < 12 && !reached; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached = QApplication::focusWidget() == dialog.TileNote;
        }
        EXPECT_TRUE(reached) << "Tab reaches the line";

        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
}

// A tile's colours and size, with the note the dialog must show for them. The note also says
// whether the edges meet, so the two cannot contradict each other in the table.
struct EdgeCase {
    const char* name;
    bool blackCorners;  // else Random WP's colours
    int width;
    int height;
    const char* note;  // empty where the edges meet
};

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class TileEdgeTest : public ExportTest, public testing::WithParamInterface<EdgeCase> {};

// As tesvel-render -t says it: a note while the box is ticked, and the tile is still made.
TEST_P(TileEdgeTest, ATileWhoseEdgesWillNotMeetSaysSo) {
    const EdgeCase& c = GetParam();
    if (c.blackCorners) {
        // Of the nine swatches the four not set again below stay black. The upper and lower
        // middles are equal, and so are the left and right ones, so the colours repeat and the
        // tile box is offered although black lies on the edges.
        paintAllSwatches(rgb(0, 0, 0));
        form().UCPanel->setColor(rgb(200, 10, 10));
        form().DCPanel->setColor(rgb(200, 10, 10));
        form().CLPanel->setColor(rgb(10, 200, 10));
        form().CRPanel->setColor(rgb(10, 200, 10));
        form().CCPanel->setColor(rgb(10, 10, 200));
    } else {
        randomGenerator().seed(3);
        click(form().SpeedButton5);
    }
    click(form().SpeedButton1);
    // Checks the table against the engine first: an empty note has to go with edges that meet. If
    // this fails, the case is wrong for the engine and the dialog is not to blame.
    ASSERT_EQ(tesvel::tileEdgesMeet(swatchColors(), c.width, c.height), *c.note == '\0');
    const QString target = pictures() + "/edges.png";
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, c.width, c.height, target);
        EXPECT_FALSE(dialog.TileNote->isVisible()) << "nothing said before the box is ticked";
        // The size is filled in before the box is ticked, as the note depends on both: the same
        // colours meet at 32x32 but not at 1x32.
        QTest::keyClick(dialog.TileBox, Qt::Key_Space);
        ASSERT_TRUE(dialog.TileBox->isChecked());
        EXPECT_EQ(dialog.TileNote->isVisible(), *c.note != '\0');
        EXPECT_EQ(dialog.TileNote->text(), c.note);
        EXPECT_EQ(dialog.TileBox->accessibleDescription(), c.note);
        // No message box at all: the note informs and does not hold the export up.
        EXPECT_TRUE(exportNow(dialog).empty());
    });
    EXPECT_EQ(readAll(target),
              engineBytes<tesvel::TileSource>(c.width, c.height, swatchColors(), Format::Png));
}

// The narrow and the flat case give the same note, since a side of 1 is enough in either
// direction. These names contain only letters, so they can serve as test names directly.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TileEdgeTest,
    testing::Values(
        EdgeCase{"narrow", false, 1, 32,
                 "The tile's edges will not meet: a side of 1 has nothing to repeat."},
        EdgeCase{"flat", false, 32, 1,
                 "The tile's edges will not meet: a side of 1 has nothing to repeat."},
        EdgeCase{"black", true, 32, 32,
                 "The tile's edges will not meet: black on them is painted in another order."},
        EdgeCase{"meeting", false, 32, 32, ""}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// A FIFO read only once the progress has shown, so that the export is long however fast the
// machine is. When it ends, the keyboard is the main window's again.
TEST_F(ExportTest, AfterALongExportTheMainWindowIsActiveAgain) {
    const QString fifo = pictures() + "/slow.bmp";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::atomic<bool> drain{false};
    std::atomic<qint64> received{0};
    std::thread drainer([&] {
        pollfd ready{reader, POLLIN, 0};
        // Leaves the FIFO unread until the test says so. The image is larger than a pipe's usual
        // 65536 bytes, so the export is held up in the meantime.
        while (!drain) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        char buffer[65536];
        // Gives up after half a minute without data, so that a writer gone wrong fails the test.
        while (poll(&ready, 1, 30'000) > 0) {
            const ssize_t got = read(reader, buffer, sizeof buffer);
            // A read of 0 means that the export has closed its end and everything has arrived.
            // EAGAIN only means that there is nothing to read at the moment, so the loop goes back
            // to poll.
            if (got == 0 || (got < 0 && errno != EAGAIN)) {
                break;
            }
            received += std::max<ssize_t>(got, 0);
        }
        close(reader);
    });
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 400, 400, fifo);
        QTest::keyClick(dialog.FileNameEdit, Qt::Key_Return);
        // Remembered and checked only after `drain` is set. Stopping here on a failure would leave
        // the FIFO unread and the export waiting.
        const bool shown = shownProgress(dialog, 10'000) != nullptr;
        drain = true;
        EXPECT_TRUE(shown) << "the progress did not show";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 60'000));
    });
    // Set once more in case the lambda did not get that far; without it the thread would wait for
    // the flag and join() would not return.
    drain = true;
    drainer.join();
    // The header of 54 bytes and 400 rows of 1200 make 480054. A row of 1200 bytes is already a
    // multiple of four, so there is no padding to add.
    EXPECT_EQ(received, 54 + 400 * 400 * 3) << "the whole BMP";
    // The window system hands the activation over some time after the dialog has closed, so it is
    // waited for and not read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form(); }, 2'000));
}

// The two ways to end a running export. They differ in which window stays, and so in which one
// must be active afterwards.
struct EndingCase {
    const char* name;
    bool closeTheDialog;  // else Cancel in the progress
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class CancelledFocusTest : public ExportTest, public testing::WithParamInterface<EndingCase> {};

// A long export into a FIFO that is never read, ended once its progress has shown: by Cancel,
// after which the keyboard is the dialog's again, or by closing the dialog, after which it is
// the main window's.
TEST_P(CancelledFocusTest, AfterALongExportIsCancelledTheWindowThatStaysIsActive) {
    const QString fifo = pictures() + "/unread.bmp";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Held open and never read from, so the export fills the pipe and then stays in its write
    // until it is cancelled.
    const int reader = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 400, 400, fifo);
        QTest::keyClick(dialog.FileNameEdit, Qt::Key_Return);
        QProgressDialog* progress = shownProgress(dialog, 10'000);
        ASSERT_NE(progress, nullptr) << "the progress did not show";
        if (GetParam().closeTheDialog) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 60'000));
            // Leaves the lambda only. The main window is checked after inDialog, when the dialog
            // is gone.
            return;
        }
        QPushButton* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
        // The dialog's activation is checked only once the cancelled export has ended and the
        // dialog can be used again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle(dialog); }, 60'000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 2'000))
            << "the dialog that stays is active";
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // Closed after the export has ended, for otherwise the broken pipe and not the cancel could be
    // what ended it.
    close(reader);
    if (GetParam().closeTheDialog) {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return QApplication::activeWindow() == &form(); }, 2'000));
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, CancelledFocusTest,
                         testing::Values(EndingCase{"Cancel", false}, EndingCase{"Close", true}),
                         [](const testing::TestParamInfo<EndingCase>& info) {
                             return info.param.name;
                         });

// The window closed during an export destroys its job while it writes: the destructor's stop
// ends the export, and the hidden file that was being written goes.
TEST_F(ExportTest, AJobDestroyedWhileItWritesStopsAndRemovesItsHiddenFile) {
    const SeedColors seeds{rgb(20, 230, 7),   rgb(45, 210, 10),  rgb(70, 190, 13),
                           rgb(95, 170, 16),  rgb(120, 150, 19), rgb(145, 130, 22),
                           rgb(170, 110, 25), rgb(195, 90, 28),  rgb(220, 70, 31)};
    const QString target = pictures() + "/closing.png";
    auto job = std::make_unique<ExportJob>();
    std::atomic<bool> firstRows{true};
    std::atomic<bool> writing{false};
    std::atomic<bool> destroying{false};
    // Needs no lock: the worker fills it before it sets `writing`, and the test reads it only
    // after it has seen that flag.
    QStringList during;  // the worker's until `writing` is set
    QObject::connect(
        job.get(), &ExportJob::writing, job.get(),
        [&](int) {
            // The exchange returns true the first time only, so the listing and the wait happen at
            // the first rows and later signals pass straight through.
            if (!firstRows.exchange(false)) {
                return;
            }
            during = QDir(pictures()).entryList(QDir::Files | QDir::Hidden);
            writing = true;
            // Holds the export here until the job is being destroyed, so that it is mid-way.
            while (!destroying) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        Qt::DirectConnection);
    job->start({target, 3000, 3000, seeds, false, Format::Png});
    ASSERT_TRUE(QTest::qWaitFor([&] { return writing.load(); }, 60'000));
    // Must come before the reset. The worker is waiting for this flag inside the slot, so a
    // destructor that waits for the worker would otherwise never return.
    destroying = true;
    job.reset();
    // At this point there is one file, the hidden one, and the target's own name has not appeared
    // yet. Fatal, since front() follows.
    ASSERT_EQ(during.size(), 1);
    EXPECT_TRUE(during.front().startsWith(".closing.png.")) << during.front().toStdString();
    expectNothingIn(pictures());
}

}  // namespace
