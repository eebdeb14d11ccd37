#include "ui/framework/TApplication.h"

#include "ui/framework/Dispatch.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

TApplication* Application = nullptr;

namespace {

// The program file's name without folder and extension, first letter as stored, the rest lower.
QString titleFromProgram(const char* program) {
    const QString name = QFileInfo(QString::fromLocal8Bit(program)).completeBaseName();
    return name.left(1) + name.mid(1).toLower();
}

// Qt 6.4's Wayland client has two races in its own teardown. A window destroyed while the
// compositor's answer to its last frame is on the way is freed twice (an abort), and a display
// torn down within moments of the event loop's last turn can hang for ever: its event thread
// leaves the read the loop handed it unfinished, and its second event thread waits for that
// read. Both answers come within a frame or two, so a short pause before the windows go lets
// them arrive first.
void letTheWaylandClientSettle() {
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        QThread::msleep(50);
    }
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : qt_(argc, argv), title_(titleFromProgram(argc > 0 ? argv[0] : "")) {
    // Closing the main form is what ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);
    Application = this;
}

TApplication::~TApplication() {
    letTheWaylandClientSettle();
    forms_.clear();
    Application = nullptr;
}

void TApplication::adopt(std::unique_ptr<QWidget> form) {
    if (mainForm_ == nullptr) {
        mainForm_ = form.get();
    }
    forms_.push_back(std::move(form));
}

int TApplication::Start(const std::function<void()>& createForms) {
    try {
        createForms();
    } catch (const std::exception& failure) {
        QMessageBox::critical(nullptr, QStringLiteral("Application Error"),
                              QString::fromUtf8(failure.what()));
        return 1;
    }
    return Run();
}

int TApplication::Run() {
    if (mainForm_ != nullptr) {
        mainForm_->show();
    }
    return QApplication::exec();
}

void TApplication::ShowException(const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), title_, message + QLatin1Char('.'));
}

void showHandlerFailure(const char* message) noexcept {
    try {
        if (Application != nullptr) {
            Application->ShowException(QString::fromUtf8(message));
        }
    } catch (...) {
        // Nothing is left to tell the user with; the event loop goes on.
    }
}
