/*
 * Drives writeFile and writeRewinding against real files, links, FIFOs, devices and folders, and
 * checks the result, the content under the name and what lies beside it. Two paths run through the
 * tests: a regular target is written as a hidden file beside it and renamed over the name, while a
 * FIFO, a pipe or a device is written in place. Tests of permissions arrange the target first,
 * switch to the unprivileged user for the write and compare once the scope has ended. WriteSeams
 * hooks watch or fail the sync, or swap the name after the opening.
 */
#include "fileio/SafeWrite.h"

#include "tests/support/FifoReader.h"
#include "tests/support/Files.h"
#include "tests/support/Protection.h"
#include "tests/support/TinyDisk.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/WithoutProc.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tesvel::fileio {
namespace {

namespace fs = std::filesystem;
using test::TinyDisk;
using test::UnprivilegedScope;

using test::contentOf;

// The stream is a temporary, closed and flushed at the end of the statement, so the next line of a
// test already finds the whole content in the file.
void put(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The result is a view and owns nothing: the text must outlive it. A temporary string lasts until
// the end of the full expression, which is long enough for a call such as
// piece(bytesOf(std::string(...))).
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The access list as the kernel keeps it, or "" where there is none.
std::string accessListOf(const fs::path& file) {
    std::string list(1024, '\0');
    // A negative result, as for a file without a list, is raised to 0 below. Cast as it is, -1
    // would become the largest size there is and the resize would throw.
    const ssize_t size =
        getxattr(file.c_str(), "system.posix_acl_access", list.data(), list.size());
    list.resize(static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
    return list;
}

// The lambda holds its own copy of the content, since the producer may run on another thread or
// after the caller's string has gone.
Producer producing(const std::string& content) {
    return [content](const PieceWriter& piece) { return piece(bytesOf(content)); };
}

// Refuse is the default so that a test that writes to a FIFO nobody reads gets an answer instead
// of waiting for a reader.
WriteResult write(const fs::path& path, const std::string& content,
                  FifoWithoutReader fifo = FifoWithoutReader::Refuse) {
    return writeFile(path, bytesOf(content), fifo);
}

// A fresh folder under /tmp that every user may enter.
class SafeWriteTest : public testing::Test {
protected:
    // Tests that become another user for the write need to create and rename files in this folder,
    // so it is opened to all before any of them starts.
    void SetUp() override { fs::permissions(folder_, fs::perms::all); }

    // An absolute name replaces the folder in the path's operator/, so at("/dev/full") is the
    // device itself. GivingUpTest relies on this.
    fs::path at(const std::string& name) const { return folder_ / name; }

    // The names in the folder, hidden ones included.
    std::vector<std::string> names() const {
        // The system lists a folder in no particular order; sorting makes the result comparable
        // with a literal list.
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // Declared before folder_, which refers to the path inside it: members are built in this order
    // and destroyed in reverse.
    test::TemporaryFolder temporary_{"safe-write"};
    const fs::path& folder_ = temporary_.path();
};

TEST_F(SafeWriteTest, WritesANewFileAndReplacesAnOldOneKeepingItsPermissions) {
    const fs::path target = at("picture.bmp");
    ASSERT_TRUE(write(target, "first").ok());
    EXPECT_EQ(contentOf(target), "first");

    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    // Mode 0600 was set between the two writes, so the new file must have taken it from the old
    // one and not from the process's defaults.
    ASSERT_TRUE(write(target, "second, longer").ok());
    EXPECT_EQ(contentOf(target), "second, longer");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(names(), std::vector<std::string>{"picture.bmp"}) << "nothing is left beside it";
}

// Watchers of the old file see it neither opened nor written: it is only replaced.
TEST_F(SafeWriteTest, TheOldFileIsNeverOpenedOnTheWay) {
    const fs::path target = at("watched.bmp");
    put(target, "old");
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    // The watch belongs to the file itself and not to its name. The file renamed into place is
    // another one, so nothing done to it is reported here.
    ASSERT_GE(inotify_add_watch(watcher, target.c_str(), IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE), 0);
    ASSERT_TRUE(write(target, "new").ok());
    std::vector<char> events(4096);
    std::vector<std::uint32_t> seen;
    // The descriptor does not block, so the read fails once no event is queued, which ends the
    // loop instead of hanging the test.
    for (ssize_t got; (got = read(watcher, events.data(), events.size())) > 0;) {
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events.data() + offset);
            // Once its last name is gone the old file is deleted, and the kernel drops the watch
            // and says so with IN_IGNORED. That tells of the replacement and not of an access, so
            // it does not count.
            if ((event->mask & IN_IGNORED) == 0) {
                seen.push_back(event->mask);
            }
            // Events vary in length: each is followed by len bytes of name, so the next one starts
            // after both.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watcher);
    EXPECT_EQ(seen, std::vector<std::uint32_t>{});
    EXPECT_EQ(contentOf(target), "new");
}

TEST_F(SafeWriteTest, SmallPiecesArriveWholeAndInOrder) {
    std::string expected;
    const WriteResult result = writeFile(
        at("rows"),
        [&](const PieceWriter& piece) {
            // The rows come to 588,890 bytes in pieces of 2 to 6 bytes, so they have to be
            // gathered on the way. The single piece of 3 MiB that follows must not overtake rows
            // still waiting in the block.
            for (int i = 0; i < 100'000; ++i) {
                const std::string row = std::to_string(i) + ",";
                expected += row;
                if (!piece(bytesOf(row))) {
                    return false;
                }
            }
            return piece(bytesOf(std::string(3 << 20, 'x')));
        },
        FifoWithoutReader::Refuse);
    expected += std::string(3 << 20, 'x');
    ASSERT_TRUE(result.ok()) << result.reason();
    EXPECT_EQ(contentOf(at("rows")), expected);
}

TEST_F(SafeWriteTest, NamesAreUsedByteForByte) {
    // The byte 0xff occurs in no UTF-8 text and 0x01 is a control character, so a name that was
    // converted, checked or escaped on the way would come back different.
    const std::string name = "\xff\x01 picture.bmp";
    ASSERT_TRUE(write(at(name), "bytes").ok());
    EXPECT_EQ(names(), std::vector<std::string>{name});
}

struct LinkCase {
    const char* what;
    // Made in this order; the first is the one written through.
    std::vector<std::pair<std::string, std::string>> links;  // name, where it points
    std::string target;                                      // the file the links lead to
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.what; }

// WithParamInterface and not TestWithParam, because the latter derives from testing::Test itself
// and the fixture would then have that base twice.
class LinkTest : public SafeWriteTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(LinkTest, EveryLinkIsFollowedToItsTargetAndKept) {
    fs::create_directory(at("sub"));
    fs::create_directory(at("far"));
    put(at("real.bmp"), "old");
    for (const auto& [name, pointsTo] : GetParam().links) {
        fs::create_symlink(pointsTo, at(name));
    }
    // In the chain, link.bmp leads to sub/inner.bmp, whose "../far/new.bmp" is read from sub and
    // so means far/new.bmp in the test's folder. Read from the folder of the first link it would
    // point outside the test's folder.
    const WriteResult result = write(at(GetParam().links.front().first), "new");
    ASSERT_TRUE(result.ok()) << result.reason();
    EXPECT_EQ(contentOf(at(GetParam().target)), "new");
    for (const auto& [name, pointsTo] : GetParam().links) {
        EXPECT_EQ(fs::read_symlink(at(name)), pointsTo) << name << " is still the same link";
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"far", "link.bmp", "real.bmp", "sub"}))
        << "nothing is left beside the target";
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkTest,
    testing::Values(LinkCase{"a link to a file", {{"link.bmp", "real.bmp"}}, "real.bmp"},
                    LinkCase{
                        "a dangling link", {{"link.bmp", "far/missing.bmp"}}, "far/missing.bmp"},
                    LinkCase{"a chain, each link read from its own folder, ending nowhere",
                             {{"link.bmp", "sub/inner.bmp"}, {"sub/inner.bmp", "../far/new.bmp"}},
                             "far/new.bmp"}));

// The system's links to open descriptors, as /dev/stdout is, name no file of their own.
TEST_F(SafeWriteTest, ALinkToAnOpenPipeIsWrittenInPlace) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Seven bytes fit into the pipe's buffer, so the write ends although nothing has read yet.
    const WriteResult result = write("/proc/self/fd/" + std::to_string(ends[1]), "through");
    // Closed before the read: if the write sent nothing, the read then meets the end of the pipe
    // and returns 0, where an open write end would leave it waiting.
    close(ends[1]);
    char received[16] = {};
    const ssize_t count = read(ends[0], received, sizeof received);
    close(ends[0]);
    ASSERT_TRUE(result.ok()) << result.reason();
    EXPECT_EQ(std::string(received, static_cast<std::size_t>(std::max<ssize_t>(count, 0))),
              "through");
}

// A file that changes after the path was opened: what was opened is what is written, so a FIFO
// that a regular file takes the place of is still written in place, and the file is untouched.
TEST_F(SafeWriteTest, WhatWasOpenedDecidesNotWhatTheNameHoldsLater) {
    const fs::path fifo = at("pipe.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string older(1000, 'o');
    put(at("regular"), older);
    test::FifoReader reader(fifo);
    // Just the second hook is set. It runs after the path was opened and before the content is
    // sent, and puts the regular file under the FIFO's name at that moment.
    const WriteSeams swap{{}, [&] { fs::rename(at("regular"), fifo); }};
    const WriteResult result = writeFile(fifo, producing("new"), FifoWithoutReader::Refuse, swap);
    ASSERT_TRUE(result.ok()) << result.reason();
    EXPECT_EQ(reader.received(), "new");
    EXPECT_EQ(contentOf(fifo), older) << "the regular file that took the name is not written";
}

// A regular file is never written in place: a longer old file keeps no tail, and the name
// holds a new file.
TEST_F(SafeWriteTest, AnOldRegularFileIsReplacedNeverRewritten) {
    const fs::path target = at("old.bmp");
    // Written in place without being cut, the file would hold "new" followed by 997 old bytes.
    put(target, std::string(1000, 'o'));
    const auto inode = [&target] {
        struct stat status {};
        EXPECT_EQ(stat(target.c_str(), &status), 0);
        return status.st_ino;
    };
    const ino_t before = inode();
    const int held = open(target.c_str(), O_RDONLY | O_CLOEXEC);  // keeps the old inode's number
    ASSERT_TRUE(write(target, "new").ok());
    close(held);
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_NE(inode(), before);
}

struct RefusalCase {
    const char* what;
    // Prepares the folder and returns the path to write, which need not exist.
    std::function<fs::path(const fs::path& folder)> arrange;
    int error;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.what; }

class RefusalTest : public SafeWriteTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, CannotCreateWithTheSystemsReasonAndTouchesNothing) {
    const fs::path target = GetParam().arrange(folder_);
    // Taken after the arranging, so that what the case itself made belongs to the state that must
    // not change.
    const std::vector<std::string> before = names();
    const WriteResult result = write(target, "new");
    EXPECT_EQ(result.status, WriteResult::CannotCreate);
    EXPECT_EQ(result.error, GetParam().error) << result.reason();
    EXPECT_EQ(names(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusalTest,
    testing::Values(RefusalCase{"a missing folder",
                                [](const fs::path& folder) { return folder / "no" / "x.bmp"; },
                                ENOENT},
                    RefusalCase{"a folder in the file's place",
                                [](const fs::path& folder) {
                                    fs::create_directory(folder / "x.bmp");
                                    return folder / "x.bmp";
                                },
                                EISDIR},
                    RefusalCase{"a loop of links",
                                [](const fs::path& folder) {
                                    fs::create_symlink("b.bmp", folder / "a.bmp");
                                    fs::create_symlink("a.bmp", folder / "b.bmp");
                                    return folder / "a.bmp";
                                },
                                ELOOP}));

// The system's words, "No such device or address", would name neither the FIFO nor a remedy.
TEST_F(SafeWriteTest, AFifoThatNobodyReadsIsRefusedWithoutWaitingAndSaysSo) {
    const fs::path fifo = folder_ / "x.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO opened for writing without blocking fails with ENXIO while it has no reader. That is
    // what lets the write refuse at once, and the error stays available beside the status of its
    // own.
    const WriteResult result = write(fifo, "new");
    EXPECT_EQ(result.status, WriteResult::NoReader);
    EXPECT_EQ(result.error, ENXIO);
    EXPECT_EQ(result.reason(), "nothing reads this FIFO: start its reader first");
    EXPECT_EQ(names(), std::vector<std::string>{"x.bmp"});
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(SafeWriteTest, AFifoIsWrittenInPlaceForItsReader) {
    const fs::path fifo = at("pipe.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // More than the 65,536 bytes a pipe holds by default on Linux, so the writer fills it and must
    // wait for the reader on the way, where a short content would pass in one go.
    const std::string content(200'000, 'p');
    test::FifoReader reader(fifo);
    const WriteResult result = write(fifo, content, FifoWithoutReader::Wait);
    ASSERT_TRUE(result.ok()) << result.reason();
    EXPECT_EQ(reader.received(), content);
    EXPECT_TRUE(fs::is_fifo(fifo)) << "never replaced by a regular file";
}

// A stop ends a write that waits for a reader: the result comes and says it was cancelled.
// The wait is bounded only so that a write the stop does not end fails the test instead of
// hanging it; the FIFO is then drained, or given a reader, to let the write end.
class StoppedFifoTest : public SafeWriteTest {
protected:
    void SetUp() override {
        // The base opens the folder first; fifo_ is already a full path by then, since members are
        // set at construction.
        SafeWriteTest::SetUp();
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    }

    // Waits for the write in steps of 10 ms, for 30 seconds at most. If the stop had no effect the
    // test is marked as failed, and unblock is then called again and again until the write ends by
    // itself: the future comes from std::async, whose destructor would otherwise wait for it
    // without end. Taking the result afterwards checks the error and that the FIFO is still there,
    // alone.
    void expectCancelled(std::future<WriteResult>& written, const std::function<void()>& unblock) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            ended = written.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready;
        }
        EXPECT_TRUE(ended) << "the stop ended the write";
        while (!ended) {
            unblock();
            ended = written.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready;
        }
        const WriteResult result = written.get();
        EXPECT_EQ(result.error, ECANCELED) << result.reason();
        EXPECT_TRUE(fs::is_fifo(fifo_));
        EXPECT_EQ(names(), std::vector<std::string>{"pipe.bmp"});
    }

    // Safe to build from at() because the base class, with the folder, is complete before this
    // member is initialized.
    const fs::path fifo_ = at("pipe.bmp");
    std::stop_source stop_;
};

TEST_F(StoppedFifoTest, AStopEndsAWriteToAReaderThatStoppedReading) {
    // Opened without blocking, as no writer is there yet. It stays open without reading, so the
    // FIFO has a reader and Refuse lets the write begin, but the content of 8 MiB soon has nowhere
    // to go.
    const int reader = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    std::future<WriteResult> written = std::async(std::launch::async, [&] {
        return writeFile(fifo_, producing(std::string(8 << 20, 'f')), FifoWithoutReader::Refuse,
                         stop_.get_token());
    });
    // Stopped only once the FIFO is full, so that the write is waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // With a capacity of 65,536 bytes the loop ends once more than 61,440 are queued. The content
    // is far longer than that, so the writer still has bytes to send when the stop comes.
    int queued = 0;
    // Full but for part of a page, should the writes not fill it exactly.
    while (queued <= capacity - 4096 && std::chrono::steady_clock::now() < deadline) {
        ioctl(reader, FIONREAD, &queued);
        std::this_thread::yield();
    }
    EXPECT_GT(queued, capacity - 4096) << "the writer filled the FIFO";
    stop_.request_stop();
    // Used just if the stop failed: each call takes up to 65,536 bytes out of the FIFO, so the
    // writer moves on until its content is through.
    std::vector<char> buffer(1 << 16);
    expectCancelled(
        written, [&] { [[maybe_unused]] auto got = read(reader, buffer.data(), buffer.size()); });
    // Closed after the write has ended. Without a reader the write would fail with EPIPE, which
    // would hide whether the stop ended it.
    close(reader);
}

TEST_F(StoppedFifoTest, AStopEndsTheWaitForAReader) {
    std::future<WriteResult> written = std::async(std::launch::async, [&] {
        return writeFile(fifo_, producing("never read"), FifoWithoutReader::Wait,
                         stop_.get_token());
    });
    // Gives the other thread time to reach its wait for a reader. Should it be slower than this,
    // it meets the stop already requested, and the expected result is the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop_.request_stop();
    std::optional<test::FifoReader> reader;
    expectCancelled(written, [&] {
        // The callback runs once per step until the write ends, but one reader is enough to let it
        // through, so later calls do nothing.
        if (!reader) {
            reader.emplace(fifo_);
        }
    });
}

TEST_F(SafeWriteTest, AStopEndsTheWriteOfARegularFileAndKeepsTheOldOne) {
    const fs::path target = at("old.bmp");
    put(target, "old");
    std::stop_source stop;
    const WriteResult result = writeFile(
        target,
        [&stop](const PieceWriter& piece) {
            // Requested from inside the producer, so the stop falls at a fixed point: after the
            // write has begun and before any content is handed over. No timing between threads is
            // involved.
            stop.request_stop();
            return piece(bytesOf("new"));
        },
        FifoWithoutReader::Refuse, stop.get_token());
    EXPECT_EQ(result.error, ECANCELED) << result.reason();
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"old.bmp"});
}

TEST_F(SafeWriteTest, ARewindStartsTheHiddenFileAgainFromNothing) {
    put(at("picture.png"), "the old picture");
    // A large piece goes to the system at once and a small one waits in the block: both go.
    const std::string large(100'000, 'l');
    const WriteResult result = writeRewinding(
        at("picture.png"),
        [&](const PieceWriter& piece, const Rewind& rewind) {
            // A regular file is written beside the old one, so its hidden file can be emptied and
            // a way back is offered.
            EXPECT_TRUE(rewind);
            // The chain stops at the first step that fails. If the rewind missed the bytes already
            // with the system, the result would start with the l's; if it missed those still in
            // the block, "small" would come before "new".
            return piece(bytesOf(large)) && piece(bytesOf("small")) && rewind() &&
                   piece(bytesOf("new"));
        },
        FifoWithoutReader::Refuse);
    ASSERT_TRUE(result.ok()) << result.reason();
    EXPECT_EQ(contentOf(at("picture.png")), "new");
    EXPECT_EQ(names(), std::vector<std::string>{"picture.png"});
}

TEST_F(SafeWriteTest, WhatIsWrittenInPlaceHasNoRewind) {
    const WriteResult result = writeRewinding(
        "/dev/null",
        [](const PieceWriter& piece, const Rewind& rewind) {
            // Bytes sent to a device cannot be taken back. The producer learns this from an empty
            // function, so it must test rewind before calling it.
            EXPECT_FALSE(rewind);
            return piece(bytesOf("gone"));
        },
        FifoWithoutReader::Refuse);
    EXPECT_TRUE(result.ok()) << result.reason();
}

TEST_F(SafeWriteTest, AFullDeviceReportsNoSpace) {
    // The device can be opened, but a write to it fails with ENOSPC. The status is therefore
    // WriteFailed, where a target that could not be opened gives CannotCreate.
    const WriteResult result = write("/dev/full", "anything");
    EXPECT_EQ(result.status, WriteResult::WriteFailed);
    EXPECT_EQ(result.reason(), "No space left on device");
    // A rename over the name would have left a regular file in the device's place.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

struct GivingUpCase {
    const char* what;
    std::string target;  // in the test's folder, unless absolute
    Producer produce;
    std::string reason;
};

void PrintTo(const GivingUpCase& c, std::ostream* out) { *out << c.what; }

class GivingUpTest : public SafeWriteTest, public testing::WithParamInterface<GivingUpCase> {};

TEST_P(GivingUpTest, GivesTheReasonOfWhatEndedItAndLeavesTheOldFileAlone) {
    // Made for every case, also the one that writes to a device, so that the same checks of the
    // folder hold for all of them.
    put(at("kept.bmp"), "old");
    const WriteResult result =
        writeFile(at(GetParam().target), GetParam().produce, FifoWithoutReader::Refuse);
    EXPECT_EQ(result.status, WriteResult::WriteFailed);
    EXPECT_EQ(result.reason(), GetParam().reason);
    EXPECT_EQ(contentOf(at("kept.bmp")), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"kept.bmp"});
}

INSTANTIATE_TEST_SUITE_P(
    Producers, GivingUpTest,
    testing::Values(GivingUpCase{"at once", "kept.bmp", [](const PieceWriter&) { return false; },
                                 "Operation canceled"},
                    GivingUpCase{"halfway, with errno left over from something else", "kept.bmp",
                                 [](const PieceWriter& piece) {
                                     piece(bytesOf("half"));
                                     // A stale errno must not pass for the cause. No write failed
                                     // here, so the reason is that the producer gave up, and "No
                                     // such file or directory" would mislead.
                                     errno = ENOENT;
                                     return false;
                                 },
                                 "Operation canceled"},
                    GivingUpCase{"after a write on another thread failed", "/dev/full",
                                 [](const PieceWriter& piece) {
                                     // Larger than a block, so the thread itself writes it.
                                     const std::string block(3 << 20, 'b');
                                     bool written = true;
                                     // errno belongs to each thread, so the failure set it on a
                                     // thread that has ended by the time the producer returns.
                                     // With the 0 set below, the reason can come only from what
                                     // the writer itself kept when the piece failed.
                                     std::thread([&] { written = piece(bytesOf(block)); }).join();
                                     errno = 0;
                                     return written;
                                 },
                                 "No space left on device"}));

TEST_F(SafeWriteTest, AProducerThatThrowsLeavesTheOldFileAlone) {
    const fs::path target = at("kept.bmp");
    put(target, "old");
    // The return type is spelled out because the body never returns: it would be deduced as void,
    // and a Producer has to return bool.
    const auto throws = [](const PieceWriter& piece) -> bool {
        piece(bytesOf("half"));
        throw std::runtime_error("encoder failed");
    };
    // The exception passes through writeFile to the caller unchanged, and the hidden file, which
    // already had a piece handed to it, is cleaned up on the way out.
    EXPECT_THROW(writeFile(target, throws, FifoWithoutReader::Refuse), std::runtime_error);
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"kept.bmp"});
}

// What the new file and the old name held each time the writer synced.
struct Synced {
    // Read through the descriptor being synced, so it shows the hidden file whatever its name is.
    std::string file;
    std::string target;
    bool operator==(const Synced&) const = default;
};

void PrintTo(const Synced& s, std::ostream* out) { *out << s.file << " / " << s.target; }

// The new file is open for writing only; the system's name for the descriptor reads it.
std::string contentOf(int fd) { return test::contentOf("/proc/self/fd/" + std::to_string(fd)); }

TEST_F(SafeWriteTest, AReplacementIsSyncedWholeBeforeItTakesTheOldName) {
    const fs::path target = at("old.bmp");
    put(target, "old");
    std::vector<Synced> synced;
    // Records the state first and then does the real sync, so the write goes on as it would
    // without the hook.
    const Sync watch = [&](int fd) {
        synced.push_back({contentOf(fd), test::contentOf(target)});
        return fsync(fd) == 0;
    };
    ASSERT_TRUE(
        writeFile(target, producing("new"), FifoWithoutReader::Refuse, WriteSeams{watch, {}}).ok());
    // One sync, at which the new file was complete and the name still held the old one. A sync
    // before the last block was sent would show an empty or shorter file on the left, and one
    // after the rename would show "new" on the right.
    EXPECT_EQ(synced, (std::vector<Synced>{{"new", "old"}}));
    EXPECT_EQ(contentOf(target), "new");

    // The second write goes to a name that does not exist yet, and starts from an empty record.
    synced.clear();
    ASSERT_TRUE(writeFile(at("fresh.bmp"), producing("new"), FifoWithoutReader::Refuse,
                          WriteSeams{watch, {}})
                    .ok());
    EXPECT_EQ(synced, std::vector<Synced>{}) << "a new file puts nothing at stake";
}

TEST_F(SafeWriteTest, AFailedSyncKeepsTheOldFile) {
    const fs::path target = at("old.bmp");
    put(target, "old");
    const Sync failing = [](int) {
        // A sync reports its failure as the system does, by errno and a false return, and the
        // writer's reason is taken from it.
        errno = EIO;
        return false;
    };
    const WriteResult result =
        writeFile(target, producing("new"), FifoWithoutReader::Refuse, WriteSeams{failing, {}});
    EXPECT_EQ(result.status, WriteResult::WriteFailed);
    EXPECT_EQ(result.reason(), "Input/output error");
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"old.bmp"});
}

