/*
 * Drives the export dialog through simulated keys and mouse clicks. inDialog opens it and hands it
 * to a test's steps, which can fill the fields and call exportNow. That presses Enter inside
 * boxesDuring, whose timer records and answers message boxes while the export is waited for.
 */
#include "tests/ui/ExportFixture.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

void ExportFixture::SetUp() {
    FormFixture::SetUp();
    ASSERT_TRUE(QDir(homePath()).mkpath("Pictures"));
}

void ExportFixture::inDialog(const std::function<void(ExportDialog&)>& steps) {
    // Without a window manager nothing gives the window back its activation after a dialog.
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    const auto stepsThatClose = [&steps](ExportDialog& dialog) {
        // Keys and shortcuts reach only the active window. The platform activates the dialog's
        // window after it is shown, and the widgets learn of it later still on a busy machine.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }))
            << "the dialog became active";
        steps(dialog);
        // Steps that leave the dialog open are a failure, but it is still closed here, so that its
        // modal state does not outlast the call.
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            dialog.reject();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 60'000));
        }
    };
    const bool opened = whenModal<ExportDialog>(stepsThatClose, [this] {
        QTest::keyClick(form().windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    });
    ASSERT_TRUE(opened) << "the dialog did not open";
}

void ExportFixture::type(QWidget* field, const QString& text) {
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

void ExportFixture::fill(ExportDialog& dialog, int width, int height, const QString& fileName) {
    type(dialog.WidthBox, QString::number(width));
    type(dialog.HeightBox, QString::number(height));
    type(dialog.FileNameEdit, fileName);
    // Catches numbers that a box refused or limited to its range. A failed ASSERT leaves only this
    // function, so the caller's steps go on.
    ASSERT_EQ(dialog.WidthBox->value(), width);
    ASSERT_EQ(dialog.HeightBox->value(), height);
}

ExportFixture::Answer ExportFixture::press(int button) {
    return [button](QMessageBox& box) {
        QAbstractButton* pressed = box.button(static_cast<QMessageBox::StandardButton>(button));
        if (pressed == nullptr) {
            box.accept();
            return;
        }
        QTest::mouseClick(pressed, Qt::LeftButton);
    };
}

ExportFixture::Answer ExportFixture::escape() {
    return [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); };
}

// The timer fires only while `action` runs an event loop, and boxes shown after it returns are not
// seen.
std::vector<Box> ExportFixture::boxesDuring(const std::function<void()>& action,
                                            const Answer& answer) {
    std::vector<Box> boxes;
    // Keeps a box that is still closing at the next tick from being answered twice. The pointer
    // clears itself when the box is destroyed, so a new box at the same address still counts.
    QPointer<QMessageBox> answered;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (shown == nullptr || shown == answered || !shown->isVisible()) {
            return;
        }
        answered = shown;
        // Recorded before the answer, which may close the box.
        boxes.push_back({shown->windowTitle(), shown->text().remove(QChar(0x200B))});
        if (answer) {
            answer(*shown);
        } else {
            shown->accept();
        }
    });
    poll.start(10);
    action();
    return boxes;
}

std::vector<Box> ExportFixture::exportNow(ExportDialog& dialog, const Answer& answer) {
    return boxesDuring(
        [&] {
            QTest::keyClick(dialog.FileNameEdit, Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    // The export dialog may be the active modal widget itself, so only a message
                    // box prolongs the wait. Enabled fields alone are not enough: a box still open
                    // would go unanswered once the timer is gone.
                    const QWidget* modal = QApplication::activeModalWidget();
                    return idle(dialog) && (modal == nullptr || !modal->inherits("QMessageBox"));
                },
                60'000));
        },
        answer);
}

void ExportFixture::expectNothingIn(const QString& folder) {
    // Hidden entries count too, so a leftover dot file fails the test. A folder that does not
    // exist lists nothing and passes.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
}
