// New Wallpaper Automatically against a stand-in for the user's systemd on the private bus.
#include "tests/ui/FormFixture.h"

#include "tests/ui/PrivateBus.h"
#include "tests/ui/StandInManager.h"
#include "ui/WallpaperSchedule.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

#include <sys/stat.h>

namespace {

using Manner = StandInManager::Manner;
using Choice = WallpaperSchedule::Choice;

const QString Timer = "tesvel-wallpaper.timer";
const QString Service = "tesvel-wallpaper.service";
// An upper limit, not a delay: the waits return as soon as their condition holds.
constexpr int WaitMs = 20'000;
// Short, so that a manager that never answers is given up on soon.
constexpr int ShortTimeoutMs = 300;

// The expected file, byte for byte. The empty OnCalendar= clears the times the shipped timer sets,
// since systemd adds up repeated entries; dropIn("daily") thus leaves daily as the sole time.
QByteArray dropIn(const char* when) {
    return QByteArray(
               "# Written by Tesvel's \"New Wallpaper Automatically\".\n"
               "[Timer]\nOnCalendar=\nOnCalendar=") +
           when + "\n";
}

class WallpaperScheduleTest : public FormFixture {
protected:
    void SetUp() override {
        ASSERT_FALSE(privateSessionBus().isEmpty()) << "dbus-daemon did not start";
        saved_ = qgetenv("XDG_CONFIG_HOME");
        // Set before the base SetUp, so that what it creates already sees this folder. homePath()
        // must therefore be usable before that SetUp has run.
        setenv("XDG_CONFIG_HOME", (homePath() + "/config").toLocal8Bit().constData(), 1);
        FormFixture::SetUp();
    }

    void TearDown() override {
        // The reverse of SetUp: the fixture is taken down while the test's folder is still in
        // force, and then the variable gets its former value back.
        FormFixture::TearDown();
        setenv("XDG_CONFIG_HOME", saved_.constData(), 1);
    }

    // Dereferenced without a check: the form must have a WallpaperSchedule among its children.
    WallpaperSchedule& schedule() { return *form().findChild<WallpaperSchedule*>(); }

    QString dropInFile() const {
        // systemd merges the .conf files in a folder named after the unit with ".d" added, so this
        // changes the timer without replacing its unit file.
        return homePath() + "/config/systemd/user/tesvel-wallpaper.timer.d/schedule.conf";
    }

