// The file that Export Image writes: the question before one is replaced, and names as a person
// types them.
#include "tests/ui/ExportFixture.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <climits>

namespace {

// Drives the export dialog with typed and browsed file names and checks three things: the message
// boxes that appear, the state the dialog is left in, and the files on disk. Most tests fill the
// dialog inside inDialog(), press export through exportNow(), which hands back the boxes shown,
// and then look at the folder. browse() serves the tests that go through the file chooser. Each
// table of cases has a struct, a PrintTo() and a fixture of its own. A dialog that stays open has
// to be closed by the test, mostly with Escape.
class ExportNameTest : public ExportFixture {
protected:
    // Answers the chooser that Browse… opens: types `name` into its name field and presses
    // Enter, answering with Yes the question it asks about an existing file. Whether it opened.
    // `check` looks at the chooser first.
    static bool browse(ExportDialog& dialog, const QString& name,
                       const std::function<void(QFileDialog&)>& check = {}) {
        // The result tells only that the chooser opened. A name it refuses is reported as a
        // failure from inside the handler, so callers also compare the dialog's name field.
        return whenModal<QFileDialog>(
            [&](QFileDialog& files) {
                // Calling an empty std::function throws, and the default argument is an empty one.
                if (check) {
                    check(files);
                }
                auto* field = files.findChild<QLineEdit*>("fileNameEdit");
                // ASSERT macros return without a value, so they can stand in this void lambda but
                // not directly in browse(), which returns bool.
                ASSERT_NE(field, nullptr);
                // As typing puts it: selectFile() leaves that field alone while it has focus.
                field->setText(name);
                // The boxes are not counted, so browse() serves new names, where no question
                // comes, as well as existing ones.
                boxesDuring([&] { QTest::keyClick(field, Qt::Key_Return); },
                            press(QMessageBox::Yes));
                // A chooser still open after Enter has not accepted the name. It is closed here so
                // that the test goes on to report the name.
                if (files.isVisible()) {
                    files.reject();
                    ADD_FAILURE() << "the chooser did not take " << name.toStdString();
                }
            },
            [&] { QTest::mouseClick(dialog.BrowseButton, Qt::LeftButton); });
    }
};

// `answer` is a function that makes the Answer, so it is made in the running test and not while
// the cases are being registered. `replaced` also says whether the dialog closes, as a refused
// question leaves it open.
struct AnswerCase {
    const char* name;
    std::function<ExportFixture::Answer()> answer;
    bool replaced;
};

// GoogleTest finds this by the argument's type and prints the name in place of the struct's raw
// bytes. It has to stay in the struct's namespace to be found.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class ReplaceTest : public ExportNameTest, public testing::WithParamInterface<AnswerCase> {};

// The name offered depends only on the size, so a second export at that size would take the
// first one's place: Yes replaces it, No and Escape keep it and go back to the dialog.
TEST_P(ReplaceTest, AnExistingFileIsReplacedOnlyAfterYes) {
    const QString target = pictures() + "/tesvel-300x200.png";
    // This text is no image, so any export that gets written differs from it.
    const QByteArray old("an earlier export");
    ASSERT_TRUE(writeAll(target, old));
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 300, 200, target);
        const std::vector<Box> boxes = exportNow(dialog, GetParam().answer());
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].title, "Export Image");
        EXPECT_EQ(boxes[0].text, target + " already exists.\nDo you want to replace it?");
        EXPECT_EQ(dialog.isVisible(), !GetParam().replaced);
        // Only No and Escape come here: the dialog must be ready for another name, with the old
        // one still in the focused field.
        if (dialog.isVisible()) {
            EXPECT_TRUE(idle(dialog));
            EXPECT_EQ(dialog.FileNameEdit->text(), target);
            EXPECT_EQ(dialog.focusWidget(), dialog.FileNameEdit);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }
    });
    EXPECT_EQ(readAll(target) == old, !GetParam().replaced);
    // Hidden entries are listed too, so a temporary file left beside the target would fail the
    // test, whichever answer was given.
    EXPECT_EQ(QDir(pictures()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"tesvel-300x200.png"});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReplaceTest,
    testing::Values(AnswerCase{"Yes", [] { return ExportFixture::press(QMessageBox::Yes); }, true},
                    AnswerCase{"No", [] { return ExportFixture::press(QMessageBox::No); }, false},
                    AnswerCase{"Escape", [] { return ExportFixture::escape(); }, false}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// The chooser asks about an existing file itself; the export does not ask again for that name,
// but does for another one typed afterwards.
TEST_F(ExportNameTest, BrowseAsksOnceForTheNameItChose) {
    const QString chosen = pictures() + "/chosen.png";
    const QString other = pictures() + "/other.png";
    ASSERT_TRUE(writeAll(chosen, "old"));
    ASSERT_TRUE(writeAll(other, "old"));
    inDialog([&](ExportDialog& dialog) {
        type(dialog.WidthBox, "16");
        type(dialog.HeightBox, "8");
        // The chooser's question about other.png is answered with Yes here, but no export follows
        // under that name. That consent must not carry over to chosen.png, typed next.
        EXPECT_TRUE(browse(dialog, other));
        EXPECT_EQ(dialog.FileNameEdit->text(), other);
        type(dialog.FileNameEdit, chosen);
        // No keeps the old file and leaves the dialog open for the second half of the test.
        EXPECT_EQ(exportNow(dialog, press(QMessageBox::No)).size(), 1U)
            << "typed after the chooser: asked";
        EXPECT_TRUE(browse(dialog, chosen));
        EXPECT_EQ(dialog.FileNameEdit->text(), chosen);
        EXPECT_TRUE(exportNow(dialog).empty()) << "asked twice";
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_NE(readAll(chosen), "old");
    // Agreeing to replace a file in the chooser does not touch it; only an export does.
    EXPECT_EQ(readAll(other), "old");
}

struct NameCase {
    const char* typed;
    const char* written;  // under the home folder
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << "typed '" << c.typed << "'"; }

class TypedNameTest : public ExportNameTest, public testing::WithParamInterface<NameCase> {};

TEST_P(TypedNameTest, IsWrittenWhereThePersonMeantIt) {
    // The folder is made first because an export into a missing one fails, as
    // ALongNameWrapsInTheMessage expects.
    ASSERT_TRUE(QDir(pictures()).mkpath("sub"));
    const QString written = homePath() + "/" + GetParam().written;
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 8, 4, GetParam().typed);
        const std::vector<Box> boxes = exportNow(dialog);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        if (dialog.isVisible()) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }
    });
    EXPECT_TRUE(QFileInfo(written).isFile()) << written.toStdString();
}

