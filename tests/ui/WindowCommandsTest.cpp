/*
 * Drives the main window the way a user would, through its context menu, its shortcuts and its
 * controls, then checks the swatches, the picture, the clipboard and the files that result. The
 * fixture supplies the window and the helpers: a menu is opened by mouse or keys, an entry is
 * chosen from it, and the control's signal or the changed state is compared with the expected one.
 * Where an entry opens the colour dialog, the answer to it is handed over together with the action
 * that opens it. Several tests build on state left by their earlier steps, so the order of steps
 * within a test matters.
 */
#include "tests/ui/WindowCommands.h"

#include "formats/Bmp.h"
#include "generation/Subdivide.h"
#include "ui/ExportDialog.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include <set>

namespace {

using tesvel::ColorValue;
using tesvel::rgb;

// The entries of a submenu follow its own, after a slash.
const QStringList MenuEntries{"&Undo",
                              "&Redo",
                              "Export Image…",
                              "Set as &Wallpaper",
                              "Copy Image",
                              "Copy Colours",
                              "&Paste Colours",
                              "&Open Colours…",
                              "Create Tesvel",
                              "Random 4",
                              "Random 9",
                              "Random WP",
                              "Set colour",
                              "Set colour/Top left…",
                              "Set colour/Top centre…",
                              "Set colour/Top right…",
                              "Set colour/Centre left…",
                              "Set colour/Centre…",
                              "Set colour/Centre right…",
                              "Set colour/Bottom left…",
                              "Set colour/Bottom centre…",
                              "Set colour/Bottom right…",
                              "&New Wallpaper Automatically",
                              "&New Wallpaper Automatically/&Off",
                              "&New Wallpaper Automatically/Every &Hour",
                              "&New Wallpaper Automatically/Every &Day",
                              "&New Wallpaper Automatically/At Each &Login",
                              "Save temp.bmp"};

TEST_F(WindowCommandsTest, ContextMenuOpensFromEveryPartOfTheWindowAndFromTheKeys) {
    // An empty position leaves the point to rightClick; the two panels given a position are
    // clicked at exactly that point.
    const std::pair<QWidget*, std::optional<QPoint>> places[] = {
        {form().SpeedButton1, {}}, {form().ULPanel, {}},         {form().CCPanel, {}},
        {form().SpeedButton4, {}}, {form().SpeedButton7, {}},    {form().Panel1, QPoint(499, 55)},
        {form().Image1, {}},       {form().Panel2, QPoint(2, 2)}};
    for (const auto& [widget, at] : places) {
        QMenu* menu = rightClick(widget, at);
        ASSERT_NE(menu, nullptr) << widget->objectName().toStdString();
        EXPECT_EQ(entries(menu), MenuEntries);
        // Closed before the next place is tried, so that a menu left open cannot pass for the next
        // one.
        menu->close();
    }
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        // A key sequence holds combinations; the first is split into key and modifiers, so
        // Shift+F10 becomes Key_F10 with ShiftModifier and Menu has no modifier.
        QMenu* menu = press(keys[0].key(), keys[0].keyboardModifiers());
        ASSERT_NE(menu, nullptr) << keys.toString().toStdString();
        EXPECT_EQ(entries(menu), MenuEntries);
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_EQ(openMenu(), nullptr);
    }
}

// Without a mouse: Shift+F10, down to "Set colour", into it, down to the centre and Enter.
TEST_F(WindowCommandsTest, TheKeysReachEverySwatchThroughTheSubmenu) {
    // Tests before it presses, so an entry that is already active costs no key. The limit of 20
    // exceeds the 15 top-level entries and the 9 of the submenu, so a missing text ends in the
    // assertions below instead of an endless loop.
    const auto selectWithDown = [](QMenu* menu, const QString& text) {
        for (int step = 0;
             step < 20 && (menu->activeAction() == nullptr || menu->activeAction()->text() != text);
             ++step) {
            QTest::keyClick(menu, Qt::Key_Down);
        }
        ASSERT_NE(menu->activeAction(), nullptr);
        ASSERT_EQ(menu->activeAction()->text(), text);
    };
    // Set up before any key is pressed, since a spy records only what is emitted after it
    // connects.
    QSignalSpy clicks(form().CCPanel, SIGNAL(Click(QObject*)));
    const auto byKeys = [&] {
        QMenu* menu = press(Qt::Key_F10, Qt::ShiftModifier);
        // A fatal assertion leaves only this lambda; the test still goes on to its checks of the
        // dialog and the click count.
        ASSERT_NE(menu, nullptr);
        selectWithDown(menu, "Set colour");
        QTest::keyClick(menu, Qt::Key_Right);
        QMenu* swatches = openMenu();
        // If Right had not opened the submenu, openMenu would still give the first menu, and the
        // search for the centre would run in the wrong list.
        ASSERT_NE(swatches, menu) << "the submenu opens";
        selectWithDown(swatches, "Centre…");
        QTest::keyClick(swatches, Qt::Key_Return);
    };
    const bool dialog =
        whenModal<TForm2>([](TForm2& selector) { click(selector.Button1); }, byKeys);
    EXPECT_TRUE(dialog) << "the colour dialog opens";
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<QObject*>(), form().CCPanel);
}