TEST_F(SafeWriteTest, AFullDiskKeepsTheOldFileAndLeavesNothingBeside) {
    // Mounted over the test's own folder, so at() and names() speak of the small disk from here
    // on. It is a local and so goes before the folder does.
    TinyDisk disk(folder_.string(), 64);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    const fs::path target = at("old.bmp");
    put(target, std::string(40'000, 'o'));
    // The disk has room for one copy of 40,000 bytes but not for the 80,000 that the old and the
    // new file need together. The hidden file therefore runs out of space while the old one is
    // still whole.
    const WriteResult result = write(target, std::string(40'000, 'n'));
    EXPECT_EQ(result.status, WriteResult::WriteFailed);
    EXPECT_EQ(result.reason(), "No space left on device");
    EXPECT_EQ(contentOf(target), std::string(40'000, 'o'));
    EXPECT_EQ(names(), std::vector<std::string>{"old.bmp"});
}

struct WithoutProcCase {
    const char* what;
    std::string name;
    // May skip or fail the test from inside, for instance where no access lists are kept.
    std::function<void(const fs::path& target)> arrange;
    bool swapped;        // a regular file takes the name once it is opened
    std::string reason;  // empty where it is written
};

void PrintTo(const WithoutProcCase& c, std::ostream* out) { *out << c.what; }

class WithoutProcTest : public SafeWriteTest,
                        public testing::WithParamInterface<WithoutProcCase> {};

// In a container or a chroot without /proc, nothing but the descriptors themselves tells what
// was opened.
TEST_P(WithoutProcTest, WritesWhatWasOpenedByItsDescriptorsAlone) {
    const WithoutProcCase& c = GetParam();
    // A device is named by its full path, the rest by a name in the test's folder.
    const fs::path target = c.name.front() == '/' ? fs::path(c.name) : at(c.name);
    c.arrange(target);
    // A skip or a failed assertion inside arrange returns just from that function, so the test has
    // to look for it here before it goes on.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    put(at("regular"), "regular");
    // Read before /proc is hidden and before the write, as the list that the new file must carry.
    // Other kinds of target are not asked for one.
    const std::string list = fs::is_regular_file(target) ? accessListOf(target) : "";
    std::optional<test::FifoReader> reader;
    if (c.name == "read.fifo") {
        // In place before the write, which refuses a FIFO without a reader. The unread and the
        // swapped FIFO get none on purpose.
        reader.emplace(target);
    }
    // The function gives an empty string for a write that succeeded and the reason otherwise, so
    // one comparison covers both. No value at all means that /proc could not be hidden.
    const std::optional<std::string> said = test::withoutProc([&] {
        const WriteSeams swap{{}, [&] { fs::rename(at("regular"), target); }};
        const WriteResult result =
            c.swapped ? writeFile(target, producing("new"), FifoWithoutReader::Refuse, swap)
                      : write(target, "new");
        return result.ok() ? std::string() : result.reason();
    });
    if (!said) {
        GTEST_SKIP() << "cannot hide /proc here (needs root)";
    }
    EXPECT_EQ(*said, c.reason);
    if (reader) {
        EXPECT_EQ(reader->received(), "new");
    }
    // Both cases arrange mode 0640: the plain file by its permissions, the listed one by its mask
    // r--, which the group's bits show in place of the owning group's own entry.
    if (c.name == "old.bmp" || c.name == "listed.bmp") {
        EXPECT_EQ(contentOf(target), "new");
        EXPECT_EQ(fs::status(target).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(accessListOf(target), list) << "the same access list, or none";
    }
    if (c.swapped) {
        EXPECT_EQ(contentOf(target), "regular") << "the file that took the name is not written";
    }
}

const auto makeFifo = [](const fs::path& fifo) { ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0); };

INSTANTIATE_TEST_SUITE_P(
    Targets, WithoutProcTest,
    testing::Values(
        WithoutProcCase{"an old file, replaced", "old.bmp",
                        [](const fs::path& file) {
                            put(file, "old");
                            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read);
                        },
                        false, ""},
        WithoutProcCase{"an old file with an access list, replaced", "listed.bmp",
                        [](const fs::path& file) {
                            put(file, "old");
                            // Asking with a size of 0 reads nothing and tells whether lists are
                            // supported. A file that merely has no list yet fails with another
                            // error than ENOTSUP, and the case goes on.
                            if (getxattr(file.c_str(), "system.posix_acl_access", nullptr, 0) < 0 &&
                                errno == ENOTSUP) {
                                GTEST_SKIP() << "the file system keeps no access lists";
                            }
                            const std::string setfacl =
                                "setfacl -m u::rw-,g::---,o::---,m::r--,u:1002:r-- '" +
                                file.string() + "'";
                            ASSERT_EQ(std::system(setfacl.c_str()), 0) << setfacl;
                        },
                        false, ""},
        WithoutProcCase{"a FIFO with a reader", "read.fifo", makeFifo, false, ""},
        WithoutProcCase{"a FIFO that nobody reads", "unread.fifo", makeFifo, false,
                        "nothing reads this FIFO: start its reader first"},
        WithoutProcCase{"a device", "/dev/null", [](const fs::path&) {}, false, ""},
        WithoutProcCase{"a FIFO whose name a regular file takes once it is opened", "swapped.fifo",
                        makeFifo, true, "Resource temporarily unavailable"}));

// Permissions bind only a user who is not root, so these run as "nobody" when started as root.
class PermissionTest : public SafeWriteTest {
protected:
    void SetUp() override {
        SafeWriteTest::SetUp();
        // A skip in SetUp keeps the test's body from running, so the bodies below may dereference
        // user() without asking again.
        if (!UnprivilegedScope::user()) {
            GTEST_SKIP() << "running as root and there is no unprivileged user";
        }
    }
};

TEST_F(PermissionTest, AReadOnlyFileIsRefusedThoughItsFolderAllowsReplacingIt) {
    const fs::path target = at("read-only.bmp");
    put(target, "old");
    // The file is given to the user who writes, so that its missing write permission is the one
    // thing in the way. By the folder alone a rename over it would succeed.
    ASSERT_EQ(chown(target.c_str(), *UnprivilegedScope::user(), *UnprivilegedScope::group()), 0);
    fs::permissions(target, fs::perms::owner_read);

    // Holds to the end of the test, so the checks after the write also run as the unprivileged
    // user, who as the owner may still read the file.
    UnprivilegedScope nobody;
    ASSERT_TRUE(nobody.ok());
    const WriteResult result = write(target, "new");
    EXPECT_EQ(result.status, WriteResult::CannotCreate);
    EXPECT_EQ(result.reason(), "Permission denied");
    EXPECT_EQ(contentOf(target), "old");
}

// Each flag chooses between two identities: true stands for the unprivileged user or group and
// false for root's, id 0. The first four fields describe the old file and who writes, the last
// three the file found afterwards.
struct OwnerCase {
    const char* what;
    bool oldIsNobodys;
    bool oldGroupIsNobodys;
    bool writtenByNobody;
    mode_t oldMode;
    bool newIsNobodys;
    bool newGroupIsNobodys;
    // Follows from what could be kept. From 06777, with neither owner nor group kept, both set-ID
    // bits and the group's 070 go, leaving 0707. From 06755, with the owner kept but not the
    // group, the set-user-ID bit stays while 02000 and 050 go, leaving 04705.
    mode_t newMode;
};

void PrintTo(const OwnerCase& c, std::ostream* out) { *out << c.what; }

class OwnerTest : public PermissionTest, public testing::WithParamInterface<OwnerCase> {};

TEST_P(OwnerTest, AReplacedFileKeepsItsOwnerWhereAllowedAndThenItsMode) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file to another user";
    }
    const uid_t nobodyUser = *UnprivilegedScope::user();
    const gid_t nobodyGroup = *UnprivilegedScope::group();
    const OwnerCase& c = GetParam();
    const fs::path target = at("owned.bmp");
    put(target, "old");
    ASSERT_EQ(chown(target.c_str(), c.oldIsNobodys ? nobodyUser : 0,
                    c.oldGroupIsNobodys ? nobodyGroup : 0),
              0);
    // Set after the owner, because changing the owner can clear the set-ID bits that some cases
    // start with.
    ASSERT_EQ(chmod(target.c_str(), c.oldMode), 0);

    WriteResult result;
    {
        // Optional, so that one block serves both writers. Leaving the block ends the scope before
        // the file is examined.
        std::optional<UnprivilegedScope> nobody;
        if (c.writtenByNobody) {
            nobody.emplace();
        }
        result = write(target, "new");
    }
    ASSERT_TRUE(result.ok()) << result.reason();
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, c.newIsNobodys ? nobodyUser : 0);
    EXPECT_EQ(status.st_gid, c.newGroupIsNobodys ? nobodyGroup : 0);
    // The mask keeps the permissions with the set-ID and sticky bits, and drops the bits that tell
    // the file's type.
    EXPECT_EQ(status.st_mode & 07777, c.newMode);
}

// A change of owner clears the set-ID bits, and so does a write without root's privilege, so
// the mode must come after both.
INSTANTIATE_TEST_SUITE_P(
    Owners, OwnerTest,
    testing::Values(OwnerCase{"root replaces another user's set-ID file", true, true, false, 06755,
                              true, true, 06755},
                    OwnerCase{"a user replaces their own set-ID file", true, true, true, 06755,
                              true, true, 06755},
                    OwnerCase{"a user who cannot give the file to its owner takes it, without "
                              "set-ID bits or the group's permissions",
                              false, false, true, 06777, true, true, 00707},
                    OwnerCase{
                        "a user keeps their own file, but not a group they are not in, nor its "
                        "set-group-ID bit, nor the group's permissions",
                        true, false, true, 06755, true, true, 04705},
                    OwnerCase{"a file the old group could read is readable by no group", true,
                              false, true, 0640, true, true, 0600}));

// An access list whose mask lets a named user read and write while the owning group may do
// nothing; the mode's group bits show the mask, rw-.
TEST_F(PermissionTest, AReplacedFileKeepsItsAccessListAndTheOwningGroupGainsNothing) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the file to a group that another user is in";
    }
    const fs::path target = at("listed.png");
    put(target, "old");
    // Owned by root with the unprivileged user's group, so that this user meets the file through
    // the owning group's entry.
    ASSERT_EQ(chown(target.c_str(), 0, *UnprivilegedScope::group()), 0);
    if (getxattr(target.c_str(), "system.posix_acl_access", nullptr, 0) < 0 && errno == ENOTSUP) {
        GTEST_SKIP() << "the file system under " << folder_ << " keeps no access lists";
    }
    // An id that is not the unprivileged user's own: were it the same, the named entry would let
    // that user read the file and the last check would prove nothing.
    const int other = *UnprivilegedScope::user() == 1002 ? 1003 : 1002;
    const std::string setfacl =
        "setfacl -m u::rw-,g::---,o::---,m::rw-,u:" + std::to_string(other) + ":rw- '" +
        target.string() + "'";
    ASSERT_EQ(std::system(setfacl.c_str()), 0)
        << setfacl << " failed: scripts/install-deps installs it, in the package acl";
    const std::string list = accessListOf(target);
    // Two empty lists would compare equal at the end, so the test makes sure that there is one to
    // lose.
    ASSERT_NE(list, "");
    // The group bits read rw- although the group's own entry is empty. A writer that copied just
    // the mode would give the owning group exactly these rights, which is what the last part of
    // the test looks for.
    ASSERT_EQ(fs::status(target).permissions() & fs::perms::group_all,
              fs::perms::group_read | fs::perms::group_write);

    const WriteResult result = write(target, "new");
    ASSERT_TRUE(result.ok()) << result.reason();
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(accessListOf(target), list) << "the same access list";
    EXPECT_EQ(names(), std::vector<std::string>{"listed.png"});
    {
        // In the owning group, named nowhere else in the list.
        UnprivilegedScope nobody;
        ASSERT_TRUE(nobody.ok());
        // Tried as a member of the owning group. The list's comparison above checks what is
        // stored; this checks what the kernel makes of it.
        const int opened = open(target.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_LT(opened, 0) << "the owning group may not read it";
        if (opened >= 0) {
            close(opened);
        }
    }
}

struct LeftBehindCase {
    const char* what;
    bool givesUp;  // the producer gives up, else the rename is what fails
    // What ended the write, before the part about the hidden file that is common to both cases.
    std::string reason;
};

void PrintTo(const LeftBehindCase& c, std::ostream* out) { *out << c.what; }

class LeftBehindTest : public PermissionTest, public testing::WithParamInterface<LeftBehindCase> {};

// The writer's own folder turns read-only part-way: a hidden file that cannot be removed is
// named, with the reason, so that someone can remove it.
TEST_P(LeftBehindTest, AHiddenFileThatCannotBeRemovedIsNamed) {
    const fs::path sub = at("turns-read-only");
    fs::create_directory(sub);
    // The producer runs as the unprivileged user and changes the folder's mode itself, which just
    // the owner or root may do.
    ASSERT_EQ(chown(sub.c_str(), *UnprivilegedScope::user(), *UnprivilegedScope::group()), 0);
    WriteResult result;
    {
        UnprivilegedScope nobody;
        ASSERT_TRUE(nobody.ok());
        result = writeFile(
            sub / "x.png",
            [&](const PieceWriter& piece) {
                // By now the hidden file exists and is open, so pieces still reach it. Without
                // write permission on the folder it can be neither renamed nor removed, and so
                // both cases leave it behind.
                fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
                return piece(bytesOf("part")) && !GetParam().givesUp;
            },
            FifoWithoutReader::Refuse);
    }
    std::vector<fs::path> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(sub)) {
        left.push_back(entry.path());
    }
    // Write permission comes back so that the temporary folder can be emptied when the test does
    // not run as root.
    fs::permissions(sub, fs::perms::owner_all);
    ASSERT_EQ(left.size(), 1U);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.leftBehind, left.front());
    // The function given to reason() is applied to names within the message. The brackets show
    // that the file's path went through it.
    EXPECT_EQ(result.reason([](std::string_view name) { return "<" + std::string(name) + ">"; }),
              GetParam().reason + "; the hidden file <" + left.front().string() +
                  "> is left behind: Permission denied");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LeftBehindTest,
    testing::Values(LeftBehindCase{"the producer gives up", true, "Operation canceled"},
                    LeftBehindCase{"the rename is refused", false, "Permission denied"}));

