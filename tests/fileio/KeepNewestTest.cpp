/*
 * Fills a folder with entries of known age, lets keepNewest thin it out and compares the names
 * that remain. A file goes if it is a regular one that matches the pattern, is not among the
 * newest ones kept and is not the spare. The parameterized test covers which entries count; the
 * last test covers folders that must not be read at all.
 */
#include "fileio/KeepNewest.h"

#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesvel::fileio {
namespace {

namespace fs = std::filesystem;

constexpr NamePattern Wallpapers{"tesvel-", ".png"};

// What a folder holds, oldest first: each a regular file unless said otherwise.
struct Entry {
    std::string name;
    // A case that gives just a name gets a regular file.
    enum Kind { File, Link, Folder } kind = File;
};

struct KeepCase {
    const char* what;
    std::vector<Entry> entries;
    std::size_t keep;
    // Protected by name and not by age. Where it is among the newest it takes one of their places,
    // and where it is older it stays in addition to them: keeping 1 of three with the first as
    // spare leaves two files.
    std::string spare;
    std::set<std::string> left;
};

// GoogleTest finds this through the argument's namespace and prints the case by its words instead
// of its raw bytes.
void PrintTo(const KeepCase& c, std::ostream* out) { *out << c.what; }

class KeepNewestTest : public testing::TestWithParam<KeepCase> {};

TEST_P(KeepNewestTest, LeavesTheNewestOfTheKindAndEverythingElse) {
    const test::TemporaryFolder folder("keep-newest");
    std::fstream(folder.path() / "target", std::ios::out) << "kept";
    time_t when = 1'000'000;
    for (const Entry& entry : GetParam().entries) {
        const fs::path path = folder.path() / entry.name;
        switch (entry.kind) {
            case Entry::File:
                std::fstream(path, std::ios::out) << entry.name;
                break;
            case Entry::Link:
                fs::create_symlink("target", path);
                break;
            case Entry::Folder:
                fs::create_directory(path);
                break;
        }
        // Apart by a second, the newest last, whatever the order the folder lists them in.
        const timespec times[2] = {{when, 0}, {when, 0}};
        // Without AT_SYMLINK_NOFOLLOW the time would go to the link's target, and the link would
        // keep the time of its creation, newer than all the others.
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        when += 1;
    }
    EXPECT_EQ(keepNewest(folder.path(), Wallpapers, GetParam().keep, GetParam().spare), 0);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        left.insert(entry.path().filename());
    }
    // Made for every case so that a link has somewhere to lead, and in no case's expected set.
    left.erase("target");
    EXPECT_EQ(left, GetParam().left);
    EXPECT_EQ(test::contentOf(folder.path() / "target"), "kept") << "a link's target stays";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepNewestTest,
    testing::Values(
        KeepCase{"the oldest go",
                 {{"tesvel-1.png"}, {"tesvel-2.png"}, {"tesvel-3.png"}, {"tesvel-4.png"}},
                 2,
                 "tesvel-4.png",
                 {"tesvel-3.png", "tesvel-4.png"}},
        KeepCase{"no more than kept: nothing goes",
                 {{"tesvel-1.png"}, {"tesvel-2.png"}},
                 2,
                 "",
                 {"tesvel-1.png", "tesvel-2.png"}},
        KeepCase{"the spare stays however old",
                 {{"tesvel-1.png"}, {"tesvel-2.png"}, {"tesvel-3.png"}},
                 1,
                 "tesvel-1.png",
                 {"tesvel-1.png", "tesvel-3.png"}},
        KeepCase{"other names, hidden files, links and folders stay and are not counted",
                 {{"tesvel-1.png"},
                  {"holiday.png"},
                  {".tesvel-2.png.tmp"},
                  {"tesvel-3.bmp"},
                  {"tesvel-link.png", Entry::Link},
                  {"tesvel-folder.png", Entry::Folder},
                  {"tesvel-4.png"}},
                 1,
                 "",
                 {"holiday.png", ".tesvel-2.png.tmp", "tesvel-3.bmp", "tesvel-link.png",
                  "tesvel-folder.png", "tesvel-4.png"}},
        KeepCase{"a name that is only the pattern's ends overlapping is not one of them",
                 {{"tesvel-.png"}, {"tesvel-png"}, {"tesvel-9.png"}},
                 0,
                 "",
                 {"tesvel-png"}}));

TEST(KeepNewestFolderTest, AFolderThatIsALinkOrMissingIsNotReadAndKeepsItsFiles) {
    const test::TemporaryFolder folder("keep-newest");
    fs::create_directory(folder.path() / "real");
    std::fstream(folder.path() / "real" / "tesvel-1.png", std::ios::out) << "1";
    fs::create_directory_symlink("real", folder.path() / "link");
    // Zero are kept, so a folder that was read after all would lose its file and fail the last
    // check.
    EXPECT_EQ(keepNewest(folder.path() / "link", Wallpapers, 0, ""), ENOTDIR);
    EXPECT_EQ(keepNewest(folder.path() / "none", Wallpapers, 0, ""), ENOENT);
    EXPECT_TRUE(fs::exists(folder.path() / "real" / "tesvel-1.png"));
}

}  // namespace
}  // namespace tesvel::fileio
