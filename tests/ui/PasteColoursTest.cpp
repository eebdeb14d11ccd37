/*
 * Puts text on the clipboard, pastes it into the window and checks the swatches, the picture, the
 * undo entry and the message box. One suite pastes a single text by each way in; the other tests
 * vary what the clipboard holds. The clipboard is shared by the whole program, so each test fills
 * it before it pastes.
 */
#include "tests/ui/WindowCommands.h"

#include "generation/Tile.h"

#include <QClipboard>
#include <QTest>

#include <array>
#include <ostream>
#include <string>
#include <utility>

namespace {

using tesvel::ColorValue;
using tesvel::rgb;
using tesvel::SeedColors;

// The first seven no position of the RGB dialog gives: its levels are 0, 63, 127, 191 and 255.
const SeedColors Unreachable{rgb(0x12, 0x34, 0x56), rgb(0x01, 0x02, 0x03), rgb(0xfe, 0xfd, 0xfc),
                             rgb(0x80, 0x81, 0x82), rgb(0x7e, 0x00, 0xc8), rgb(0x40, 0x41, 0x42),
                             rgb(0xa0, 0xb0, 0xc0), rgb(0x00, 0x00, 0x00), rgb(0xff, 0xff, 0xff)};
// The nine colours of Unreachable in the same order. What Copy Colours gives is compared with the
// whole text, so the quotes, the lower case and the size count too.
const char* const UnreachableText =
    "tesvel-render -s 200x100 '#123456' '#010203' '#fefdfc' '#808182' '#7e00c8' '#404142' "
    "'#a0b0c0' '#000000' '#ffffff'";

class PasteColoursTest : public WindowCommandsTest {
protected:
    static void setClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }
};

// The three ways in: the key, the menu entry, and its access key in the menu.
enum class Way { CtrlV, MenuEntry, AccessKey };

// Runs its test once for each Way, with paste() as the only part that differs.
class PasteWaysTest : public PasteColoursTest, public testing::WithParamInterface<Way> {
protected:
    void paste() {
        switch (GetParam()) {
            case Way::CtrlV:
                press(Qt::Key_V, Qt::ControlModifier);
                break;
            case Way::MenuEntry:
                fromMenu("&Paste Colours");
                break;
            case Way::AccessKey: {
                QMenu* menu = press(Qt::Key_F10, Qt::ShiftModifier);
                ASSERT_NE(menu, nullptr);
                QTest::keyClick(menu, Qt::Key_P);
                // Were P the access key of two entries, Qt would only highlight one and leave the
                // menu open.
                EXPECT_EQ(openMenu(), nullptr) << "P chooses the entry at once";
                break;
            }
        }
    }
};

TEST_P(PasteWaysTest, SetsTheNineSwatchesExactlyAndThePictureWithCreateTesvel) {
    click(form().SpeedButton1);
    // A copy of the pixels, so that a later change to the picture would show.
    const tesvel::Raster before = *form().Image1->Picture().Bitmap()->Raster();
    setClipboard(UnreachableText);
    paste();
    EXPECT_EQ(swatchColors(), Unreachable);
    EXPECT_EQ(*form().Image1->Picture().Bitmap()->Raster(), before) << "the picture stays";

    // Pasting changed only the swatches; this click paints with them.
    click(form().SpeedButton1);
    EXPECT_EQ(*form().Image1->Picture().Bitmap()->Raster(), expectedRaster(Unreachable));
    // Emptied first, so that the text found below can only have come from Copy Colours and not
    // from the paste.
    QGuiApplication::clipboard()->clear();
    fromMenu("Copy Colours");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), UnreachableText)
        << "Copy Colours gives back what was pasted";
}

// Indexed by the value of Way, so it must keep the order of the enum.
constexpr std::array<const char*, 3> WayNames{"CtrlV", "MenuEntry", "AccessKey"};

void PrintTo(Way way, std::ostream* out) { *out << WayNames[static_cast<std::size_t>(way)]; }

