/*
 * Drives the modal colour dialog through simulated keys, clicks and wheel turns, and checks the
 * colour that the clicked swatch ends up with. Tests go through select(), which clicks a swatch
 * and runs its steps from a timer, because the click does not return until the dialog has closed.
 * The steps move three bars with positions 0 to 4, each giving a channel the level position * 255
 * / 4, cut to a whole number. They must end by closing the dialog, or the click never returns. The
 * same dialog serves repeated openings within a test, so the bars keep the positions left by the
 * previous one.
 */
#include "tests/ui/FormFixture.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <array>
#include <functional>

namespace {

using tesvel::Black;
using tesvel::rgb;
using tesvel::White;

class ColorSelectorTest : public FormFixture {
protected:
    // Clicks a swatch and, once the dialog is up and modal, runs `steps` on it; the steps must
    // close it. Fails if the dialog never shows.
    void select(TPanel* swatch, const std::function<void(TForm2&)>& steps) {
        // Both locals are captured by reference. That holds because the timer is destroyed on
        // return, so no tick can outlive them.
        bool ran = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The steps send events and may let the timer tick again while the dialog is still up.
            // The flag is set before they run, so they run once.
            if (!ran && Form2->isVisible() && QApplication::activeModalWidget() == Form2) {
                ran = true;
                steps(*Form2);
            }
        });
        // Started before the click, since only the event loop running inside the click can deliver
        // the ticks.
        poll.start(10);
        click(swatch);
        EXPECT_TRUE(ran) << "the dialog did not open";
        EXPECT_FALSE(Form2->isVisible());
    }

    // Home takes the bar to its minimum whatever it held before, so the count of Right presses
    // equals the position: 3 is Home and three presses.
    static void setPosition(TScrollBar* bar, int position) {
        QTest::keyClick(bar, Qt::Key_Home);
        for (int i = 0; i < position; ++i) {
            QTest::keyClick(bar, Qt::Key_Right);
        }
        // A position out of reach, such as 5 on a bar that ends at 4, fails here. The assertion
        // leaves this helper only, and the caller's steps go on to close the dialog.
        ASSERT_EQ(bar->Position(), position);
    }

    static void setPositions(TForm2& dialog, int red, int green, int blue) {
        setPosition(dialog.ScrollBar1, red);
        setPosition(dialog.ScrollBar2, green);
        setPosition(dialog.ScrollBar3, blue);
    }

    // A click on one of the bar's two arrow buttons, as the mouse gives it.
    static void clickArrow(QScrollBar* bar, bool right) {
        // The points lie 2 pixels in from the left edge and 3 from the width on the right, inside
        // the arrow buttons and clear of the slider between them.
        click(bar, QPoint(right ? bar->width() - 3 : 2, bar->height() / 2));
    }

    static void ok(TForm2& dialog) { click(dialog.Button1); }
};

TEST_F(ColorSelectorTest, FirstOpeningIsBlackAndOkMakesAWhiteSwatchBlack) {
    select(form().ULPanel, [](TForm2& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "RGB Color Selector");
        EXPECT_EQ(dialog.ScrollBar1->Position(), 0);
        EXPECT_EQ(dialog.ScrollBar2->Position(), 0);
        // All three bars at 0 mean black, so OK without touching anything still recolours the
        // white swatch.
        EXPECT_EQ(dialog.ScrollBar3->Position(), 0);
        EXPECT_EQ(dialog.Panel1->Color(), Black);
        EXPECT_EQ(dialog.SelectedColor, Black);
        ok(dialog);
    });
    EXPECT_EQ(form().ULPanel->Color(), Black);
}

TEST_F(ColorSelectorTest, PositionsGiveTruncatedLevelsInTheirChannels) {
    struct Case {
        int red, green, blue;
        tesvel::ColorValue expected;
    };
    select(form().CCPanel, [](TForm2& dialog) {
        // Red is the lowest byte of a colour value. Positions 1, 2, 3 give 63, 127, 191, which are
        // 0x3F, 0x7F, 0xBF, so the whole value reads 0xBF7F3F with blue first.
        for (const Case& c : {Case{1, 2, 3, 0xBF7F3F}, Case{4, 4, 4, White}, Case{0, 0, 0, Black},
                              Case{4, 0, 0, rgb(255, 0, 0)}, Case{0, 1, 0, rgb(0, 63, 0)},
                              Case{0, 0, 2, rgb(0, 0, 127)}, Case{3, 3, 3, rgb(191, 191, 191)}}) {
            setPositions(dialog, c.red, c.green, c.blue);
            EXPECT_EQ(dialog.SelectedColor, c.expected) << c.red << c.green << c.blue;
            EXPECT_EQ(dialog.Panel1->Color(), c.expected) << "the preview follows";
        }
        ok(dialog);
    });
    // The swatch takes the colour of the last case, 3, 3, 3, and not one shown on the way.
    EXPECT_EQ(form().CCPanel->Color(), rgb(191, 191, 191));
}