// Relative names land in Pictures and "~/" stands for the home folder. An ending such as .BMP or
// .Png is kept as typed, while "v1.2" and "my.wallpaper" get .png added because their last part
// names no image format. A final dot is not doubled: "wall." gives wall.png.
INSTANTIATE_TEST_SUITE_P(Names, TypedNameTest,
                         testing::Values(NameCase{"~/x.png", "x.png"}, NameCase{"~/x", "x.png"},
                                         NameCase{"bare", "Pictures/bare.png"},
                                         NameCase{"bare.BMP", "Pictures/bare.BMP"},
                                         NameCase{"sub/y", "Pictures/sub/y.png"},
                                         NameCase{"~/Pictures/sub/../z", "Pictures/z.png"},
                                         NameCase{"wall.", "Pictures/wall.png"},
                                         NameCase{"~/x.", "x.png"},
                                         NameCase{"v1.2", "Pictures/v1.2.png"},
                                         NameCase{"my.wallpaper", "Pictures/my.wallpaper.png"},
                                         NameCase{"sub/tile.Png", "Pictures/sub/tile.Png"}),
                         [](const testing::TestParamInfo<NameCase>& info) {
                             // The index names the case, since GoogleTest allows no "~", "/" or
                             // "." in a test name.
                             return std::to_string(info.index);
                         });

struct FolderNameCase {
    const char* typed;
    const char* folder;  // as the message names it, under the home folder
};

void PrintTo(const FolderNameCase& c, std::ostream* out) { *out << "typed '" << c.typed << "'"; }

class FolderNameTest : public ExportNameTest, public testing::WithParamInterface<FolderNameCase> {};

// A folder is told as one, whether it exists or only ends in a slash, and nothing is written.
TEST_P(FolderNameTest, IsToldThatItIsAFolder) {
    ASSERT_TRUE(QDir(pictures()).mkpath("sub"));
    // The slash at the end is part of what is compared: "sub/" is told with it and "sub" without.
    // For "~" the folder is empty, which leaves the home path followed by a slash.
    const QString folder = homePath() + "/" + GetParam().folder;
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 8, 4, GetParam().typed);
        const std::vector<Box> boxes = exportNow(dialog);
        ASSERT_EQ(boxes.size(), 1U);
        // filePath() adds no second slash, so "sub/" and "sub" both suggest
        // Pictures/sub/tesvel-8x4.png.
        EXPECT_EQ(boxes[0].text.toStdString(),
                  (folder + " is a folder, not a file: add the file's name, such as " +
                   QDir(folder).filePath("tesvel-8x4.png") + ".")
                      .toStdString());
        EXPECT_TRUE(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // Finding only "sub" also shows that "missing/" did not get its folder created.
    EXPECT_EQ(QDir(pictures()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"sub"});
    expectNothingIn(pictures() + "/sub");
}