std::string wayName(const testing::TestParamInfo<Way>& info) {
    return WayNames[static_cast<std::size_t>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, PasteWaysTest,
                         testing::Values(Way::CtrlV, Way::MenuEntry, Way::AccessKey), wayName);

TEST_F(PasteColoursTest, TakesAnyListOfNineAndATilesFour) {
    const ColorValue red = rgb(255, 0, 0);
    const ColorValue green = rgb(0, 255, 0);
    const ColorValue blue = rgb(0, 0, 255);
    const ColorValue grey = rgb(0x88, 0x88, 0x88);
    // The first text mixes separators, upper and lower case, and colours with and without #; a
    // short form doubles its digits, so #888 is 0x88 three times. The second holds four colours,
    // which tileSeeds() spreads over the nine swatches. In the third an opacity of ff is accepted,
    // as it leaves the colour opaque.
    const std::pair<QString, SeedColors> cases[] = {
        {"#F00, #0f0; #00f\n#888 FF0000 00ff00\n0000FF,888888;#ff0000",
         {red, green, blue, grey, red, green, blue, grey, red}},
        {"tesvel-render -t '#ff0000' '#00ff00' '#0000ff' '#888888'",
         tesvel::tileSeeds(red, green, blue, grey)},
        // From a web page: no-break and em spaces, markup, typographic quotes, opacity, full stops.
        {QString::fromUtf8(u8"<rect fill=\"#ff0000\"/>\u00a0#0f0\u2003\u201c#0000FFff\u201d "
                           u8"style=\"color:#888\" [#f00]. #00ff00! 0000ff, #888888ff; ff0000."),
         {red, green, blue, grey, red, green, blue, grey, red}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        setClipboard(text);
        const std::optional<Box> box = catchBox([&] { press(Qt::Key_V, Qt::ControlModifier); });
        // The text after << is evaluated only when the check fails, and then there is a box to
        // read.
        EXPECT_FALSE(box.has_value()) << box->text.toStdString();
        EXPECT_EQ(swatchColors(), expected);
    }
}

// What the box says, and that the swatches and the history stay as they were.
TEST_F(PasteColoursTest, AnythingElseIsRefusedWithWhatWasFoundAndWhatIsWanted) {
    // Holds only the start of each message. The counts 1, 5 and 10 are neither four nor nine.
    // Something that is no colour is named before any count is given: with #12345 between two good
    // colours, it is what the box shows. A long piece is cut to 23 UTF-16 units and an ellipsis;
    // in the last case to 22, since units 23 and 24 are one character.
    const std::pair<QString, QString> cases[] = {
        {"", "The clipboard holds no text."},
        {" \n\t \r\n ", "The clipboard holds no text."},
        {QString::fromUtf8(u8"\u00a0\u3000\n\u2003"), "The clipboard holds no text."},
        {"tesvel-render --preset random9", "The clipboard holds no colours."},
        {"#ff0000", "The clipboard holds 1 colour."},
        {"#f00 #0f0 #00f #fff #000", "The clipboard holds 5 colours."},
        {"#111 #222 #333 #444 #555 #666 #777 #888 #999 #aaa", "The clipboard holds 10 colours."},
        {"#ff0000 #12345 #00ff00", "The clipboard holds “#12345”, which is not a colour."},
        {"'#ggg000'", "The clipboard holds “#ggg000”, which is not a colour."},
        {"fill=\"#12345\".", "The clipboard holds “#12345”, which is not a colour."},
        {"#ff0000 #26465300", "The clipboard holds “#26465300”, which is transparent."},
        {"#264653cc.", "The clipboard holds “#264653cc”, which is partly transparent."},
        {"#0123456789abcdef0123456789abcdef",
         "The clipboard holds “#0123456789abcdef012345…”, which is not a colour."},
        // Cut before a character of two UTF-16 units, never between them.
        {QString::fromUtf8(u8"#0123456789abcdef01234\U0001F600abc"),
         "The clipboard holds “#0123456789abcdef01234…”, which is not a colour."},
    };
    // Makes "Random 9" the last step, with the same colours in each run; no refusal below may
    // change either.
    randomGenerator().seed(3);
    click(form().SpeedButton4);
    const SeedColors before = swatchColors();
    for (const auto& [text, found] : cases) {
        SCOPED_TRACE(text.toStdString());
        setClipboard(text);
        const std::optional<Box> box = catchBox([&] { press(Qt::Key_V, Qt::ControlModifier); });
        ASSERT_TRUE(box.has_value()) << "a message";
        EXPECT_EQ(box->title, "Paste Colours");
        // Every refusal ends in the same advice, whatever was found.
        EXPECT_EQ(box->text, found +
                                 " Paste Colours wants nine colours in reading order, or a tile's "
                                 "four, each as #rrggbb, rrggbb or #rgb.");
        EXPECT_EQ(swatchColors(), before);
        EXPECT_EQ(form().UndoAction->text(), "&Undo Random 9") << "no step was added";
    }
}

TEST_F(PasteColoursTest, AnImageOnTheClipboardHoldsNoText) {
    QGuiApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
    const SeedColors before = swatchColors();
    const std::optional<Box> box = catchBox([&] { fromMenu("&Paste Colours"); });
    ASSERT_TRUE(box.has_value());
    // The advice that follows is checked in the test above, so the start is enough.
    EXPECT_TRUE(box->text.startsWith("The clipboard holds no text.")) << box->text.toStdString();
    EXPECT_EQ(swatchColors(), before);
}

}  // namespace