TEST_F(ColorSelectorTest, EveryPositionOfEveryBarGivesOneOfFiveLevels) {
    constexpr std::array levels{0, 63, 127, 191, 255};
    select(form().CCPanel, [&](TForm2& dialog) {
        for (int position = 0; position <= 4; ++position) {
            setPositions(dialog, position, position, position);
            // One channel is enough to read, as the comparison with the grey rgb(level, level,
            // level) below covers the other two.
            const int level = tesvel::channel(dialog.SelectedColor, 0);
            EXPECT_EQ(level, levels[static_cast<std::size_t>(position)]);
            EXPECT_EQ(dialog.SelectedColor, rgb(level, level, level));
        }
        ok(dialog);
    });
}

TEST_F(ColorSelectorTest, TheWindowsCloseCommandStillRecoloursTheSwatch) {
    select(form().DRPanel, [](TForm2& dialog) {
        setPosition(dialog.ScrollBar1, 4);
        // Closes without pressing OK. The swatch must still take the colour, so there is no way to
        // leave the dialog that cancels the choice.
        dialog.close();
    });
    EXPECT_EQ(form().DRPanel->Color(), rgb(255, 0, 0));
}

TEST_F(ColorSelectorTest, EscapeDoesNotCloseTheDialog) {
    select(form().DRPanel, [](TForm2& dialog) {
        // Were Escape to close the dialog, the check that follows would fail while the dialog is
        // hidden.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        ok(dialog);
    });
}

TEST_F(ColorSelectorTest, TheNextOpeningStartsFromThePositionsLeftByTheLast) {
    select(form().UCPanel, [](TForm2& dialog) {
        setPositions(dialog, 1, 2, 3);
        ok(dialog);
    });
    // None of 1, 2, 3 is a level the bars can give, so a dialog that started from the swatch's own
    // colour would be noticed.
    form().DCPanel->setColor(rgb(1, 2, 3));
    select(form().DCPanel, [](TForm2& dialog) {
        EXPECT_EQ(dialog.ScrollBar2->Position(), 2);
        EXPECT_EQ(dialog.Panel1->Color(), 0xBF7F3FU) << "the swatch's own colour is not shown";
        ok(dialog);
    });
    EXPECT_EQ(form().DCPanel->Color(), 0xBF7F3FU);
    EXPECT_EQ(form().UCPanel->Color(), 0xBF7F3FU);
}

TEST_F(ColorSelectorTest, AnArrowAtTheEndOfABarChangesNothing) {
    select(form().CLPanel, [](TForm2& dialog) {
        // The spy counts change signals, which tells a bar that stayed put from one that reported
        // a change without moving.
        QSignalSpy changes(dialog.ScrollBar1, &TScrollBar::Change);
        clickArrow(dialog.ScrollBar1, false);
        EXPECT_EQ(dialog.ScrollBar1->Position(), 0);
        EXPECT_EQ(changes.count(), 0);

        clickArrow(dialog.ScrollBar1, true);
        EXPECT_EQ(dialog.ScrollBar1->Position(), 1) << "an arrow click moves one step";
        EXPECT_EQ(changes.count(), 1);

        setPosition(dialog.ScrollBar1, 4);
        // Home and the Right presses in setPosition() have added signals of their own, so the
        // count starts again from zero.
        changes.clear();
        clickArrow(dialog.ScrollBar1, true);
        EXPECT_EQ(dialog.ScrollBar1->Position(), 4);
        EXPECT_EQ(changes.count(), 0);
        ok(dialog);
    });
}

TEST_F(ColorSelectorTest, TheMainWindowTakesNoInputWhileTheDialogIsOpen) {
    select(form().URPanel, [this](TForm2& dialog) {
        // These clicks go to the main window's own window handle, as real ones would, so it is
        // Qt's modal blocking that has to stop them.
        click(form().SpeedButton4);
        click(form().SpeedButton1);
        click(form().ULPanel);
        EXPECT_EQ(form().ULPanel->Color(), White) << "no preset ran";
        EXPECT_EQ(form().Image1->Picture().Bitmap(), nullptr) << "no generation ran";
        ok(dialog);
    });
    EXPECT_EQ(form().URPanel->Color(), Black);
}

