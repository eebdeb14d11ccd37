#pragma once

#include "ui/Notice.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <deque>
#include <optional>

class QAction;
class QActionGroup;
class QDBusPendingCallWatcher;
class QMenu;
class QWidget;

// "New Wallpaper Automatically": how often the user's systemd runs tesvel-wallpaper.service,
// which `tesvel --set-wallpaper` makes the wallpaper. The state is the user manager's, asked each
// time the submenu opens; a choice writes the user's drop-in for the timer and asks the manager,
// over the session bus, to reload and to enable, start, disable or stop the units. Nothing here
// blocks the event loop; where no manager answers, a box gives the systemctl command instead.
class WallpaperSchedule : public QObject {
    Q_OBJECT

public:
    enum Choice { Off, EveryHour, EveryDay, AtEachLogin };
    Q_ENUM(Choice)

    // Long enough for a manager that is busy starting the session, short enough not to look hung.
    static constexpr int DefaultCallTimeoutMs = 5000;

    // The submenu is made in `window`, which the boxes stand beside.
    explicit WallpaperSchedule(QWidget* window);

    QMenu* menu() const { return menu_; }
    void setCallTimeout(int milliseconds) { callTimeoutMs_ = milliseconds; }

    // The user's own units, ~/.config/systemd/user, where the timer's drop-in goes.
    static QString unitFolder();
    // The command that does what `choice` asks of the manager.
    static QString command(Choice choice);

signals:
    // The manager's state is read and checked, or none is checked where it could not be read.
    void stateRead();
    // A choice has ended, however it ended, and any outcome worth telling is told.
    void done();

private:
    struct Step {
        QString method;
        QVariantList arguments;
    };

    void readState();
    void gotTimerState(QDBusPendingCallWatcher* watcher);
    void gotServiceState(QDBusPendingCallWatcher* watcher);
    // Asks the manager for `unit`'s state as part of reading `reading`, and hands the answer to
    // `got` unless a newer reading or a choice has begun since.
    void askState(const QString& unit, int reading,
                  void (WallpaperSchedule::*got)(QDBusPendingCallWatcher*));
    void show(std::optional<Choice> choice);
    void choose(Choice choice);
    void runNext();
    void stepEnded(QDBusPendingCallWatcher* watcher);
    void end(const QString& problem);
    QDBusPendingCallWatcher* call(const QString& method, const QVariantList& arguments);
    void tell(const QString& text);

    QWidget* window_;
    QMenu* menu_;
    QActionGroup* choices_;
    int callTimeoutMs_ = DefaultCallTimeoutMs;
    std::deque<Step> steps_;  // what is still to be asked for the choice being made
    Choice choosing_ = Off;
    bool busy_ = false;
    int reading_ = 0;  // the latest reading of the state; older answers are dropped
    Notice notice_;
};
