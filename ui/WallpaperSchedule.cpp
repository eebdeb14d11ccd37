/*
 * Shows and changes which of two systemd user units is enabled: the timer for every hour or every
 * day, the service for each login. Opening the menu asks the manager over the session bus for the
 * timer's state, then if need be the service's, and marks the matching entry. Choosing an entry
 * writes the timer's drop-in where the choice needs one, then sends a queue of manager calls, each
 * after the answer to the one before. reading_ tells outdated answers from current ones, and busy_
 * keeps reading and choosing out while the queue runs.
 */
#include "ui/WallpaperSchedule.h"

#include "fileio/SafeWrite.h"
#include "ui/BusWords.h"
#include "ui/MakeFolders.h"

#include <QAction>
#include <QActionGroup>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ManagerService = QStringLiteral("org.freedesktop.systemd1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString Timer = QStringLiteral("tesvel-wallpaper.timer");
const QString Service = QStringLiteral("tesvel-wallpaper.service");
// choose() builds this same path from Timer and writes there, so the two must change together.
const QString DropIn = QStringLiteral("tesvel-wallpaper.timer.d/schedule.conf");

// Larger than any drop-in this writes; a larger file is not ours to read.
constexpr qint64 DropInLimit = 4096;

// The errors that say no user manager is there to answer, as against one that said no.
bool meansNoManager(QDBusError::ErrorType type) {
    switch (type) {
        case QDBusError::ServiceUnknown:
        case QDBusError::UnknownObject:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownMethod:
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut:
        case QDBusError::NoServer:
        case QDBusError::Disconnected:
            return true;
        default:
            return false;
    }
}

QString phrase(const QDBusError& error) {
    return asPhrase(error.message().isEmpty() ? error.name() : error.message());
}

// The empty OnCalendar= clears the times set by the timer unit itself. In systemd a further
// OnCalendar= adds to the list, so without it "daily" would join the unit's own schedule instead
// of replacing it.
QByteArray dropInFor(WallpaperSchedule::Choice choice) {
    return QByteArrayLiteral(
               "# Written by Tesvel's \"New Wallpaper Automatically\".\n"
               "[Timer]\nOnCalendar=\nOnCalendar=") +
           (choice == WallpaperSchedule::EveryDay ? "daily" : "hourly") + "\n";
}

// Whether the drop-in this writes says every day; the timer's own default is every hour. Only a
// regular file is read, opened without waiting: a FIFO in its place would hold the window.
bool dropInSaysDaily() {
    const QByteArray name =
        QFile::encodeName(QDir(WallpaperSchedule::unitFolder()).filePath(DropIn));
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    QByteArray text(DropInLimit, '\0');
    // The type is checked on the open descriptor, so it is that of the very file then read.
    const ssize_t got = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
                            ? ::read(fd, text.data(), static_cast<std::size_t>(text.size()))
                            : -1;
    ::close(fd);
    // A failed check or read gives -1, which leaves an empty text and so the answer "not daily".
    text.truncate(std::max<qsizetype>(got, 0));
    bool daily = false;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("OnCalendar=")) {
            // The last line decides, as each one overwrites the result: the drop-in for every day
            // gives false at its empty OnCalendar= and then true at OnCalendar=daily.
            daily = line.trimmed() == "OnCalendar=daily";
        }
    }
    return daily;
}

}  // namespace

WallpaperSchedule::WallpaperSchedule(QWidget* window)
    : QObject(window),
      window_(window),
      menu_(new QMenu(tr("&New Wallpaper Automatically"), window)),
      choices_(new QActionGroup(this)),
      notice_(window) {
    const std::pair<Choice, QString> entries[] = {{Off, tr("&Off")},
                                                  {EveryHour, tr("Every &Hour")},
                                                  {EveryDay, tr("Every &Day")},
                                                  {AtEachLogin, tr("At Each &Login")}};
    // At most one entry is marked, and none while the state is unknown. Clicking the marked entry
    // clears its mark but still triggers it; the show() or readState() that follows sets the marks
    // right.
    choices_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const auto& entry : entries) {
        const Choice choice = entry.first;
        QAction* action = menu_->addAction(entry.second);
        action->setCheckable(true);
        action->setData(choice);
        choices_->addAction(action);
        connect(action, &QAction::triggered, this, [this, choice] { choose(choice); });
    }
    // Read at each opening, since the units can also be changed outside the program. Until the
    // answer comes, the menu shows the marks it had.
    connect(menu_, &QMenu::aboutToShow, this, &WallpaperSchedule::readState);
}

