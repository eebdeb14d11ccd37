/*
 * Follows the picture from the Save button to temp.bmp, both when the save works and when the
 * disk, the folder or the permissions stand in the way. Each test generates a picture first,
 * except the one about having none, and then calls save(), where a returned box is a reported
 * failure and nullopt means no box appeared. encodedView() gives the bytes a good save must write.
 * Where something already stood at the path, the failure tests check that it survives.
 */
#include "tests/ui/FormFixture.h"

#include "formats/Bmp.h"
#include "tests/support/BmpReader.h"
#include "tests/support/TinyDisk.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using tesvel::test::TinyDisk;
using tesvel::test::UnprivilegedScope;

class SaveTest : public FormFixture {
protected:
    // Asked for on each call and not stored, so that it follows setHome() in the middle of a test.
    QString target() const { return tempBmpPath(); }

    // Call it only after a generation, since the bitmap is dereferenced unchecked. The result is a
    // copy of the bytes and outlives the local vector.
    QByteArray encodedView() {
        const std::vector<std::uint8_t> bytes =
            tesvel::formats::encodeBmp(*form().Image1->Picture().Bitmap()->Raster());
        return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
    }

    std::optional<Box> save() {
        return catchBox([this] { click(form().SpeedButton2); });
    }

    // A failed save shows the box and changes nothing else; a save after the cause is mended
    // writes the file.
    void expectFailure(const QString& expectedText, const std::function<void()>& mend) {
        const QByteArray before = encodedView();
        const std::optional<Box> box = save();
        // A failed ASSERT leaves only this helper: mend() and the second save are skipped, but the
        // calling test goes on.
        ASSERT_TRUE(box.has_value()) << "no message box";
        EXPECT_EQ(box->title, "ui_tests");
        EXPECT_EQ(box->text, expectedText);
        EXPECT_EQ(encodedView(), before) << "the raster is unchanged";
        // Holds only for callers that leave this swatch at its default white.
        EXPECT_EQ(form().ULPanel->Color(), tesvel::White);

        mend();
        EXPECT_FALSE(save().has_value());
        EXPECT_EQ(readAll(target()), before);
    }

    QString cannotCreate() const {
        return "Cannot create file " + QDir::toNativeSeparators(target()) + ".";
    }
};

TEST_F(SaveTest, BeforeAnyGenerationCreatesNothingAndShowsNothing) {
    EXPECT_FALSE(save().has_value());
    EXPECT_FALSE(QFile::exists(target()));

    ASSERT_TRUE(writeAll(target(), "an older picture"));
    EXPECT_FALSE(save().has_value());
    EXPECT_EQ(readAll(target()), "an older picture");
}

