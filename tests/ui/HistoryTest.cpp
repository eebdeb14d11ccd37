/*
 * Works undo and redo through keys, menu entries and clicks, and compares the swatches, the
 * picture and the copied colours with what held before a step. Swatch changes and pictures share
 * one line of steps, so the tests count their undos and redos exactly. Where random colours are
 * used the generator is seeded first, which keeps the runs alike. Colours reach the swatches by
 * menu, button, clipboard or the RGB dialog, and copiedColours() overwrites the clipboard in turn.
 */
#include "tests/ui/PaintRecorder.h"
#include "tests/ui/WindowCommands.h"

#include <QClipboard>
#include <QTest>

#include <string>
#include <vector>

namespace {

using tesvel::rgb;
using tesvel::SeedColors;
using tesvel::White;

// The colours a new form starts with; the seven members not named keep their default.
constexpr SeedColors DefaultSeeds{.UL = White, .DR = White};

class HistoryTest : public WindowCommandsTest {
protected:
    void undo() { press(Qt::Key_Z, Qt::ControlModifier); }
    void redo() { press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

    // The two entries as the open menu shows them: text, and whether they can be chosen.
    struct Entry {
        QString text;
        bool enabled;
        friend bool operator==(const Entry&, const Entry&) = default;
        // GoogleTest finds this by argument-dependent lookup and prints an entry with it when a
        // comparison fails, such as `&Redo (greyed)`.
        friend void PrintTo(const Entry& e, std::ostream* out) {
            *out << e.text.toStdString() << (e.enabled ? "" : " (greyed)");
        }
    };
    std::pair<Entry, Entry> historyEntries() {
        QMenu* menu = press(Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_NE(menu, nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is noted
        // above and two empty entries go back instead of reading a null menu.
        if (menu == nullptr) {
            return {};
        }
        const QList<QAction*> actions = menu->actions();
        // Undo and Redo must stay the first two entries of the menu. Their state is copied before
        // Escape closes it; left open, the menu would keep the keys of the next command.
        std::pair<Entry, Entry> shown{{actions[0]->text(), actions[0]->isEnabled()},
                                      {actions[1]->text(), actions[1]->isEnabled()}};
        QTest::keyClick(menu, Qt::Key_Escape);
        return shown;
    }

    // Sets one swatch through its menu entry and the RGB dialog, every bar at `position`.
    void setColour(const QString& place, int position) {
        const bool dialog = whenModal<TForm2>(
            [position](TForm2& selector) {
                for (TScrollBar* bar :
                     {selector.ScrollBar1, selector.ScrollBar2, selector.ScrollBar3}) {
                    // Home takes the bar to its start whatever it showed on opening, and each
                    // Right is one step from there. Position 3 gives 191 in each channel, position
                    // 4 gives 255.
                    QTest::keyClick(bar, Qt::Key_Home);
                    for (int i = 0; i < position; ++i) {
                        QTest::keyClick(bar, Qt::Key_Right);
                    }
                }
                click(selector.Button1);
            },
            [&] { fromMenu("Set colour/" + place + "…"); });
        EXPECT_TRUE(dialog);
    }

    void paste(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        press(Qt::Key_V, Qt::ControlModifier);
    }

    QString copiedColours() {
        fromMenu("Copy Colours");
        return QGuiApplication::clipboard()->text();
    }
};

TEST_F(HistoryTest, TheEntriesNameTheStepAndAreGreyedWhereThereIsNothingToDo) {
    using Entries = std::pair<Entry, Entry>;
    EXPECT_EQ(historyEntries(), (Entries{{"&Undo", false}, {"&Redo", false}})) << "at the start";

    randomGenerator().seed(1);
    fromMenu("Random 9");
    EXPECT_EQ(historyEntries(), (Entries{{"&Undo Random 9", true}, {"&Redo", false}}));
    undo();
    EXPECT_EQ(historyEntries(), (Entries{{"&Undo", false}, {"&Redo Random 9", true}}));
    redo();
    // The redo puts Random 9 back on the undo side; the paste after it becomes the newest step,
    // and with nothing undone Redo is greyed.
    paste("#111 #222 #333 #444");
    EXPECT_EQ(historyEntries(), (Entries{{"&Undo Paste Colours", true}, {"&Redo", false}}));
    setColour("Centre", 2);
    EXPECT_EQ(historyEntries(), (Entries{{"&Undo Centre colour", true}, {"&Redo", false}}));
    fromMenu("Create Tesvel");
    EXPECT_EQ(historyEntries(), (Entries{{"&Undo Create Tesvel", true}, {"&Redo", false}}));
    // Two steps and one undo leave the history in the middle: Random 4 is next to undo, Random WP
    // next to redo.
    fromMenu("Random 4");
    fromMenu("Random WP");
    undo();
    EXPECT_EQ(historyEntries(), (Entries{{"&Undo Random 4", true}, {"&Redo Random WP", true}}));
}

// Every kind of step undone in turn back to the start, then redone in turn, by keys only.
TEST_F(HistoryTest, EachChangeOfTheSwatchesIsOneStepBackAndForth) {
    // states[0] is the start and states[i] what the i-th of five commands left, so an undo from
    // states[i] lands on states[i - 1] and a redo goes back to states[i].
    std::vector<SeedColors> states{swatchColors()};
    randomGenerator().seed(7);
    fromMenu("Random 4");
    states.push_back(swatchColors());
    setColour("Top right", 3);
    states.push_back(swatchColors());
    paste("#010203 #040506 #070809 #0a0b0c #0d0e0f #101112 #131415 #161718 #191a1b");
    states.push_back(swatchColors());
    fromMenu("Random WP");
    states.push_back(swatchColors());
    click(form().SpeedButton3);
    states.push_back(swatchColors());
    ASSERT_EQ(states[2].UR, rgb(191, 191, 191));
    // Two equal neighbours would mean one step fewer, and the undos below would run ahead of the
    // list.
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_NE(states[i], states[i - 1]) << "each step changes the swatches";
    }

    for (std::size_t i = states.size() - 1; i > 0; --i) {
        undo();
        EXPECT_EQ(swatchColors(), states[i - 1]) << "undo to state " << i - 1;
    }
    undo();
    EXPECT_EQ(swatchColors(), states[0]) << "nothing more to undo";
    for (std::size_t i = 1; i < states.size(); ++i) {
        redo();
        EXPECT_EQ(swatchColors(), states[i]) << "redo to state " << i;
    }
    redo();
    EXPECT_EQ(swatchColors(), states.back()) << "nothing more to redo";
    EXPECT_EQ(form().Image1->Picture().Bitmap(), nullptr) << "no step touched the picture";
}

TEST_F(HistoryTest, CtrlShiftZAndCtrlYBothRedo) {
    for (const QKeyCombination keys : {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y}) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        paste("#123 #456 #789 #abc");
        const SeedColors pasted = swatchColors();
        undo();
        ASSERT_NE(swatchColors(), pasted);
        press(keys.key(), keys.keyboardModifiers());
        EXPECT_EQ(swatchColors(), pasted);
        // Back to the starting colours, so that the paste of the second round is a change again.
        undo();
    }
}

// Undo after Create Tesvel shows the picture from before at once, and Export and Copy
// Colours take its colours again; the first picture's undo leaves the view empty.
TEST_F(HistoryTest, UndoAfterCreateTesvelBringsBackThePictureFromBeforeAtOnce) {
    const QString defaultColours = copiedColours();
    click(form().SpeedButton1);
    const QString firstColours = copiedColours();
    randomGenerator().seed(9);
    click(form().SpeedButton4);
    click(form().SpeedButton1);
    const SeedColors second = swatchColors();
    ASSERT_NE(copiedColours(), firstColours);

    // Attached only now, so that the list holds the paints of the undo alone. The picture of the
    // default colours has one black pixel and the second picture none, so the count also tells
    // which one was painted.
    PaintRecorder recorder(form().Image1);
    fromMenu("&Undo Create Tesvel");
    QApplication::processEvents();
    EXPECT_EQ(*form().Image1->Picture().Bitmap()->Raster(), expectedRaster(DefaultSeeds));
    EXPECT_EQ(recorder.blackAtPaint, std::vector<int>{1}) << "one paint of the finished picture";
    EXPECT_EQ(copiedColours(), firstColours);
    EXPECT_EQ(swatchColors(), second) << "the swatches stay";

    undo();  // Random 9
    undo();  // the first picture
    recorder.blackAtPaint.clear();
    QApplication::processEvents();
    const TBitmap* empty = form().Image1->Picture().Bitmap();
    EXPECT_TRUE(empty == nullptr || empty->Empty()) << "no picture, as at the start";
    EXPECT_FALSE(form().CopyImageAction->isEnabled());
    EXPECT_EQ(copiedColours(), defaultColours) << "the swatches' colours once more";
    const QImage panel = form().Panel2->grab().toImage();
    EXPECT_EQ(panel.pixel(form().Image1->geometry().center()),
              form().Panel2->palette().color(QPalette::Button).rgb())
        << "the panel shows through";

    // These bring back the first picture and Random 9; the list is then emptied to count the paint
    // of the third redo, which restores the second picture.
    redo();
    redo();
    recorder.blackAtPaint.clear();
    redo();
    QApplication::processEvents();
    EXPECT_EQ(*form().Image1->Picture().Bitmap()->Raster(), expectedRaster(second));
    EXPECT_EQ(recorder.blackAtPaint, std::vector<int>{0}) << "redo paints at once too";
    EXPECT_TRUE(form().CopyImageAction->isEnabled());
    EXPECT_EQ(copiedColours(), QString("tesvel-render -s 200x100 ") +
                                   QString::fromStdString(tesvel::seedArguments(
                                       second, tesvel::ColourSpelling::QuotedHash)));
}

// A command that leaves everything as it was is no step: undo goes back past it.
TEST_F(HistoryTest, ACommandThatChangesNothingAddsNoStep) {
    setColour("Top left", 4);  // white already
    EXPECT_FALSE(form().UndoAction->isEnabled());
    paste(
        "tesvel-render -s 200x100 '#ffffff' '#000000' '#000000' '#000000' '#000000' "
        "'#000000' '#000000' '#000000' '#ffffff'");
    EXPECT_FALSE(form().UndoAction->isEnabled());

    // The second click makes a picture from the same colours, so a single undo has to reach the
    // empty view.
    click(form().SpeedButton1);
    click(form().SpeedButton1);
    undo();
    EXPECT_FALSE(form().UndoAction->isEnabled()) << "two pictures of the same colours, one step";
    const TBitmap* bitmap = form().Image1->Picture().Bitmap();
    EXPECT_TRUE(bitmap == nullptr || bitmap->Empty());
}

}  // namespace
