#pragma once

#include <QApplication>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

// The application object: owns the forms, runs the event loop and is the default handler for
// failures raised inside event handlers.
class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();

    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Creates a form owned by the application; the first one created is the main form.
    template <typename Form>
    void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>();
        reference = form.get();
        adopt(std::move(form));
    }

    // Runs createForms; a failure there shows "Application Error" and gives exit code 1.
    // Otherwise shows the main form and runs the loop until the main form closes: exit code 0.
    int Start(const std::function<void()>& createForms);
    int Run();

    QWidget* MainForm() const { return mainForm_; }

    // A modal critical box with one OK button: the message with a full stop appended.
    void ShowException(const QString& message);

private:
    void adopt(std::unique_ptr<QWidget> form);

    QApplication qt_;
    QString title_;
    std::vector<std::unique_ptr<QWidget>> forms_;  // after qt_: destroyed before it
    QWidget* mainForm_ = nullptr;
};

extern TApplication* Application;