QString WallpaperSchedule::unitFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("systemd/user"));
}

// The shell counterpart of the steps in choose(), offered when no manager answers. Every hour and
// every day share one command, because the drop-in that tells them apart is already written by
// then and daemon-reload picks it up.
QString WallpaperSchedule::command(Choice choice) {
    switch (choice) {
        case Off:
            return QStringLiteral("systemctl --user disable --now %1 %2").arg(Timer, Service);
        case EveryHour:
        case EveryDay:
            return QStringLiteral(
                       "systemctl --user daemon-reload && systemctl --user disable %1 "
                       "&& systemctl --user enable --now %2")
                .arg(Service, Timer);
        case AtEachLogin:
            return QStringLiteral("systemctl --user disable --now %1 && systemctl --user enable %2")
                .arg(Timer, Service);
    }
    return {};
}

// Returns at once; the answer, an error or the timeout arrives through the watcher's finished
// signal, and the handler connected to it must delete the watcher.
QDBusPendingCallWatcher* WallpaperSchedule::call(const QString& method,
                                                 const QVariantList& arguments) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(ManagerService, ManagerPath, ManagerInterface, method);
    message.setArguments(arguments);
    return new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(message, callTimeoutMs_), this);
}

void WallpaperSchedule::readState() {
    // Between two steps the units may be half changed, so their state would match no choice; end()
    // sets the marks instead.
    if (busy_) {
        return;
    }
    askState(Timer, ++reading_, &WallpaperSchedule::gotTimerState);
}

void WallpaperSchedule::askState(const QString& unit, int reading,
                                 void (WallpaperSchedule::*got)(QDBusPendingCallWatcher*)) {
    auto* watcher = call(QStringLiteral("GetUnitFileState"), {unit});
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, reading, got](QDBusPendingCallWatcher* w) {
                // Only the latest reading may set the marks. If the menu is opened twice quickly,
                // the answer to reading 1 comes when reading_ is already 2 and is dropped, without
                // a stateRead.
                if (reading == reading_ && !busy_) {
                    (this->*got)(w);
                } else {
                    w->deleteLater();
                }
            });
}

void WallpaperSchedule::gotTimerState(QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    const QDBusPendingReply<QString> reply = *watcher;
    if (reply.isError()) {
        // An error leaves the state unknown, which is shown as no mark at all instead of as Off.
        show(std::nullopt);
        emit stateRead();
        return;
    }
    // An enabled timer settles it: the service is not asked about, and the drop-in tells the day
    // from the hour.
    if (reply.value() == QLatin1String("enabled")) {
        show(dropInSaysDaily() ? EveryDay : EveryHour);
        emit stateRead();
        return;
    }
    // Passes reading_ unchanged, as this is the second half of the same reading; a newer one makes
    // this answer outdated too.
    askState(Service, reading_, &WallpaperSchedule::gotServiceState);
}

void WallpaperSchedule::gotServiceState(QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    const QDBusPendingReply<QString> reply = *watcher;
    // Reached only when the timer is not enabled, so any service state other than "enabled" means
    // Off.
    show(reply.isError()
             ? std::nullopt
             : std::optional(reply.value() == QLatin1String("enabled") ? AtEachLogin : Off));
    emit stateRead();
}

void WallpaperSchedule::show(std::optional<Choice> choice) {
    for (QAction* action : choices_->actions()) {
        // setChecked does not emit triggered, so marking an entry here does not start choose().
        action->setChecked(choice && action->data().toInt() == *choice);
    }
}

