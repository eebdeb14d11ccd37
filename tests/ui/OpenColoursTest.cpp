// Open Colours: the colours a PNG of ours keeps, by the file chooser, a drop or a paste.
#include "tests/ui/WindowCommands.h"

#include "formats/ImageWriter.h"
#include "formats/RecipeFile.h"
#include "generation/Tile.h"

#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <ostream>
#include <span>
#include <string>

#include <sys/stat.h>

namespace {

using tesvel::rgb;
using tesvel::SeedColors;
namespace formats = tesvel::formats;

// Seven of them no position of the RGB dialog gives.
const SeedColors Kept{rgb(0x12, 0x34, 0x56), rgb(0x01, 0x02, 0x03), rgb(0xfe, 0xfd, 0xfc),
                      rgb(0x80, 0x81, 0x82), rgb(0x7e, 0x00, 0xc8), rgb(0x40, 0x41, 0x42),
                      rgb(0xa0, 0xb0, 0xc0), rgb(0x00, 0x00, 0x00), rgb(0xff, 0xff, 0xff)};

// Writes the files to be opened into homePath() and plays the user's part with real key, drag and
// clipboard events, so that the tests below need only say what the window should do with them.
class OpenColoursTest : public WindowCommandsTest {
protected:
    // A file of the picture as the encoder writes it, with `texts` after its header.
    QString picture(const QString& name, const formats::ImageFile& file) {
        const QString path = QDir(homePath()).filePath(name);
        QByteArray bytes;
        formats::writeImage(
            file,
            [](int, int, std::span<tesvel::ColorValue> out) {
                // A grey that is not in Kept: swatches that come out as Kept must have been read
                // from the file's text, not from its pixels.
                std::fill(out.begin(), out.end(), rgb(9, 9, 9));
            },
            [&](std::span<const std::uint8_t> piece) {
                // The encoder hands over its output in pieces, so they are joined here and written
                // as one file.
                bytes.append(reinterpret_cast<const char*>(piece.data()),
                             static_cast<qsizetype>(piece.size()));
                return true;
            },
            1);
        // EXPECT, since ASSERT cannot leave a function that returns a value.
        EXPECT_TRUE(writeAll(path, bytes));
        return path;
    }
    QString ours() {
        return picture("ours.png",
                       formats::withRecipe({40, 20, formats::Format::Png}, {40, 20, false, Kept}));
    }

    // Answers the chooser as a person does: the name typed into its field, then Enter.
    bool choose(const QString& path, const std::function<void()>& open) {
        // The first lambda answers the dialog once it is up; `open` is what brings it up. An
        // ASSERT in the answer leaves only that lambda, not the test.
        return whenModal<QFileDialog>(
            [&](QFileDialog& files) {
                EXPECT_EQ(files.windowTitle(), "Open Colours");
                // The object name Qt gives the name field of its own file dialog. A native dialog
                // has no such child, hence the null check.
                auto* field = files.findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(field, nullptr);
                field->setText(path);
                QTest::keyClick(field, Qt::Key_Return);
                // A chooser still open after Enter would keep its modal loop running and the test
                // waiting, so it is closed before the failure is noted.
                if (files.isVisible()) {
                    files.reject();
                    ADD_FAILURE() << "the chooser did not take " << path.toStdString();
                }
            },
            open);
    }

    // A drop of the file's address on the picture, as the window system delivers one.
    void drop(const QUrl& file) {
        // Qt offers no drag to a widget that does not accept drops, so this comes before the
        // events.
        ASSERT_TRUE(form().acceptDrops());
        // Both events below only point at this, so it has to outlive them.
        QMimeData data;
        data.setUrls({file});
        // The events go to the form, so the centre of the picture is given in the form's
        // coordinates.
        const QPointF at = form().Image1->mapTo(&form(), form().Image1->rect().center());
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&form(), &enter);
        // A real drop follows only where the drag was accepted, so without that none is sent.
        ASSERT_TRUE(enter.isAccepted()) << "the window takes the drag";
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&form(), &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        // Anything the drop left queued runs before the caller looks at the window.
        QCoreApplication::processEvents();
    }

