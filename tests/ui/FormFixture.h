#pragma once

#include "ui/Main.h"
#include "ui/RGB_Colo.h"
#include "ui/framework/TApplication.h"

#include <QByteArray>
#include <QPoint>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <functional>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class QProgressDialog;

// The title and text of a message box.
struct Box {
    QString title;
    QString text;
};

// A left click on a widget, in its middle unless `at` says where, sent through its window as
// the window system sends it: a window blocked by a modal dialog does not get it.
void click(QWidget* widget, std::optional<QPoint> at = std::nullopt);

// Does `action`; on the first modal window that shows meanwhile and passes `isIt`, runs `steps`,
// which must close it. Whether the steps ran.
bool whenModal(const std::function<bool(QWidget*)>& isIt,
               const std::function<void(QWidget&)>& steps, const std::function<void()>& action);

// The same for the first modal window of one class.
template <typename Window>
bool whenModal(const std::function<void(Window&)>& steps, const std::function<void()>& action) {
    return whenModal([](QWidget* w) { return qobject_cast<Window*>(w) != nullptr; },
                     [&](QWidget& w) { steps(*qobject_cast<Window*>(&w)); }, action);
}

// The whole of a file; empty when it cannot be read.
QByteArray readAll(const QString& path);
// Makes a file hold exactly `bytes`; whether it does.
bool writeAll(const QString& path, const QByteArray& bytes);

// This process's environment without any of the settings that name a display.
QProcessEnvironment environmentWithoutDisplay();

// Does `action` and answers the message box it opens with OK; nullopt if none opened.
std::optional<Box> catchBox(const std::function<void()>& action);

// The progress dialog among the children of `parent` once it shows; nullptr where none shows
// within `timeoutMs`.
QProgressDialog* shownProgress(const QWidget& parent, int timeoutMs);

// A new application object, named after this test program as the title of its boxes.
std::unique_ptr<TApplication> makeApplication();

// An application with both forms, created as at start-up, the main window shown, and the home
// folder pointing at a fresh temporary folder.
class FormFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TForm1& form() { return *Form1; }
    // Keys and shortcuts reach only the active window. A window manager gives the window its
    // activation back when the person clicks it or a window shown above it goes; the offscreen
    // platform has none, so this does. An open menu keeps the keys. Whether the window is active.
    bool activateForm();

    // The nine swatches in reading order: upper left, upper centre, ... lower right.
    std::array<TPanel*, 9> swatches();
    // The colours the nine swatches hold now.
    tesvel::SeedColors swatchColors();
    void paintAllSwatches(tesvel::ColorValue color);
    QString homePath() const { return home_.path(); }
    void setHome(const QString& path);

    std::unique_ptr<TApplication> application_;

private:
    QTemporaryDir home_;
    QByteArray savedHome_;
};