INSTANTIATE_TEST_SUITE_P(
    Names, FolderNameTest,
    testing::Values(FolderNameCase{"sub/", "Pictures/sub/"}, FolderNameCase{"sub", "Pictures/sub"},
                    FolderNameCase{"missing/", "Pictures/missing/"}, FolderNameCase{"~", ""},
                    FolderNameCase{"~/Pictures", "Pictures"}),
    [](const testing::TestParamInfo<FolderNameCase>& info) { return std::to_string(info.index); });

// `folder` is where the chooser must open and `selected` the name it must already hold, with the
// extension added: "bare" is offered as bare.png.
struct FolderCase {
    const char* typed;
    const char* folder;  // under the home folder
    const char* selected;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << "typed '" << c.typed << "'"; }

class BrowseFolderTest : public ExportNameTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(BrowseFolderTest, BrowseOpensWhereTheNameWouldBeWritten) {
    ASSERT_TRUE(QDir(pictures()).mkpath("sub"));
    inDialog([&](ExportDialog& dialog) {
        type(dialog.FileNameEdit, GetParam().typed);
        // An empty folder, as for "~/x.bmp", leaves two slashes in a row. cleanPath() makes them
        // one, so that the text can be compared with the dialog's field.
        const QString chosen =
            QDir::cleanPath(homePath() + "/" + GetParam().folder + "/" + GetParam().selected);
        // The check runs before browse() types anything, so it sees the folder and name that the
        // chooser opened with.
        EXPECT_TRUE(browse(dialog, chosen, [&](QFileDialog& files) {
            EXPECT_EQ(files.directory().absolutePath(),
                      QDir(homePath() + "/" + GetParam().folder).absolutePath());
            auto* field = files.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), GetParam().selected);
        }));
        EXPECT_EQ(dialog.FileNameEdit->text(), chosen);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
}

INSTANTIATE_TEST_SUITE_P(Names, BrowseFolderTest,
                         testing::Values(FolderCase{"bare.png", "Pictures", "bare.png"},
                                         FolderCase{"bare", "Pictures", "bare.png"},
                                         FolderCase{"~/x.bmp", "", "x.bmp"},
                                         FolderCase{"sub/y.png", "Pictures/sub", "y.png"}),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                             return std::to_string(info.index);
                         });

// A name longer than the message box is wide, in a folder that does not exist: every line of
// the message lies inside the box, and the box inside the screen.
TEST_F(ExportNameTest, ALongNameWrapsInTheMessage) {
    // The folder name has 200 characters and the file name 240 + 8 = 248, both under the usual
    // limit of 255 bytes for one name. The export therefore fails for the missing folder and not
    // for a name that is too long.
    const QString target =
        pictures() + "/" + QString(200, u'f') + "/" + QString(240, u'n') + "-end.png";
    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 30, 20, target);
        // Shows that a label with the message was measured; without it, a box in which the loop
        // found none would pass.
        bool checked = false;
        const std::vector<Box> boxes = exportNow(dialog, [&](QMessageBox& box) {
            const QRect screen = box.screen()->availableGeometry();
            EXPECT_LE(box.frameGeometry().width(), screen.width());
            for (const QLabel* label : box.findChildren<QLabel*>()) {
                if (!label->text().contains(u'n')) {
                    continue;
                }
                checked = true;
                // Lays the text out again at the label's real width with no limit on height. A
                // word that cannot be broken makes the result wider than the label, and too many
                // lines make it higher.
                const QRect needed = label->fontMetrics().boundingRect(
                    QRect(0, 0, label->width(), INT_MAX), Qt::TextWordWrap, label->text());
                EXPECT_LE(needed.width(), label->width());
                EXPECT_LE(needed.height(), label->height());
            }
            // A handler written by hand has to close the box itself, as press() is not used here.
            box.accept();
        });
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].text, "Cannot write " + target + ": No such file or directory.");
        EXPECT_TRUE(checked);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
}

}  // namespace