struct FolderCase {
    const char* what;
    fs::perms folder;
    bool needsAnotherUser;  // for a file that is not the writer's
    // Together with after, it frames the folder's name, which is known just when the test runs.
    std::string before;     // the reason up to the folder's name
    std::string after;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.what; }

class FolderRefusedTest : public PermissionTest, public testing::WithParamInterface<FolderCase> {};

// A file anyone may write, in a folder that lets its user write the file but not replace it.
TEST_P(FolderRefusedTest, NamesTheFolderAndWhyAndKeepsTheOldFile) {
    // Started as root, the test creates the file as root and writes as someone else. Started as an
    // ordinary user, the file would be the writer's own, and the sticky bit would not stop its
    // replacement.
    if (GetParam().needsAnotherUser && geteuid() != 0) {
        GTEST_SKIP() << "needs root to leave a file of another user in the folder";
    }
    const fs::path target = at("shared.bmp");
    put(target, "old");
    // Mode 0666: the file itself may be written by all, so a refusal can come just from the
    // folder.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read |
                                fs::perms::others_write);
    fs::permissions(folder_, GetParam().folder);

    WriteResult result;
    {
        UnprivilegedScope nobody;
        ASSERT_TRUE(nobody.ok());
        result = write(target, "new");
    }
    // Opened again for the checks and for the removal of the folder.
    fs::permissions(folder_, fs::perms::all);

    EXPECT_EQ(result.status, WriteResult::FolderRefused);
    EXPECT_EQ(result.folder, folder_);
    EXPECT_EQ(result.reason([](std::string_view name) { return "<" + std::string(name) + ">"; }),
              GetParam().before + "<" + folder_.string() + ">" + GetParam().after +
                  ", and the new file is written beside the old one and renamed over it");
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"shared.bmp"}) << "the new file is removed";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderRefusedTest,
    testing::Values(FolderCase{"a folder that cannot be written",
                               fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec,
                               false, "Permission denied: the folder ", " cannot be written"},
                    // In a shared folder with the sticky bit, as /tmp has, anyone may write
                    // another user's writable file but not rename over it.
                    FolderCase{"a sticky folder and another user's file",
                               fs::perms::all | fs::perms::sticky_bit, true,
                               "Operation not permitted: the folder ",
                               " lets only the file's owner replace it"}));