// Each entry raises the click of its own control, with that control as Sender, so it takes the
// binding of the form definition; what the handler then does shows that it ran.
TEST_F(WindowCommandsTest, EachStripCommandInTheMenuRaisesItsControlsClick) {
    // Two engines with the same seed: one feeds the window, the other predicts its colours. Each
    // check advances the second by one pattern, so the random cases must run in the order listed,
    // with no other draw between them.
    randomGenerator().seed(5);
    tesvel::RandomEngine expected(5);
    const ColorValue red = rgb(255, 0, 0);
    struct Case {
        QString entry;
        QObject* control;
        std::function<void()> check;
    };
    // The order carries state along: Create Tesvel paints the colours that Random WP left in the
    // swatches, and the swatch cases, which turn them red, are added last.
    std::vector<Case> cases{
        {"Random 4", form().SpeedButton3,
         [&] { EXPECT_EQ(swatchColors(), tesvel::Random4(expected)); }},
        {"Random 9", form().SpeedButton4,
         [&] { EXPECT_EQ(swatchColors(), tesvel::Random9(expected)); }},
        {"Random WP", form().SpeedButton5,
         [&] { EXPECT_EQ(swatchColors(), tesvel::RandomWP(expected)); }},
        {"Create Tesvel", form().SpeedButton1,
         [&] {
             // Looked up after the click, because there may be no bitmap before a picture is
             // painted.
             const TBitmap* bitmap = form().Image1->Picture().Bitmap();
             ASSERT_NE(bitmap, nullptr);
             EXPECT_EQ(*bitmap->Raster(), expectedRaster(swatchColors()));
         }},
        {"Save temp.bmp", form().SpeedButton2, [&] { EXPECT_TRUE(QFile::exists(tempBmpPath())); }},
    };
    const QString places[] = {"Top left",    "Top centre",    "Top right",
                              "Centre left", "Centre",        "Centre right",
                              "Bottom left", "Bottom centre", "Bottom right"};
    // The labels and swatches() must run in the same order, row by row. The swatch is captured by
    // value, as the loop's variable is gone when the check runs.
    for (std::size_t i = 0; i < 9; ++i) {
        TPanel* swatch = swatches()[i];
        cases.push_back({"Set colour/" + places[i] + "…", swatch,
                         [swatch, red] { EXPECT_EQ(swatch->Color(), red); }});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        // A new spy for each case, so the count starts at zero and must end at exactly one.
        QSignalSpy clicks(c.control, SIGNAL(Click(QObject*)));
        // The colour dialog keeps its positions: red from the first swatch on.
        const bool dialog = whenModal<TForm2>(
            [](TForm2& selector) {
                // End moves the first bar to its maximum and Home the others to their minimum,
                // which has to come out as rgb(255, 0, 0).
                QTest::keyClick(selector.ScrollBar1, Qt::Key_End);
                QTest::keyClick(selector.ScrollBar2, Qt::Key_Home);
                QTest::keyClick(selector.ScrollBar3, Qt::Key_Home);
                click(selector.Button1);
            },
            [&] { fromMenu(c.entry); });
        // Only the swatches are panels, so the colour dialog must open for "Set colour/Top left…"
        // and must not for "Random 4".
        EXPECT_EQ(dialog, qobject_cast<TPanel*>(c.control) != nullptr);
        ASSERT_EQ(clicks.size(), 1);
        EXPECT_EQ(clicks.at(0).at(0).value<QObject*>(), c.control);
        c.check();
    }
}

TEST_F(WindowCommandsTest, TheNewShortcutsAreTheWindowsOnlyKeys) {
    // Keys may belong to actions or to separate shortcut objects, so both are gathered. The set
    // ignores order and counts a key found twice once; an added key fails the test as surely as a
    // missing one.
    std::set<QString> keys;
    for (const QAction* action : form().findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts()) {
            keys.insert(key.toString());
        }
    }
    for (const QShortcut* shortcut : form().findChildren<QShortcut*>()) {
        for (const QKeySequence& key : shortcut->keys()) {
            keys.insert(key.toString());
        }
    }
    EXPECT_EQ(keys, (std::set<QString>{"Ctrl+Shift+S", "Ctrl+C", "Ctrl+V", "Ctrl+Z", "Ctrl+Shift+Z",
                                       "Ctrl+Y", "Ctrl+O", "Menu", "Shift+F10"}));
    for (const QWidget* widget : form().findChildren<QWidget*>()) {
        // Children that live in a window of their own, such as menus, are passed over; they need
        // the focus for their keys.
        if (widget->window() == &form()) {
            EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << widget->objectName().toStdString();
        }
    }
}

