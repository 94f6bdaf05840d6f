/*
 * Checks the folder listing, the working folder, slash conversion and the folder commands against
 * real files, each fixture test running in a fresh folder of its own. GetFileList fills an RtArray
 * with the folders first and then the files that match a pattern, and returns both counts packed
 * into one number. Names turns that array back into plain strings for comparison.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/filesystem_test_support.h"
#include "system/file_dialog.h"
#include "quendar/file_system.h"

namespace {

using fstest::FolderTest;
using fstest::fs::path;
using fstest::WriteText;

// Copies each RtString's data into a std::string, in index order from 0 to size1 - 1, so a listing
// compares as a plain vector.
std::vector<std::string> Names(RtArray<RtString>& names) {
    std::vector<std::string> list;
    for (int32_t i = 0; i < names.size1; ++i) list.emplace_back(names.At(i).data);
    return list;
}

using FileListTest = FolderTest;

TEST_F(FileListTest, FoldersFirstThenMatchingFilesEachSorted) {
    for (const char* name : {"a.bmp", "B.BMP", "c.txt"}) WriteText(name, "x");
    fstest::fs::create_directory("x");
    RtArray<RtString> names;
    // The expected value packs both counts: three folders (".", "..", "x") times 65536, plus two
    // matching files. B.BMP matches "*.bmp", so the match ignores case, and c.txt is left out.
    EXPECT_EQ(GetFileList("*.bmp", names), 3 * 65536 + 2);
    // Folders come before files, and B.BMP sorts before a.bmp, so within each group the order goes
    // by byte value, uppercase first.
    EXPECT_EQ(Names(names), (std::vector<std::string>{".", "..", "x", "B.BMP", "a.bmp"}));
}

TEST_F(FileListTest, PatternsApplyToFilesOnlyAndLinksCountAsWhatTheyPointTo) {
    for (const char* name : {"t1.bmp", "t2.png", "readme", "map.dat"}) WriteText(name, "x");
    fstest::fs::create_directory("media");
    // The folder link is listed among the folders, and both file links are listed among the files,
    // even dangling.bmp, whose target does not exist.
    fstest::fs::create_directory_symlink("media", "linked");
    fstest::fs::create_symlink("t1.bmp", "alias.bmp");
    fstest::fs::create_symlink("gone", "dangling.bmp");
    const std::vector<std::string> folders = {".", "..", "linked", "media"};
    struct Case {
        const char* pattern;
        std::vector<std::string> files;
    } cases[] = {
        {"*.bmp", {"alias.bmp", "dangling.bmp", "t1.bmp"}},
        {"*.*", {"alias.bmp", "dangling.bmp", "map.dat", "readme", "t1.bmp", "t2.png"}},
        {"t?.*", {"t1.bmp", "t2.png"}},
        {"*", {"alias.bmp", "dangling.bmp", "map.dat", "readme", "t1.bmp", "t2.png"}},
        {"nothing", {}},
    };
    RtArray<RtString> names;
    for (const Case& c : cases) {
        double result = GetFileList(c.pattern, names);
        // The pattern never filters folders, so the high part stays 4 * 65536 in every case, even
        // for "nothing", which matches no file.
        EXPECT_EQ(result, 4.0 * 65536 + static_cast<double>(c.files.size())) << c.pattern;
        std::vector<std::string> expected = folders;
        expected.insert(expected.end(), c.files.begin(), c.files.end());
        // The same array is refilled: it holds exactly this listing, nothing left over.
        EXPECT_EQ(Names(names), expected) << c.pattern;
    }
}

TEST(WorkingFolder, EndsInOneSlashEvenAtTheRoot) {
    path previous = fstest::fs::current_path();
    // The previous folder is restored before the check, so a failing check cannot leave the
    // process at the root.
    fstest::fs::current_path("/");
    RtString root = GetCurrentDir();
    fstest::fs::current_path(previous);
    EXPECT_STREQ(root.data, "/");
}

using WorkingFolderTest = FolderTest;

TEST_F(WorkingFolderTest, IsTheFolderWithASlashAppended) {
    EXPECT_EQ(std::string(GetCurrentDir().data), fstest::fs::current_path().string() + "/");
}

TEST(ForwardSlashes, EveryBackslashTurnsInPlace) {
    // In the C++ literal each doubled backslash is one character, so the text is 17 characters
    // long. Each backslash turns into '/', and the length stays 17.
    RtString text("C:\\games\\hop\\\\x/y");
    ToForwardSlashes(text);
    EXPECT_STREQ(text.data, "C:/games/hop//x/y");
    EXPECT_EQ(text.length, 17u);
}

using FolderCommandTest = FolderTest;

TEST_F(FolderCommandTest, CreateTestAndDelete) {
    WriteText("file.txt", "x");
    EXPECT_EQ(CreateDir("sub"), 1);
    EXPECT_EQ(CreateDir("sub"), 0) << "an existing folder answers 0";
    EXPECT_EQ(CreateDir("sub\\inner"), 1) << "a backslash separates folders";
    EXPECT_EQ(CreateDir("missing/deeper"), 0) << "one level at a time";
    // An empty name creates nothing and answers 0.
    EXPECT_EQ(CreateDir(""), 0);
    fstest::fs::create_directory_symlink("sub", "link");
    struct Case {
        const char* path;
        int32_t exists;
    } cases[] = {{"sub", 1}, {"sub/inner", 1}, {"sub\\inner", 1}, {"link", 1}, {".", 1},
                 {"file.txt", 0}, {"missing", 0}, {"", 0}};
    // A link to a folder and "." count as folders, while a plain file, a missing name and an empty
    // name do not.
    for (const Case& c : cases) EXPECT_EQ(DirExists(c.path), c.exists) << c.path;

    WriteText("sub/old.dat", "x");
    KillFile("sub\\old.dat");
    EXPECT_FALSE(fstest::fs::exists("sub/old.dat"));
    // Deleting a file that was never there is expected to return quietly, and the test goes on.
    KillFile("never-was.dat");
    KillFile("sub");  // a folder is not a file: it stays
    EXPECT_TRUE(fstest::fs::is_directory("sub"));
}

}  // namespace