    // Shift+F10, then N: the submenu, which asks the manager for the state as it opens.
    QMenu* popUpSchedule() {
        EXPECT_TRUE(activateForm());
        QTest::keyClick(form().windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_NE(menu, nullptr) << "no menu";
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // above and the caller gets null to check.
        if (menu == nullptr) {
            return nullptr;
        }
        QTest::keyClick(menu, Qt::Key_N);
        EXPECT_EQ(QApplication::activePopupWidget(), schedule().menu()) << "no submenu";
        return schedule().menu();
    }

    // The submenu, once the manager's state is read.
    QMenu* openSchedule() {
        // Made before the menu opens, as the reading starts with the opening and its signal could
        // otherwise be missed.
        QSignalSpy read(&schedule(), &WallpaperSchedule::stateRead);
        QMenu* menu = popUpSchedule();
        // A missing menu has been reported already and is not waited for. The check for a signal
        // already caught comes before wait(), which would wait for a further one.
        EXPECT_TRUE(menu == nullptr || !read.isEmpty() || read.wait(WaitMs))
            << "the state was never read";
        return menu;
    }

    // Has the window take in every reply the manager sent so far: they come before the answer
    // to a call made after them from the same connection, and their events before its.
    static void takeInReplies() {
        QDBusPendingCallWatcher ping(QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall("org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                           "org.freedesktop.systemd1.Manager", "Reload")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ping.isFinished(); }, WaitMs));
        EXPECT_FALSE(ping.isError()) << ping.error().message().toStdString();
        // Delivers what the replies have posted, so that their effects are visible when this
        // returns.
        QCoreApplication::sendPostedEvents();
    }

    // The entry checked, without its access key; empty where none is.
    QString checked() {
        // Gives the first checked entry; a second one would go unnoticed here.
        for (const QAction* action : schedule().menu()->actions()) {
            if (action->isChecked()) {
                return action->text().remove('&');
            }
        }
        return {};
    }

    // Opens the submenu and presses the entry's access key; waits until the choice has ended.
    void choose(Qt::Key key) {
        // Waits for the state first, so the calls made by the reading come before those of the
        // choice in the manager's list. A failed ASSERT ends this helper alone, and the calling
        // test goes on.
        QMenu* menu = openSchedule();
        ASSERT_NE(menu, nullptr);
        // Made between the reading and the key press, so that it catches the end of this choice
        // and not of an earlier one.
        QSignalSpy done(&schedule(), &WallpaperSchedule::done);
        QTest::keyClick(menu, key);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closes";
        ASSERT_TRUE(!done.isEmpty() || done.wait(WaitMs)) << "the choice never ended";
    }

    // The text of the first visible message box among the form's children, or empty where nothing
    // is told. Boxes that are hidden but not yet deleted are passed over.
    QString told() {
        for (const QMessageBox* box : form().findChildren<QMessageBox*>()) {
            if (box->isVisible()) {
                EXPECT_FALSE(box->isModal()) << "the box would block the window";
                return box->text();
            }
        }
        return {};
    }

    // Closes the menus; the platform's activation moves on once their closing events are handled.
    void closeMenus() {
        // Closes one popup per turn, the active one, so a submenu goes before the menu it hangs
        // from.
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        QCoreApplication::processEvents();
    }

    // XDG_CONFIG_HOME as it was before SetUp changed it.
    QByteArray saved_;
};

struct StateCase {
    const char* name;
    // The units the manager reports as enabled from the start.
    QStringList enabled;
    // The content of the drop-in file before the menu opens; nullopt means there is no file.
    std::optional<QByteArray> dropIn;
    QString checked;
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

class WallpaperStateTest : public WallpaperScheduleTest,
                           public testing::WithParamInterface<StateCase> {};

TEST_P(WallpaperStateTest, TheEntryCheckedIsTheManagersState) {
    StandInManager manager(GetParam().enabled);
    ASSERT_TRUE(manager.listen());
    if (GetParam().dropIn) {
        // path() is the folder part alone, and mkpath makes it with its parents, which the file
        // needs in order to be written.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(dropInFile()).path()));
        ASSERT_TRUE(writeAll(dropInFile(), *GetParam().dropIn));
    }
    ASSERT_NE(openSchedule(), nullptr);
    EXPECT_EQ(checked(), GetParam().checked);
    closeMenus();
}

// The drop-in decides between hourly and daily only once the timer is enabled: the daily text with
// nothing enabled still gives Off. An enabled timer without a drop-in counts as hourly.
INSTANTIATE_TEST_SUITE_P(
    States, WallpaperStateTest,
    testing::Values(StateCase{"NothingEnabled", {}, std::nullopt, "Off"},
                    StateCase{"TheTimerAsShipped", {Timer}, std::nullopt, "Every Hour"},
                    StateCase{"TheTimerHourly", {Timer}, dropIn("hourly"), "Every Hour"},
                    StateCase{"TheTimerDaily", {Timer}, dropIn("daily"), "Every Day"},
                    StateCase{"ADailyDropInOfATimerNotEnabled", {}, dropIn("daily"), "Off"},
                    StateCase{"TheServiceAtLogin", {Service}, std::nullopt, "At Each Login"}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// Only a regular file is read: a FIFO in the drop-in's place, which nobody writes, would hold the
// window as the menu opens.
TEST_F(WallpaperScheduleTest, ADropInThatIsNoFileIsNotReadAndTheTimerIsHourly) {
    StandInManager manager({Timer});
    ASSERT_TRUE(manager.listen());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dropInFile()).path()));
    ASSERT_EQ(mkfifo(QFile::encodeName(dropInFile()).constData(), 0600), 0);
    ASSERT_NE(openSchedule(), nullptr);
    // The same entry as for an enabled timer with no drop-in at all.
    EXPECT_EQ(checked(), "Every Hour");
    closeMenus();
}

// Each opening of the submenu reads the state anew; an answer to an older reading that comes
// after a newer one's is out of date, and so is all it would lead to.
TEST_F(WallpaperScheduleTest, AnAnswerToAnOlderReadingChangesNothing) {
    // Holds back the answers to GetUnitFileState, so that the test decides in which order they
    // arrive.
    StandInManager manager({}, Manner::Late, "GetUnitFileState");
    ASSERT_TRUE(manager.listen());
    // Long enough that the window does not give up on the held answers before they are released.
    schedule().setCallTimeout(WaitMs);
    // Not openSchedule(), which would wait for a reading that cannot end while its answer is held.
    ASSERT_NE(popUpSchedule(), nullptr);
    closeMenus();
    // Changed between the two readings, so that their answers differ and the entry checked shows
    // which one was taken in.
    manager.setEnabled({Timer});
    ASSERT_NE(popUpSchedule(), nullptr);
    // Both questions must have reached the manager before the release, or the latest one could
    // still be the older reading's.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return manager.calls().count("GetUnitFileState " + Timer) == 2; }, WaitMs));
    QSignalSpy read(&schedule(), &WallpaperSchedule::stateRead);
    manager.releaseLatest();
    ASSERT_TRUE(read.wait(WaitMs)) << "the newer reading was never taken in";
    EXPECT_EQ(checked(), "Every Hour");
    // The older answer says the timer is disabled, which would lead to asking for the service.
    for (int round = 0; round < 2; ++round) {
        manager.release();
        takeInReplies();
    }
    EXPECT_EQ(checked(), "Every Hour");
    // The older reading must not report itself as read either.
    EXPECT_EQ(read.size(), 1);
    closeMenus();
}

TEST_F(WallpaperScheduleTest, WithoutAManagerNoEntryIsCheckedAndNoneWasLeftChecked) {
    {
        // The inner block ends the manager's life while the form lives on, so the second opening
        // meets the same menu with Every Hour still checked from before.
        StandInManager manager({Timer});
        ASSERT_TRUE(manager.listen());
        ASSERT_NE(openSchedule(), nullptr);
        EXPECT_EQ(checked(), "Every Hour");
        closeMenus();
    }
    // openSchedule() waits for stateRead here too, so the signal has to come even when there is
    // nobody to give the state.
    ASSERT_NE(openSchedule(), nullptr);
    EXPECT_EQ(checked(), "");
    closeMenus();
}

struct ChoiceCase {
    const char* name;
    QStringList enabled;  // before
    Qt::Key key;
    // In order, each written as the method's name and its arguments separated by spaces; several
    // units in one call are joined by a comma.
    QStringList calls;  // after the state is read
    // The file's content after the choice; nullopt means the file must not exist.
    std::optional<QByteArray> dropIn;
    QString checked;
    QStringList enabledAfter;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class WallpaperChoiceTest : public WallpaperScheduleTest,
                            public testing::WithParamInterface<ChoiceCase> {};

TEST_P(WallpaperChoiceTest, WritesTheDropInAndAsksTheManagerInOrder) {
    const ChoiceCase& c = GetParam();
    StandInManager manager(c.enabled);
    ASSERT_TRUE(manager.listen());
    choose(c.key);
    const QStringList calls = manager.calls();
    // Skips only the state readings at the front. One made between the steps of the choice stays
    // in the list and fails the comparison.
    const auto first = std::find_if(calls.begin(), calls.end(), [](const QString& call) {
        return !call.startsWith("GetUnitFileState");
    });
    EXPECT_EQ(QStringList(first, calls.end()), c.calls);
    EXPECT_EQ(QFile::exists(dropInFile()), c.dropIn.has_value());
    if (c.dropIn) {
        EXPECT_EQ(readAll(dropInFile()), *c.dropIn);
    }
    EXPECT_EQ(told(), "") << "nothing to tell";
    for (const QString& unit : {Timer, Service}) {
        // Checks both directions: a unit expected to be enabled is, and the other one is not.
        EXPECT_EQ(manager.state(unit) == "enabled", c.enabledAfter.contains(unit))
            << unit.toStdString();
    }
    // Opening again reads the state anew, so the check covers what the manager now holds and not
    // merely what the window remembers.
    ASSERT_NE(openSchedule(), nullptr);
    EXPECT_EQ(checked(), c.checked) << "as the manager reports it afterwards";
    closeMenus();
}

// The old units are disabled before the new one is enabled, Reload follows once the files have
// changed, and the timer is started or stopped last. Every Hour disables the service even though
// it was not enabled. At Each Login stops the timer but does not start the service, and Off names
// both units in one call.
INSTANTIATE_TEST_SUITE_P(
    Choices, WallpaperChoiceTest,
    testing::Values(ChoiceCase{"EveryHour",
                               {},
                               Qt::Key_H,
                               {"DisableUnitFiles " + Service + " false",
                                "EnableUnitFiles " + Timer + " false false", "Reload",
                                "StartUnit " + Timer + " replace"},
                               dropIn("hourly"),
                               "Every Hour",
                               {Timer}},
                    ChoiceCase{"EveryDayAfterLogin",
                               {Service},
                               Qt::Key_D,
                               {"DisableUnitFiles " + Service + " false",
                                "EnableUnitFiles " + Timer + " false false", "Reload",
                                "StartUnit " + Timer + " replace"},
                               dropIn("daily"),
                               "Every Day",
                               {Timer}},
                    ChoiceCase{"AtEachLoginAfterTheTimer",
                               {Timer},
                               Qt::Key_L,
                               {"DisableUnitFiles " + Timer + " false",
                                "EnableUnitFiles " + Service + " false false", "Reload",
                                "StopUnit " + Timer + " replace"},
                               std::nullopt,
                               "At Each Login",
                               {Service}},
                    ChoiceCase{"Off",
                               {Timer, Service},
                               Qt::Key_O,
                               {"DisableUnitFiles " + Timer + "," + Service + " false", "Reload",
                                "StopUnit " + Timer + " replace"},
                               std::nullopt,
                               "Off",
                               {}}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST_F(WallpaperScheduleTest, EveryDayAfterEveryHourRewritesTheDropIn) {
    StandInManager manager;
    ASSERT_TRUE(manager.listen());
    choose(Qt::Key_H);
    EXPECT_EQ(readAll(dropInFile()), dropIn("hourly"));
    // The second choice replaces the whole file; daily text added after the hourly would fail the
    // comparison.
    choose(Qt::Key_D);
    EXPECT_EQ(readAll(dropInFile()), dropIn("daily"));
    ASSERT_NE(openSchedule(), nullptr);
    EXPECT_EQ(checked(), "Every Day");
    closeMenus();
}

struct SilenceCase {
    const char* name;
    bool manager;  // whether anything holds the manager's name
    Manner manner;
    // The method at which the manner takes effect; left empty where there is no manager.
    QString at;
    Qt::Key key;
    // The same choice as the key makes, needed to look up the command the box must offer.
    Choice choice;
};

void PrintTo(const SilenceCase& c, std::ostream* out) { *out << c.name; }

class WallpaperSilenceTest : public WallpaperScheduleTest,
                             public testing::WithParamInterface<SilenceCase> {};

TEST_P(WallpaperSilenceTest, AManagerThatDoesNotAnswerGetsTheCommandInstead) {
    const SilenceCase& c = GetParam();
    // Optional, so that in the case without a manager nothing is on the bus to take the calls.
    std::optional<StandInManager> manager;
    if (c.manager) {
        manager.emplace(QStringList{}, c.manner, c.at);
        ASSERT_TRUE(manager->listen());
    }
    // Set before the choice, whose unanswered step would otherwise be waited for at the default
    // length.
    schedule().setCallTimeout(ShortTimeoutMs);
    choose(c.key);
    const QString text = told();
    EXPECT_TRUE(text.startsWith("No systemd user manager answers (")) << text.toStdString();
    EXPECT_TRUE(
        text.endsWith("This command does the same:\n\n" + WallpaperSchedule::command(c.choice)))
        << text.toStdString();
    // Every Day is the one choice in these cases that writes a drop-in. The file is written before
    // the manager is asked, so it is there even if no step is answered.
    if (c.choice == Choice::EveryDay) {
        EXPECT_EQ(readAll(dropInFile()), dropIn("daily")) << "the schedule is written all the same";
    }
    if (manager) {
        // Counted before the release, to be compared with the count once the late answer has
        // arrived.
        const qsizetype asked = manager->calls().size();
        // The last call is either the step that got no answer or a reading of the state after it;
        // a later step of the choice would fail here.
        EXPECT_TRUE(manager->calls().last().startsWith(c.at) ||
                    manager->calls().last().startsWith("GetUnitFileState"))
            << "nothing asked after the step that was not answered";
        manager->release();
        QTest::qWait(0);
        EXPECT_EQ(told(), text) << "a late answer changes nothing";
        // One reading asks at most twice: for the timer and, when that is not enabled, for the
        // service.
        EXPECT_LE(manager->calls().size(), asked + 2) << "only the state is read again";
    }
    // The entries are disabled while a choice is being made, so a failed one has to enable them
    // again.
    for (const QAction* action : schedule().menu()->actions()) {
        EXPECT_TRUE(action->isEnabled()) << "another choice can be made";
    }
}

// The silence falls on a different step in each case: with no manager at all, at Reload after the
// units were changed, at the enabling and at the disabling. An answer that is late, one that never
// comes and a manager that goes away must all lead to the same box.
INSTANTIATE_TEST_SUITE_P(
    Silences, WallpaperSilenceTest,
    testing::Values(
        SilenceCase{"NoManager", false, Manner::Answer, {}, Qt::Key_D, Choice::EveryDay},
        SilenceCase{"NeverAnswersReload", true, Manner::Never, "Reload", Qt::Key_D,
                    Choice::EveryDay},
        SilenceCase{"AnswersEnableLate", true, Manner::Late, "EnableUnitFiles", Qt::Key_L,
                    Choice::AtEachLogin},
        SilenceCase{"GoneAtDisable", true, Manner::Gone, "DisableUnitFiles", Qt::Key_O,
                    Choice::Off}),
    [](const testing::TestParamInfo<SilenceCase>& info) { return info.param.name; });

// Where the drop-in cannot be written, the box gives the system's reason and the manager is asked
// for nothing but the state.
TEST_F(WallpaperScheduleTest, ADropInThatCannotBeWrittenIsToldWithTheSystemsReason) {
    StandInManager manager;
    ASSERT_TRUE(manager.listen());
    // A plain file will stand where the path to the drop-in needs a folder. Nothing can be created
    // below it, and the system reports "Not a directory".
    const QString units = homePath() + "/config/systemd/user";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(units).path()));
    ASSERT_TRUE(writeAll(units, "a file where the folder would be"));
    choose(Qt::Key_D);
    EXPECT_EQ(told(),
              "The schedule could not be written to " + dropInFile() + ": Not a directory.");
    takeInReplies();  // by its answer, whatever the window asked before it has been heard
    QStringList calls = manager.calls();
    // removeAll() returns how many it took out: exactly one means the window itself asked for no
    // Reload, and what is left can be checked call by call.
    EXPECT_EQ(calls.removeAll("Reload"), 1) << "takeInReplies' own call alone";
    for (const QString& call : calls) {
        EXPECT_TRUE(call.startsWith("GetUnitFileState")) << call.toStdString();
    }
    // The file in the way must be left as it was, not removed to make room for the folder.
    EXPECT_EQ(readAll(units), "a file where the folder would be");
}

TEST_F(WallpaperScheduleTest, ARefusalIsToldWithTheManagersReasonAndNothingMoreIsAsked) {
    StandInManager manager({}, Manner::Refuse, "EnableUnitFiles");
    ASSERT_TRUE(manager.listen());
    choose(Qt::Key_H);
    // A refusal is an answer, so the box passes on the manager's own words and, unlike for a
    // silent manager, offers no command.
    EXPECT_EQ(told(), "The systemd user manager refused: Unit file " + Timer + " does not exist.");
    // Reload and StartUnit are the steps that follow a successful EnableUnitFiles; neither may be
    // reached.
    EXPECT_FALSE(manager.calls().contains("Reload"));
    EXPECT_FALSE(manager.calls().contains("StartUnit " + Timer + " replace"));
}

TEST_F(WallpaperScheduleTest, WhileAChoiceIsBeingMadeTheEntriesCannotBeChosen) {
    // Holding the answer to Reload stops the choice halfway, with the unit files changed and
    // StartUnit still to come.
    StandInManager manager({}, Manner::Late, "Reload");
    ASSERT_TRUE(manager.listen());
    QMenu* menu = openSchedule();
    ASSERT_NE(menu, nullptr);
    QSignalSpy done(&schedule(), &WallpaperSchedule::done);
    // Pressed directly and not through choose(), which would wait for an end that cannot come
    // before the release below.
    QTest::keyClick(menu, Qt::Key_H);
    // Once Reload has been recorded the choice is certainly under way, so the entries are looked
    // at in the middle of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.calls().contains("Reload"); }, WaitMs));
    for (const QAction* action : schedule().menu()->actions()) {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    manager.release();
    ASSERT_TRUE(!done.isEmpty() || done.wait(WaitMs));
    EXPECT_EQ(told(), "");
    // The choice resumes where it was held and goes through to its last step.
    EXPECT_EQ(manager.calls().last(), "StartUnit " + Timer + " replace");
}

}  // namespace