// Owners relative to the user who writes; FolderOwner is root. PrintTo of ExistingCase uses the
// values as indexes, so the order must match its list of words.
enum class LinkOwner { Writer, FolderOwner, Other };

// A folder anyone may write, with the sticky bit, as /tmp is.
constexpr fs::perms Shared = fs::perms::all | fs::perms::sticky_bit;

// The last three fields have defaults for the common case, a link in the shared folder as the
// path's last part that is followed, so a case names them just where it differs.
struct SharedLinkCase {
    const char* what;
    std::string protection;  // fs.protected_symlinks
    LinkOwner owner;
    bool dangling;
    fs::perms folder = Shared;  // the folder that holds the link
    bool asFolder = false;      // the link leads to a folder and is the path's folder part
    bool followed = true;
};

void PrintTo(const SharedLinkCase& c, std::ostream* out) { *out << c.what; }

class SharedFolderLinkTest : public PermissionTest,
                             public testing::WithParamInterface<SharedLinkCase> {};

// A folder owned by root holds a link that leads to a folder where the writer, "nobody", may
// write, or to a file there. The write follows it exactly where the kernel would.
TEST_P(SharedFolderLinkTest, FollowsALinkInASharedFolderAsTheKernelWould) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to set fs.protected_symlinks and to own links of others";
    }
    const SharedLinkCase& c = GetParam();
    const uid_t writer = *UnprivilegedScope::user();
    // Neither the writer nor root, who owns the folder: a third user, the one whose links the
    // protection is about.
    const uid_t other = writer == 1002 ? 1003 : 1002;
    const uid_t owner = c.owner == LinkOwner::Writer        ? writer
                        : c.owner == LinkOwner::FolderOwner ? 0
                                                            : other;
    const fs::path shared = at("shared");
    const fs::path far = at("far");
    fs::create_directory(shared);
    fs::create_directory(far);
    fs::permissions(shared, c.folder);
    fs::permissions(far, fs::perms::all);
    const fs::path target = far / (c.dangling ? "created.png" : "important.png");
    if (!c.dangling) {
        put(target, "old");
        // Owned by the writer, so that once the link is followed nothing about the file itself
        // stands in the way.
        ASSERT_EQ(chown(target.c_str(), writer, *UnprivilegedScope::group()), 0);
    }
    const fs::path link = shared / (c.asFolder ? "dirlink" : "out.png");
    fs::create_symlink(c.asFolder ? far : target, link);
    // lchown changes the link; chown would follow it, changing the target's owner or failing where
    // the link dangles. The group given as -1 stays as it is.
    ASSERT_EQ(lchown(link.c_str(), owner, static_cast<gid_t>(-1)), 0);
    // For a link as the folder part this is shared/dirlink/important.png: the link lies in the
    // middle of the path and the last part is a plain name.
    const fs::path written = c.asFolder ? link / target.filename() : link;

    const test::LinkProtection protection(c.protection);
    if (!protection.ok()) {
        GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
    }
    WriteResult result;
    bool kernelFollows = false;
    {
        UnprivilegedScope nobody;
        ASSERT_TRUE(nobody.ok());
        result = write(written, "new");
        // Asked after the write, as `echo > link` would: opening creates a dangling target.
        const int opened = open(written.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        // The kernel's answer is measured on the same path and as the same user, so the table's
        // expectation is checked against the running system and not taken on trust.
        kernelFollows = opened >= 0;
        if (opened >= 0) {
            close(opened);
        }
    }
    EXPECT_EQ(kernelFollows, c.followed) << "the kernel's own answer";
    EXPECT_EQ(fs::read_symlink(link), c.asFolder ? far : target) << "the link stays";
    if (c.followed) {
        ASSERT_TRUE(result.ok()) << result.reason();
        EXPECT_EQ(contentOf(target), "new");
    } else {
        EXPECT_EQ(result.status, WriteResult::CannotCreate);
        EXPECT_EQ(result.error, EACCES) << result.reason();
        EXPECT_EQ(contentOf(target), c.dangling ? "" : "old");
        // Where the link dangles, neither the refused write nor the kernel's refused open may have
        // created the file it points to.
        EXPECT_EQ(fs::exists(target), !c.dangling) << "nothing made at the link's end";
    }
    std::vector<std::string> left;
    for (const fs::path& folder : {shared, far}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            left.push_back(entry.path().filename().string());
        }
    }
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{link.filename().string()};
    // A refused write through a dangling link leaves the link alone in the two folders; in the
    // other cases the target is there too, either from the start or made through the link.
    if (!c.dangling || c.followed) {
        expected.push_back(target.filename().string());
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << "nothing is left beside the link or its target";
}