TEST_F(WindowCommandsTest, SwatchesAndPictureHaveAccessibleNames) {
    const QString names[] = {"Top left colour",    "Top centre colour",    "Top right colour",
                             "Centre left colour", "Centre colour",        "Centre right colour",
                             "Bottom left colour", "Bottom centre colour", "Bottom right colour"};
    // Pairs by index, so the names must follow the order of swatches().
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(swatches()[i]->accessibleName(), names[i]);
    }
    EXPECT_EQ(form().Image1->accessibleName(), "Picture");
}

TEST_F(WindowCommandsTest, CtrlCCopiesThePictureAsAnImageOnceThereIsOne) {
    QGuiApplication::clipboard()->setText("before");
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), "before") << "no picture yet: the clipboard is left alone";

    // The three channels differ in both colours, so a copy with channels swapped would not match.
    paintAllSwatches(rgb(200, 10, 60));
    form().ULPanel->setColor(rgb(0, 90, 255));
    click(form().SpeedButton1);
    press(Qt::Key_C, Qt::ControlModifier);
    const QImage copied = clipboardImage();
    const tesvel::Raster& raster = *form().Image1->Picture().Bitmap()->Raster();
    ASSERT_EQ(copied.size(), QSize(200, 100));
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const ColorValue c = raster.pixel(x, y);
            // Fatal, so a wrong image stops at its first bad pixel instead of reporting up to
            // 20,000 failures.
            ASSERT_EQ(copied.pixel(x, y),
                      qRgb(tesvel::channel(c, 0), tesvel::channel(c, 1), tesvel::channel(c, 2)))
                << x << ", " << y;
        }
    }
    // Emptied first, so that the image left by Ctrl+C cannot satisfy the check of the menu entry.
    QGuiApplication::clipboard()->clear();
    fromMenu("Copy Image");
    EXPECT_EQ(clipboardImage(), copied) << "the menu entry copies the same";
}

// The text runs as it stands: the renderer makes the very picture on screen.
TEST_F(WindowCommandsTest, CopyColoursGivesTheCommandForThePictureOnScreen) {
    // Nine different colours, so a changed order shows; those such as #0000ff also show whether
    // leading zeros are kept.
    const char* colours[] = {"#ff0000", "#808080", "#00ff00", "#102030", "#123456",
                             "#a0b0c0", "#0000ff", "#000000", "#ffffff"};
    for (std::size_t i = 0; i < 9; ++i) {
        const QColor c(colours[i]);
        swatches()[i]->setColor(rgb(c.red(), c.green(), c.blue()));
    }
    QString expected = "tesvel-render -s 200x100";
    for (const char* colour : colours) {
        // Quoted because a shell takes a word that starts with # as the beginning of a comment,
        // which would drop the colours.
        expected += QStringLiteral(" '%1'").arg(colour);
    }
    fromMenu("Copy Colours");
    EXPECT_EQ(clipboardText(), expected) << "before any picture: the swatches";

    click(form().SpeedButton1);
    form().CCPanel->setColor(rgb(1, 2, 3));
    fromMenu("Copy Colours");
    ASSERT_EQ(clipboardText(), expected) << "the picture's colours, not the changed swatch";

    QString command = clipboardText();
    // Puts the binary named by the macro in place of the bare command, so the run does not depend
    // on the search path.
    command.replace("tesvel-render", TESVEL_RENDER_BINARY);
    QProcess shell;
    // The added option sends the image to standard output, where it is read back without a file.
    shell.start("sh", {"-c", command + " -o -"});
    ASSERT_TRUE(shell.waitForFinished(30'000));
    EXPECT_EQ(shell.exitCode(), 0);
    // Encodes the picture on screen for a byte by byte comparison, so headers must agree as well
    // as pixels. The length is passed explicitly below, since a BMP contains zero bytes that would
    // otherwise end the array early.
    const std::vector<std::uint8_t> bmp =
        tesvel::formats::encodeBmp(*form().Image1->Picture().Bitmap()->Raster());
    EXPECT_EQ(shell.readAllStandardOutput(), QByteArray(reinterpret_cast<const char*>(bmp.data()),
                                                        static_cast<qsizetype>(bmp.size())));
}

}  // namespace