void WallpaperSchedule::choose(Choice choice) {
    if (busy_) {
        return;
    }
    // The drop-in comes before any call to the manager: if it cannot be written, the units are
    // left as they were. The other choices leave an existing drop-in in place, as the timer is
    // then disabled.
    if (choice == EveryHour || choice == EveryDay) {
        const QString folder = QDir(unitFolder()).filePath(Timer + QStringLiteral(".d"));
        const QByteArray content = dropInFor(choice);
        const QString file = QDir(folder).filePath(QStringLiteral("schedule.conf"));
        QString problem = makeFolders(folder);
        if (problem.isEmpty()) {
            const tesvel::fileio::WriteResult written = tesvel::fileio::writeFile(
                QFile::encodeName(file).toStdString(),
                std::span(reinterpret_cast<const std::uint8_t*>(content.constData()),
                          static_cast<std::size_t>(content.size())),
                tesvel::fileio::FifoWithoutReader::Refuse);
            if (!written.ok()) {
                problem = QString::fromStdString(written.reason());
            }
        }
        if (!problem.isEmpty()) {
            tell(tr("The schedule could not be written to %1: %2.")
                     .arg(QDir::toNativeSeparators(file), problem));
            // The click has already moved the mark, so the true state is read back.
            readState();
            emit done();
            return;
        }
    }
    const QVariantList timer{QStringList{Timer}};
    const QVariantList service{QStringList{Service}};
    const QString replace = QStringLiteral("replace");
    // The unit not chosen is disabled first, so that the two are not left enabled together. The
    // false arguments ask for a lasting change, not one until the next boot, and for no
    // overwriting of conflicting links. Reload makes the manager read the new links and drop-in
    // before the timer is started.
    switch (choice) {
        case Off:
            steps_ = {{"DisableUnitFiles", {QStringList{Timer, Service}, false}},
                      {"Reload", {}},
                      {"StopUnit", {Timer, replace}}};
            break;
        case EveryHour:
        case EveryDay:
            steps_ = {{"DisableUnitFiles", {QStringList{Service}, false}},
                      {"EnableUnitFiles", {QStringList{Timer}, false, false}},
                      {"Reload", {}},
                      {"StartUnit", {Timer, replace}}};
            break;
        // Disabling does not stop a running timer, hence the StopUnit. The service is enabled but
        // not started, so the first picture comes at the next login.
        case AtEachLogin:
            steps_ = {{"DisableUnitFiles", {QStringList{Timer}, false}},
                      {"EnableUnitFiles", {QStringList{Service}, false, false}},
                      {"Reload", {}},
                      {"StopUnit", {Timer, replace}}};
            break;
    }
    choosing_ = choice;
    busy_ = true;
    // Outdates a reading still on its way. busy_ alone would not do: its answer could come after
    // end() and overwrite the new mark with the old state.
    ++reading_;
    for (QAction* action : choices_->actions()) {
        action->setEnabled(false);
    }
    runNext();
}

// Sends one step and returns; stepEnded() calls it again after a good answer, until the empty
// queue ends the choice as a success.
void WallpaperSchedule::runNext() {
    if (steps_.empty()) {
        end({});
        return;
    }
    const Step step = steps_.front();
    steps_.pop_front();
    connect(call(step.method, step.arguments), &QDBusPendingCallWatcher::finished, this,
            &WallpaperSchedule::stepEnded);
}

// The first error ends the choice. Steps already done are not undone, and those still queued are
// dropped when the next choose() assigns steps_ anew.
void WallpaperSchedule::stepEnded(QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    if (reply.type() != QDBusMessage::ErrorMessage) {
        runNext();
        return;
    }
    const QDBusError error(reply);
    if (meansNoManager(error.type())) {
        end(tr("No systemd user manager answers (%1). This command does the same:\n\n%2")
                .arg(phrase(error), command(choosing_)));
    } else {
        end(tr("The systemd user manager refused: %1.").arg(phrase(error)));
    }
}

void WallpaperSchedule::end(const QString& problem) {
    // Cleared before readState() below, which would otherwise return without asking.
    busy_ = false;
    for (QAction* action : choices_->actions()) {
        action->setEnabled(true);
    }
    if (problem.isEmpty()) {
        // Every step was accepted, so the choice is marked without asking the manager again. After
        // a problem the real state is read, and done() does not wait for that answer.
        show(choosing_);
    } else {
        tell(problem);
        readState();
    }
    emit done();
}

// Only problems are told in a box; a success shows as the moved mark alone.
void WallpaperSchedule::tell(const QString& text) { notice_.show(QMessageBox::Warning, text); }