    static void copyFile(const QUrl& file) {
        auto* data = new QMimeData;
        data->setUrls({file});
        data->setText(file.toString());
        // The clipboard takes ownership of the data, which is why it is made with new and not
        // deleted here. It holds the address both as a URL and as text.
        QGuiApplication::clipboard()->setMimeData(data);
    }
};

// The ways in: the key and the menu entry, each through the chooser; a drop; a paste.
enum class Way { CtrlO, MenuEntry, AccessKey, Drop, Paste };

// Runs each of its tests once for each Way; open() and title() hide the difference, so the tests
// read the same for all five.
class OpenWaysTest : public OpenColoursTest, public testing::WithParamInterface<Way> {
protected:
    // Opens the file the way under test; whether a chooser, where one is wanted, took it.
    void open(const QString& path) {
        switch (GetParam()) {
            case Way::CtrlO:
                EXPECT_TRUE(choose(path, [&] { press(Qt::Key_O, Qt::ControlModifier); }));
                break;
            case Way::MenuEntry:
                EXPECT_TRUE(choose(path, [&] { fromMenu("&Open Colours…"); }));
                break;
            case Way::AccessKey:
                EXPECT_TRUE(choose(path, [&] {
                    // press() returns the menu that Shift+F10 opened. The plain O then goes to
                    // that menu, not to the form.
                    QMenu* menu = press(Qt::Key_F10, Qt::ShiftModifier);
                    ASSERT_NE(menu, nullptr);
                    QTest::keyClick(menu, Qt::Key_O);
                }));
                break;
            case Way::Drop:
                drop(QUrl::fromLocalFile(path));
                break;
            case Way::Paste:
                copyFile(QUrl::fromLocalFile(path));
                press(Qt::Key_V, Qt::ControlModifier);
                break;
        }
    }
    // A refused drop is titled like the chooser; only the paste has a title of its own.
    QString title() const { return GetParam() == Way::Paste ? "Paste Colours" : "Open Colours"; }
};

TEST_P(OpenWaysTest, SetsTheNineSwatchesExactlyAsOneStepAndCreateTesvelPaintsThem) {
    click(form().SpeedButton1);
    // A copy: a reference would compare the picture with itself after the file is opened.
    const tesvel::Raster before = *form().Image1->Picture().Bitmap()->Raster();
    // Taken after the first click, so that it is the state the second undo below must come back
    // to.
    const SeedColors started = swatchColors();
    open(ours());
    EXPECT_EQ(swatchColors(), Kept);
    EXPECT_EQ(*form().Image1->Picture().Bitmap()->Raster(), before) << "the picture stays";
    EXPECT_EQ(form().UndoAction->text(), "&Undo Open Colours");

    click(form().SpeedButton1);
    EXPECT_EQ(*form().Image1->Picture().Bitmap()->Raster(), expectedRaster(Kept));
    // The first undo takes back the second click, the next one the opening. Had each swatch been a
    // step of its own, two undos would have left eight of the nine at their Kept colours.
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(swatchColors(), started) << "one step undoes it";
}

