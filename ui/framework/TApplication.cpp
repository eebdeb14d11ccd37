#include "ui/framework/TApplication.h"

#include "ui/framework/Dispatch.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

TApplication* Application = nullptr;

namespace {

// The program file's name without folder and extension, first letter as stored, the rest lower.
QString titleFromProgram(const char* program) {
    const QString name = QFileInfo(QString::fromLocal8Bit(program)).completeBaseName();
    return name.left(1) + name.mid(1).toLower();
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : qt_(argc, argv), title_(titleFromProgram(argc > 0 ? argv[0] : "")) {
    // Closing the main form is what ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);
    Application = this;
}

TApplication::~TApplication() {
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
