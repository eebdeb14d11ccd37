#include "fileio/SafeWrite.h"

#include "tests/support/Files.h"
#include "tests/support/TinyDisk.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace tesvel::fileio {
namespace {

namespace fs = std::filesystem;
using test::TinyDisk;
using test::UnprivilegedScope;

using test::contentOf;

void put(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

WriteResult write(const fs::path& path, const std::string& content,
                  FifoWithoutReader fifo = FifoWithoutReader::Refuse) {
    return writeFile(path, bytesOf(content), fifo);
}

// A fresh folder under /tmp that every user may enter.
class SafeWriteTest : public testing::Test {
protected:
    void SetUp() override { fs::permissions(folder_, fs::perms::all); }

    fs::path at(const std::string& name) const { return folder_ / name; }

    // The names in the folder, hidden ones included.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    test::TemporaryFolder temporary_{"safe-write"};
    const fs::path& folder_ = temporary_.path();
};

TEST_F(SafeWriteTest, WritesANewFileAndReplacesAnOldOneKeepingItsPermissions) {
    const fs::path target = at("picture.bmp");
    ASSERT_TRUE(write(target, "first").ok());
    EXPECT_EQ(contentOf(target), "first");

    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(write(target, "second, longer").ok());
    EXPECT_EQ(contentOf(target), "second, longer");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(names(), std::vector<std::string>{"picture.bmp"}) << "nothing is left beside it";
}

TEST_F(SafeWriteTest, SmallPiecesArriveWholeAndInOrder) {
    std::string expected;
    const WriteResult result = writeFile(
        at("rows"),
        [&](const PieceWriter& piece) {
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
    const std::string name = "\xff\x01 picture.bmp";
    ASSERT_TRUE(write(at(name), "bytes").ok());
    EXPECT_EQ(names(), std::vector<std::string>{name});
}

TEST_F(SafeWriteTest, ASymbolicLinkIsFollowedAndKept) {
    put(at("real.bmp"), "old");
    fs::create_symlink("real.bmp", at("link.bmp"));
    ASSERT_TRUE(write(at("link.bmp"), "new").ok());
    EXPECT_TRUE(fs::is_symlink(at("link.bmp")));
    EXPECT_EQ(contentOf(at("real.bmp")), "new");
}

struct RefusalCase {
    const char* what;
    std::function<fs::path(const fs::path& folder)> arrange;
    int error;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.what; }

class RefusalTest : public SafeWriteTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, CannotCreateWithTheSystemsReasonAndTouchesNothing) {
    const fs::path target = GetParam().arrange(folder_);
    const std::vector<std::string> before = names();
    const WriteResult result = write(target, "new");
    EXPECT_EQ(result.status, WriteResult::CannotCreate);
    EXPECT_EQ(result.error, GetParam().error) << result.reason();
    EXPECT_EQ(names(), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, RefusalTest,
                         testing::Values(RefusalCase{"a missing folder",
                                                     [](const fs::path& folder) {
                                                         return folder / "no" / "x.bmp";
                                                     },
                                                     ENOENT},
                                         RefusalCase{"a folder in the file's place",
                                                     [](const fs::path& folder) {
                                                         fs::create_directory(folder / "x.bmp");
                                                         return folder / "x.bmp";
                                                     },
                                                     EISDIR},
                                         RefusalCase{"a FIFO that nobody reads, without waiting",
                                                     [](const fs::path& folder) {
                                                         mkfifo((folder / "x.bmp").c_str(), 0600);
                                                         return folder / "x.bmp";
                                                     },
                                                     ENXIO}));

TEST_F(SafeWriteTest, AFifoIsWrittenInPlaceForItsReader) {
    const fs::path fifo = at("pipe.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string content(200'000, 'p');
    std::string received;
    std::thread reader([&] { received = contentOf(fifo); });
    const WriteResult result = write(fifo, content, FifoWithoutReader::Wait);
    reader.join();
    ASSERT_TRUE(result.ok()) << result.reason();
    EXPECT_EQ(received, content);
    EXPECT_TRUE(fs::is_fifo(fifo)) << "never replaced by a regular file";
}

TEST_F(SafeWriteTest, AFullDeviceReportsNoSpace) {
    const WriteResult result = write("/dev/full", "anything");
    EXPECT_EQ(result.status, WriteResult::WriteFailed);
    EXPECT_EQ(result.reason(), "No space left on device");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(SafeWriteTest, AProducerThatFailsOrThrowsLeavesTheOldFileAlone) {
    const fs::path target = at("kept.bmp");
    put(target, "old");
    const auto half = [](const PieceWriter& piece) {
        piece(bytesOf("half"));
        return false;
    };
    EXPECT_EQ(writeFile(target, half, FifoWithoutReader::Refuse).status, WriteResult::WriteFailed);
    const auto throws = [](const PieceWriter& piece) -> bool {
        piece(bytesOf("half"));
        throw std::runtime_error("encoder failed");
    };
    EXPECT_THROW(writeFile(target, throws, FifoWithoutReader::Refuse), std::runtime_error);
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"kept.bmp"});
}

TEST_F(SafeWriteTest, AFullDiskKeepsTheOldFileAndLeavesNothingBeside) {
    TinyDisk disk(folder_.string(), 64);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    const fs::path target = at("old.bmp");
    put(target, std::string(40'000, 'o'));
    const WriteResult result = write(target, std::string(40'000, 'n'));
    EXPECT_EQ(result.status, WriteResult::WriteFailed);
    EXPECT_EQ(result.reason(), "No space left on device");
    EXPECT_EQ(contentOf(target), std::string(40'000, 'o'));
    EXPECT_EQ(names(), std::vector<std::string>{"old.bmp"});
}

// Permissions bind only a user who is not root, so these run as "nobody" when started as root.
class PermissionTest : public SafeWriteTest {
protected:
    void SetUp() override {
        SafeWriteTest::SetUp();
        if (!UnprivilegedScope::user()) {
            GTEST_SKIP() << "running as root and there is no unprivileged user";
        }
    }
};

TEST_F(PermissionTest, AReadOnlyFileIsRefusedThoughItsFolderAllowsReplacingIt) {
    const fs::path target = at("read-only.bmp");
    put(target, "old");
    ASSERT_EQ(chown(target.c_str(), *UnprivilegedScope::user(), *UnprivilegedScope::group()), 0);
    fs::permissions(target, fs::perms::owner_read);

    UnprivilegedScope nobody;
    ASSERT_TRUE(nobody.ok());
    const WriteResult result = write(target, "new");
    EXPECT_EQ(result.status, WriteResult::CannotCreate);
    EXPECT_EQ(result.reason(), "Permission denied");
    EXPECT_EQ(contentOf(target), "old");
}

// In a shared folder with the sticky bit, as /tmp has, anyone may write another user's
// writable file but not rename over it: only the final rename fails.
TEST_F(PermissionTest, AFailedFinalRenameKeepsTheOldFileAndReportsIt) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to leave a file of another user in the folder";
    }
    fs::permissions(folder_, fs::perms::all | fs::perms::sticky_bit);
    const fs::path target = at("shared.bmp");
    put(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read |
                                fs::perms::others_write);

    UnprivilegedScope nobody;
    ASSERT_TRUE(nobody.ok());
    const WriteResult result = write(target, "new");
    EXPECT_EQ(result.status, WriteResult::CannotCreate);
    EXPECT_EQ(result.reason(), "Operation not permitted");
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"shared.bmp"}) << "the new file is removed";
}

}  // namespace
}  // namespace tesvel::fileio