// A message that names the file and says why; the swatches and the history stay.
TEST_P(OpenWaysTest, AFileThatKeepsNoColoursIsRefusedWithWhy) {
    const QString plain = picture("plain.png", {8, 4, formats::Format::Png});
    // Given the recipe all the same, so that the refusal is for the format and not for colours
    // left out.
    const QString bitmap = picture(
        "plain.bmp", formats::withRecipe({8, 4, formats::Format::Bmp}, {8, 4, false, Kept}));
    // Named as a PNG but holding plain text, so the message shows that the content decides, not
    // the name.
    const QString text = QDir(homePath()).filePath("notes.png");
    ASSERT_TRUE(writeAll(text, "not a picture"));
    // The right key with a size but one colour instead of nine: the colours are found but cannot
    // be used, so the message differs and does not end in `wanted`.
    const QString other = picture("other.png", {8,
                                                4,
                                                formats::Format::Png,
                                                formats::Compression::Fast,
                                                {{"tesvel:colours", "-s 8x4 '#ffffff'"}}});
    const QString wanted = " Open a PNG that Tesvel wrote: it keeps its colours.";
    const std::pair<QString, QString> cases[] = {
        {plain, plain + " is a PNG image without Tesvel's colours." + wanted},
        {bitmap, bitmap + " is a BMP image, which keeps no colours." + wanted},
        {text, text + " is not a PNG image." + wanted},
        {other, "The colours in " + other + " are not a size and nine colours."},
    };
    // The fixed seed gives the same nine colours in each run, and the click leaves "Random 9" as
    // the last step for the loop to check against.
    randomGenerator().seed(3);
    click(form().SpeedButton4);
    const SeedColors before = swatchColors();
    for (const auto& [name, message] : cases) {
        const QString file = name;  // a copy, which the lambda can capture
        SCOPED_TRACE(file.toStdString());
        // For the chooser ways two dialogs come up in turn: choose() answers the first inside
        // open(), and catchBox() takes the message after it.
        const std::optional<Box> box = catchBox([&] { open(file); });
        ASSERT_TRUE(box.has_value()) << "a message";
        EXPECT_EQ(box->title, title());
        EXPECT_EQ(box->text, message);
        EXPECT_EQ(swatchColors(), before);
        // An opening that counted as a step would show its own name here, as "&Undo Open Colours"
        // does above.
        EXPECT_EQ(form().UndoAction->text(), "&Undo Random 9") << "no step was added";
    }
}

// Indexed by the value of Way, so the order must be that of the enum.
constexpr std::array<const char*, 5> WayNames{"CtrlO", "MenuEntry", "AccessKey", "Drop", "Paste"};

// Found by googletest through the namespace of Way, so it has to stay in the same one.
void PrintTo(Way way, std::ostream* out) { *out << WayNames[static_cast<std::size_t>(way)]; }

// The ways are listed by hand: a new one is tested only once it is added here and to WayNames.
INSTANTIATE_TEST_SUITE_P(Ways, OpenWaysTest,
                         testing::Values(Way::CtrlO, Way::MenuEntry, Way::AccessKey, Way::Drop,
                                         Way::Paste),
                         [](const testing::TestParamInfo<Way>& info) {
                             return std::string(WayNames[static_cast<std::size_t>(info.param)]);
                         });

// Neither waits on a FIFO, nor takes an address of another computer.
TEST_F(OpenColoursTest, AFifoAndARemoteAddressAreRefusedAtOnce) {
    // Nobody opens this FIFO for writing, so an ordinary blocking open for reading would hang here
    // instead of giving a message.
    const QString fifo = QDir(homePath()).filePath("fifo.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const SeedColors before = swatchColors();
    std::optional<Box> box = catchBox([&] { drop(QUrl::fromLocalFile(fifo)); });
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text,
              fifo + " is not a file. Open a PNG that Tesvel wrote: it keeps its colours.");
    // The .invalid domain is reserved and leads to no computer. This address is pasted and the
    // FIFO dropped, so both ways are covered.
    copyFile(QUrl("sftp://example.invalid/ours.png"));
    box = catchBox([&] { press(Qt::Key_V, Qt::ControlModifier); });
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "sftp://example.invalid/ours.png is not a file on this computer.");
    EXPECT_EQ(swatchColors(), before);
}

// Cancelling the chooser changes nothing and says nothing.
TEST_F(OpenColoursTest, ACancelledChooserLeavesAllAsItWas) {
    const SeedColors before = swatchColors();
    // Compared with whatever it was before, since no step has been made here.
    const QString undo = form().UndoAction->text();
    EXPECT_TRUE(
        whenModal<QFileDialog>([](QFileDialog& files) { QTest::keyClick(&files, Qt::Key_Escape); },
                               [&] { press(Qt::Key_O, Qt::ControlModifier); }));
    EXPECT_EQ(swatchColors(), before);
    EXPECT_EQ(form().UndoAction->text(), undo);
}

}  // namespace