// The kernel refuses another user's link only where the folder is both sticky and open to
// everyone, and only as the path's last part.
constexpr fs::perms OpenNotSticky = fs::perms::all;
// Mode 1775: sticky, but not writable by others, so the kernel's protection does not apply. Others
// may still enter, which the writer needs in order to reach the link.
constexpr fs::perms StickyForItsGroup = fs::perms::owner_all | fs::perms::group_all |
                                        fs::perms::others_read | fs::perms::others_exec |
                                        fs::perms::sticky_bit;

INSTANTIATE_TEST_SUITE_P(
    Links, SharedFolderLinkTest,
    testing::Values(
        SharedLinkCase{"another user's link to a file, protected", "1", LinkOwner::Other, false,
                       Shared, false, false},
        SharedLinkCase{"another user's dangling link, protected", "1", LinkOwner::Other, true,
                       Shared, false, false},
        SharedLinkCase{"one's own link, protected", "1", LinkOwner::Writer, false},
        SharedLinkCase{"one's own dangling link, protected", "1", LinkOwner::Writer, true},
        SharedLinkCase{"the folder owner's link, protected", "1", LinkOwner::FolderOwner, false},
        SharedLinkCase{"the folder owner's dangling link, protected", "1", LinkOwner::FolderOwner,
                       true},
        SharedLinkCase{"another user's link to a file, unprotected", "0", LinkOwner::Other, false},
        SharedLinkCase{"another user's dangling link, unprotected", "0", LinkOwner::Other, true},
        SharedLinkCase{"another user's link in a folder open to all but not sticky, protected", "1",
                       LinkOwner::Other, false, OpenNotSticky},
        SharedLinkCase{"another user's dangling link in a folder open to all but not sticky, "
                       "protected",
                       "1", LinkOwner::Other, true, OpenNotSticky},
        SharedLinkCase{"another user's link in a sticky folder only its group may write, "
                       "protected",
                       "1", LinkOwner::Other, false, StickyForItsGroup},
        SharedLinkCase{"another user's link to a folder, as the path's folder part, protected", "1",
                       LinkOwner::Other, false, Shared, true},
        SharedLinkCase{"another user's link to a folder, as the folder part of a new file's "
                       "path, protected",
                       "1", LinkOwner::Other, true, Shared, true}));