TEST_F(SaveTest, WritesTheRasterAsABmpAndOverwritesWithoutAsking) {
    ASSERT_TRUE(writeAll(target(), "an older picture"));
    click(form().SpeedButton1);
    EXPECT_FALSE(save().has_value());
    const QByteArray first = readAll(target());
    // 54 bytes of headers and 200 * 100 pixels of 3 bytes, 60,000. A row of 600 bytes divides by 4
    // and so needs no padding.
    ASSERT_EQ(first.size(), 60'054);
    EXPECT_EQ(first, encodedView());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(first.constData());
    EXPECT_EQ(tesvel::test::decodeBmp({bytes, static_cast<std::size_t>(first.size())}),
              *form().Image1->Picture().Bitmap()->Raster());

    EXPECT_FALSE(save().has_value());
    EXPECT_EQ(readAll(target()), first) << "saving again writes the same bytes";

    form().ULPanel->setColor(tesvel::rgb(0, 0, 255));
    click(form().SpeedButton1);
    EXPECT_FALSE(save().has_value());
    // Without this check, a generation that ignored the new swatch colour would pass the
    // comparison with encodedView().
    EXPECT_NE(readAll(target()), first);
    EXPECT_EQ(readAll(target()), encodedView());
}

TEST_F(SaveTest, SavedFileEqualsTheCommandLineRenderersForTheSameColours) {
    const std::pair<TPanel*, const char*> swatches[] = {
        {form().ULPanel, "#ff0000"}, {form().UCPanel, "#808080"}, {form().URPanel, "#00ff00"},
        {form().CLPanel, "#808080"}, {form().CCPanel, "#123456"}, {form().CRPanel, "#808080"},
        {form().DLPanel, "#0000ff"}, {form().DCPanel, "#000000"}, {form().DRPanel, "#ffffff"}};
    QStringList colours;
    // Swatches and command line take their colours from the same strings, and the arguments follow
    // the reading order of the table.
    for (const auto& [swatch, colour] : swatches) {
        const QColor c(colour);
        swatch->setColor(tesvel::rgb(c.red(), c.green(), c.blue()));
        colours << colour;
    }
    click(form().SpeedButton1);
    ASSERT_FALSE(save().has_value());

    QProcess renderer;
    renderer.start(TESVEL_RENDER_BINARY, QStringList{"-o", "-"} + colours);
    ASSERT_TRUE(renderer.waitForFinished(30'000));
    EXPECT_EQ(renderer.exitCode(), 0);
    EXPECT_EQ(renderer.readAllStandardOutput(), readAll(target()));
}

TEST_F(SaveTest, MissingFolderIsReportedAndALaterSaveSucceeds) {
    click(form().SpeedButton1);
    const QString missing = homePath() + "/not-there";
    setHome(missing);
    expectFailure(cannotCreate(), [&] { ASSERT_TRUE(QDir().mkpath(missing)); });
}

TEST_F(SaveTest, FolderInTheFilesPlaceIsReportedAndKept) {
    click(form().SpeedButton1);
    // The inner folder makes the one in the file's place non-empty, so its survival can be checked
    // before mending.
    ASSERT_TRUE(QDir().mkpath(target() + "/inside"));
    expectFailure(cannotCreate(), [&] {
        EXPECT_TRUE(QFileInfo::exists(target() + "/inside")) << "the folder is untouched";
        ASSERT_TRUE(QDir(target()).removeRecursively());
    });
}

TEST_F(SaveTest, ReadOnlyFileIsRefusedAndKept) {
    const auto user = UnprivilegedScope::user();
    const auto group = UnprivilegedScope::group();
    if (!user || !group) {
        GTEST_SKIP()
            << "running as root and there is no unprivileged user to test permissions with";
    }
    // Root is not held back by file permissions, so the save has to run as another user. Owning
    // the folder lets that user create and rename files in it, which leaves the file's own mode as
    // the reason for a refusal. These ownership changes must come before UnprivilegedScope, while
    // the process may still make them.
    ASSERT_EQ(chown(homePath().toLocal8Bit().constData(), *user, *group), 0);
    ASSERT_TRUE(writeAll(target(), "a read-only picture"));
    ASSERT_EQ(chown(target().toLocal8Bit().constData(), *user, *group), 0);
    ASSERT_TRUE(
        QFile::setPermissions(target(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    click(form().SpeedButton1);

    UnprivilegedScope unprivileged;
    ASSERT_TRUE(unprivileged.ok());
    const std::optional<Box> box = save();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, cannotCreate());
    EXPECT_EQ(readAll(target()), "a read-only picture");

    // The unprivileged user may change the mode because the file was given to it above.
    ASSERT_TRUE(QFile::setPermissions(target(), QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_FALSE(save().has_value());
    EXPECT_EQ(readAll(target()), encodedView());
}

// A shared folder with the sticky bit, as /tmp has: anyone may write another user's writable
// file there but not rename over it, so only the final step of the save fails.
TEST_F(SaveTest, AFailedFinalRenameKeepsTheOldFileAndSaysSo) {
    if (geteuid() != 0 || !UnprivilegedScope::user()) {
        GTEST_SKIP() << "needs root and an unprivileged user to leave another user's file";
    }
    ASSERT_EQ(chmod(homePath().toLocal8Bit().constData(), 01777), 0);
    ASSERT_TRUE(writeAll(target(), "another user's picture"));
    // Set explicitly, because the umask can take write access away from a newly created file, and
    // the save would then fail for another reason than the rename.
    ASSERT_EQ(chmod(target().toLocal8Bit().constData(), 0666), 0);
    click(form().SpeedButton1);

    UnprivilegedScope unprivileged;
    ASSERT_TRUE(unprivileged.ok());
    const std::optional<Box> box = save();
    ASSERT_TRUE(box.has_value()) << "the failure is reported";
    EXPECT_EQ(box->text, cannotCreate());
    EXPECT_EQ(readAll(target()), "another user's picture");
    // Counts hidden files too, so a temporary file with a leading dot would be noticed; the one
    // file is the old picture.
    EXPECT_EQ(QDir(homePath()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "the new file is not left beside it";
}

TEST_F(SaveTest, AFifoThatNobodyReadsIsRefusedAtOnceAndKept) {
    // Opening a FIFO for writing normally blocks until someone opens it for reading, so a save
    // that did so would hang the test.
    ASSERT_EQ(mkfifo(target().toLocal8Bit().constData(), 0600), 0);
    click(form().SpeedButton1);
    const std::optional<Box> box = save();
    ASSERT_TRUE(box.has_value()) << "the save did not wait for a reader";
    EXPECT_EQ(box->text, cannotCreate());
    struct stat status {};
    ASSERT_EQ(stat(target().toLocal8Bit().constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "still a FIFO";
}

TEST_F(SaveTest, FullDiskKeepsThePreviousFileExactly) {
    // 160 KiB: room for the old file and a filler, not for the new file beside them.
    TinyDisk disk(homePath().toStdString(), 160);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    // As large as the new picture. In 4 KiB pages it takes 60 KiB and the filler 80 KiB, which
    // leaves at most 20 of the 160 KiB, while a new file beside the old one needs another 60.
    const QByteArray old(60'054, 'o');
    ASSERT_TRUE(writeAll(target(), old));
    ASSERT_TRUE(writeAll(homePath() + "/filler", QByteArray(80 * 1024, 'f')));
    click(form().SpeedButton1);

    const std::optional<Box> box = save();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "Stream write error.");
    EXPECT_EQ(readAll(target()), old);
    EXPECT_EQ(QDir(homePath()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no partial file is left behind";

    // Without the filler about 100 KiB are free, enough for the old and the new file side by side.
    ASSERT_TRUE(QFile::remove(homePath() + "/filler"));
    EXPECT_FALSE(save().has_value());
    EXPECT_EQ(readAll(target()), encodedView());
}

}  // namespace