TEST_F(ColorSelectorTest, TabMovesThroughTheBarsToOk) {
    select(form().CRPanel, [](TForm2& dialog) {
        dialog.ScrollBar1->setFocus();
        // The list ends with the bar the walk began on, so the last Tab proves that focus wraps
        // round from OK.
        for (QWidget* next : std::initializer_list<QWidget*>{dialog.ScrollBar2, dialog.ScrollBar3,
                                                             dialog.Button1, dialog.ScrollBar1}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), next);
        }
        ok(dialog);
    });
}

// Every swatch reaches the dialog through its own binding in the form definition.
TEST_F(ColorSelectorTest, EachOfTheNineSwatchesTakesTheDialogsColour) {
    paintAllSwatches(rgb(1, 2, 3));
    const std::array<TPanel*, 9> nine = swatches();
    for (std::size_t i = 0; i < nine.size(); ++i) {
        // The pair differs for each swatch, and blue is never 0. Swatch 0 gets red 0 and blue 1,
        // swatch 7 gets red 2 and blue 2, which is rgb(127, 0, 127).
        const int red = static_cast<int>(i % 5);
        const int blue = static_cast<int>(i / 5) + 1;
        select(nine[i], [&](TForm2& dialog) {
            setPositions(dialog, red, 0, blue);
            ok(dialog);
        });
        const auto level = [](int position) { return position * 255 / 4; };
        EXPECT_EQ(nine[i]->Color(), rgb(level(red), 0, level(blue)))
            << nine[i]->objectName().toStdString();
        // Only later swatches still hold the starting colour; earlier ones have taken their own.
        for (std::size_t later = i + 1; later < nine.size(); ++later) {
            EXPECT_EQ(nine[later]->Color(), rgb(1, 2, 3)) << "only the clicked swatch changes";
        }
    }
}

// A wheel turn, as the window system sends it over the middle of a widget.
void turnWheel(QWidget* widget, int degrees) {
    const QPointF middle = QRectF(widget->rect()).center();
    // Qt counts wheel angles in eighths of a degree, so 15 degrees, one notch of a common mouse,
    // is sent as 120.
    QWheelEvent wheel(middle, widget->mapToGlobal(middle), QPoint(), QPoint(0, degrees * 8),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

TEST_F(ColorSelectorTest, TheWheelTurnsAsOnAnyQtScrollBarWhileTheArrowKeysFollowTheArrow) {
    // A plain Qt bar with the same range and steps serves as the reference, so the test need not
    // fix how far or which way Qt moves for a turn.
    QScrollBar stock(Qt::Horizontal);
    stock.setRange(0, 4);
    stock.setSingleStep(1);
    stock.setPageStep(1);
    stock.setValue(2);
    select(form().CCPanel, [&](TForm2& dialog) {
        setPosition(dialog.ScrollBar1, 2);
        for (const int degrees : {-15, -15, 15, 15, 15}) {
            turnWheel(dialog.ScrollBar1, degrees);
            turnWheel(&stock, degrees);
            EXPECT_EQ(dialog.ScrollBar1->Position(), stock.value()) << degrees;
        }
        // Two turns one way and three back leave one over. Without this check, two bars that
        // ignored the wheel would agree at 2 and pass.
        EXPECT_NE(stock.value(), 2) << "the wheel moved it";

        setPosition(dialog.ScrollBar2, 2);
        QTest::keyClick(dialog.ScrollBar2, Qt::Key_Right);
        EXPECT_EQ(dialog.ScrollBar2->Position(), 3);
        QTest::keyClick(dialog.ScrollBar2, Qt::Key_Left);
        QTest::keyClick(dialog.ScrollBar2, Qt::Key_Left);
        EXPECT_EQ(dialog.ScrollBar2->Position(), 1);
        ok(dialog);
    });
}

TEST_F(ColorSelectorTest, EnterPressesTheFocusedOkButAnywhereElseDoesNothing) {
    select(form().ULPanel, [](TForm2& dialog) {
        for (QWidget* bar : {dialog.ScrollBar1, dialog.ScrollBar2, dialog.ScrollBar3}) {
            bar->setFocus();
            QTest::keyClick(bar, Qt::Key_Return);
            QTest::keyClick(bar, Qt::Key_Enter);
            EXPECT_TRUE(dialog.isVisible()) << bar->objectName().toStdString();
        }
        setPosition(dialog.ScrollBar3, 4);
        dialog.Button1->setFocus();
        QTest::keyClick(dialog.Button1, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible()) << "Enter on OK closes the dialog";
        // If Enter failed to close the dialog, OK does it here, so that the test reports a failure
        // and does not hang in the click.
        if (dialog.isVisible()) {
            ok(dialog);
        }
    });
    EXPECT_EQ(form().ULPanel->Color(), rgb(0, 0, 255)) << "closed by Enter on OK";
}

}  // namespace