// The values index the list of words in PrintTo below, so a new kind needs a word in the same
// place.
enum class Kind { Fifo, Regular, Device };

struct ExistingCase {
    Kind kind;
    std::string level;  // fs.protected_fifos or fs.protected_regular, which binds no device
    fs::perms folder;
    LinkOwner owner;  // of the FIFO or the file
};

void PrintTo(const ExistingCase& c, std::ostream* out) {
    // Case names are put together from parts, such as "the writer's FIFO at level 1 in a folder
    // 1777"; the mode is printed in octal, and the stream is then set back to decimal.
    const char* owners[] = {"the writer's", "the folder owner's", "another user's"};
    const char* kinds[] = {" FIFO", " file", " device"};
    *out << owners[static_cast<int>(c.owner)] << kinds[static_cast<int>(c.kind)] << " at level "
         << c.level << " in a folder " << std::oct << static_cast<int>(c.folder) << std::dec;
}

class SharedFolderExistingTest : public PermissionTest,
                                 public testing::WithParamInterface<ExistingCase> {};

// A FIFO or a file that anyone may write, in a folder owned by root and the writer's group,
// written by "nobody": the write is refused exactly where the kernel refuses an O_CREAT open of
// it, as `echo > name` makes, and otherwise goes ahead as anywhere else.
TEST_P(SharedFolderExistingTest, IsRefusedWhereTheKernelRefusesAnOpenThatMayCreate) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to set the protections and to own files of others";
    }
    const ExistingCase& c = GetParam();
    const uid_t writer = *UnprivilegedScope::user();
    const uid_t owner = c.owner == LinkOwner::Writer        ? writer
                        : c.owner == LinkOwner::FolderOwner ? 0
                                                            : (writer == 1002 ? 1003 : 1002);
    const fs::path shared = at("shared");
    fs::create_directory(shared);
    fs::permissions(shared, c.folder);
    // The writer's group, so that a folder its group may write is one the writer may write.
    ASSERT_EQ(chown(shared.c_str(), 0, *UnprivilegedScope::group()), 0);
    const fs::path target = shared / "wall.png";
    if (c.kind == Kind::Fifo) {
        ASSERT_EQ(mkfifo(target.c_str(), 0666), 0);
    } else if (c.kind == Kind::Device) {
        ASSERT_EQ(mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "as /dev/null";
    } else {
        put(target, "old");
    }
    // Owner first and mode second. The mode is set explicitly because the one given at creation is
    // reduced by the process's umask, and every case needs 0666 in full.
    ASSERT_EQ(chown(target.c_str(), owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);

    const test::Protection protection(
        c.kind == Kind::Fifo ? "protected_fifos" : "protected_regular", c.level);
    if (!protection.ok()) {
        GTEST_SKIP() << "the protection cannot be set here";
    }
    bool kernelRefuses = false;
    {
        UnprivilegedScope nobody;
        ASSERT_TRUE(nobody.ok());
        // Without a reader yet, an allowed open of the FIFO fails with ENXIO instead.
        const int opened = open(target.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
        // Just EACCES counts as the protection's refusal. An old regular file is opened without
        // O_TRUNC, so asking the kernel first leaves its content for the write to replace.
        kernelRefuses = opened < 0 && errno == EACCES;
        if (opened >= 0) {
            close(opened);
        }
    }
    std::optional<test::FifoReader> reader;
    // Attached after the kernel was asked and just where the write will go ahead; a refused write
    // never sends the reader anything.
    if (c.kind == Kind::Fifo && !kernelRefuses) {
        reader.emplace(target);
    }
    WriteResult result;
    {
        UnprivilegedScope nobody;
        result = write(target, "new");
    }
    if (kernelRefuses) {
        EXPECT_EQ(result.status, WriteResult::CannotCreate);
        EXPECT_EQ(result.error, EACCES) << result.reason();
    } else if (c.kind == Kind::Fifo) {
        ASSERT_TRUE(result.ok()) << result.reason();
        EXPECT_EQ(reader->received(), "new");
    } else if (c.kind == Kind::Device) {
        EXPECT_TRUE(result.ok()) << result.reason();
    } else {
        // A sticky folder still lets only the file's owner or its own replace it.
        const bool renames =
            c.owner == LinkOwner::Writer || (c.folder & fs::perms::sticky_bit) == fs::perms::none;
        // Even where the kernel allows the open, the write replaces a file by renaming. At level
        // 0, another user's file in folder 1777 may be written but not renamed over, so
        // FolderRefused is expected; in folder 0777 the rename succeeds.
        EXPECT_EQ(result.status, renames ? WriteResult::Written : WriteResult::FolderRefused)
            << result.reason();
    }
    if (c.kind == Kind::Regular) {
        // Refused by the kernel's rule or by the folder, the old content must be whole in both
        // cases.
        EXPECT_EQ(contentOf(target), result.ok() ? "new" : "old");
    } else {
        EXPECT_EQ(fs::is_fifo(target), c.kind == Kind::Fifo) << "never replaced";
    }
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(shared)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"wall.png"}) << "nothing is left beside it";
}

// Builds every combination: 3 kinds, 3 levels, 3 folders and 3 owners make 81 cases. No expected
// result is stored with them, since the test asks the kernel for each.
std::vector<ExistingCase> existingCases() {
    std::vector<ExistingCase> cases;
    for (const Kind kind : {Kind::Fifo, Kind::Regular, Kind::Device}) {
        for (const char* level : {"0", "1", "2"}) {
            for (const fs::perms folder : {Shared, StickyForItsGroup, OpenNotSticky}) {
                for (const LinkOwner owner :
                     {LinkOwner::Writer, LinkOwner::FolderOwner, LinkOwner::Other}) {
                    cases.push_back({kind, level, folder, owner});
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Protections, SharedFolderExistingTest, testing::ValuesIn(existingCases()));

}  // namespace
}  // namespace tesvel::fileio
