/*
 * Starts the real forms for a test and lets the test work them from outside. SetUp moves HOME to a
 * temporary folder before it touches settings or forms, and TearDown puts it back once the
 * application is gone. The helpers that deal with dialogs start a timer before they run the
 * action: a modal dialog holds the action up in its own event loop, and the timer still fires
 * there.
 */
#include "tests/ui/FormFixture.h"

#include "ui/ExportDialog.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSettings>
#include <QTest>
#include <QTimer>

namespace {

// Qt's application objects go on using argc and argv after construction, so these live as long as
// the program and not just through makeApplication().
int argc = 1;
char program[] = "ui_tests";
char* argv[] = {program, nullptr};

}  // namespace

QProgressDialog* shownProgress(const QWidget& parent, int timeoutMs) {
    QProgressDialog* progress = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            // The search runs afresh at each check, as the dialog may be made only after the wait
            // began.
            progress = parent.findChild<QProgressDialog*>();
            return progress != nullptr && progress->isVisible();
        },
        timeoutMs);
    return shown ? progress : nullptr;
}

std::unique_ptr<TApplication> makeApplication() {
    return std::make_unique<TApplication>(argc, argv);
}

void FormFixture::SetUp() {
    ASSERT_TRUE(home_.isValid());
    savedHome_ = qgetenv("HOME");
    setHome(home_.path());
    QSettings(ExportDialog::SettingsOrganisation, ExportDialog::SettingsApplication).clear();
    application_ = makeApplication();
    application_->CreateForm(Form1);
    application_->CreateForm(Form2);
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
}

void FormFixture::TearDown() {
    application_.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    qputenv("HOME", savedHome_);
}

bool FormFixture::activateForm() {
    if (QApplication::activeWindow() == &form() || QApplication::activePopupWidget() != nullptr) {
        return true;
    }
    form().activateWindow();
    // The platform knows of it before the widgets do, and their shortcuts ask the widgets.
    return QTest::qWaitFor([this] { return QApplication::activeWindow() == &form(); });
}

std::array<TPanel*, 9> FormFixture::swatches() {
    TForm1& f = form();
    return {f.ULPanel, f.UCPanel, f.URPanel, f.CLPanel, f.CCPanel,
            f.CRPanel, f.DLPanel, f.DCPanel, f.DRPanel};
}

tesvel::SeedColors FormFixture::swatchColors() {
    // SeedColors is filled by position, so swatches() must keep the order of its members: s[2],
    // the upper right, goes into the third.
    const std::array<TPanel*, 9> s = swatches();
    return {s[0]->Color(), s[1]->Color(), s[2]->Color(), s[3]->Color(), s[4]->Color(),
            s[5]->Color(), s[6]->Color(), s[7]->Color(), s[8]->Color()};
}

void FormFixture::paintAllSwatches(tesvel::ColorValue color) {
    for (TPanel* swatch : swatches()) {
        swatch->setColor(color);
    }
}

void FormFixture::setHome(const QString& path) { qputenv("HOME", path.toLocal8Bit()); }

void click(QWidget* widget, std::optional<QPoint> at) {
    // The event goes to the top-level window, so the point is in that window's coordinates. The
    // window needs its native handle, which it has once it has been shown.
    QWidget* window = widget->window();
    const QPoint point = widget->mapTo(window, at.value_or(widget->rect().center()));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
}

bool whenModal(const std::function<bool(QWidget*)>& isIt,
               const std::function<void(QWidget&)>& steps, const std::function<void()>& action) {
    bool ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The timer goes on firing until action() returns, so `ran` keeps the steps from running
        // again on a later window.
        if (!ran && modal != nullptr && modal->isVisible() && isIt(modal)) {
            ran = true;
            steps(*modal);
        }
    });
    poll.start(10);
    action();
    return ran;
}

std::optional<Box> catchBox(const std::function<void()>& action) {
    std::optional<Box> box;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // There is no such guard here: a second box would be answered too, and the result is
            // the last one seen.
            box = Box{shown->windowTitle(), shown->text()};
            shown->accept();
        }
    });
    poll.start(10);
    action();
    return box;
}

QProcessEnvironment environmentWithoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
        environment.remove(name);
    }
    return environment;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Opening for writing only cuts an old file to nothing first, and a short write gives false.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
