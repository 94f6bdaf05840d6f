// Writing INI and line files back: a file is replaced whole or not at all.
#include <algorithm>

#include "platform/file_replace.h"
#include "text_files_support.h"

namespace {

using textfiles::ReadText;
using textfiles::WriteText;
namespace fs = textfiles::fs;

// Each test runs in a fresh folder that is also the working folder, so every relative path below
// lands there and is removed with it.
class WriteBackTest : public textfiles::TextFileTest {};

// Names are sorted so a listing can be compared with a fixed list whatever order the directory
// yields them in.
std::vector<std::string> FolderListing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(WriteBackTest, ReplacingContentsWritesEveryByteOrNothing) {
    fs::create_directory("dir");
    WriteText("dir/old.txt", "old contents");
    fs::create_directory("dir/folder");
    // The length is given so the embedded NUL and the CRLF stay in the string; built from a plain
    // char pointer it would stop at the NUL after "new".
    const std::string bytes("new\0bytes\r\n", 11);
    struct Case {
        const char* path;
        bool replaced;
    } cases[] = {
        {"dir/old.txt", true},      // an existing file
        {"dir\\made.txt", true},    // a new file; either slash
        {"dir/empty.txt", true},
        {"dir/folder", false},      // a folder is not a file to replace
        {"dir/none/x.txt", false},  // no such folder
        {"", false},
    };
    for (const Case& c : cases) {
        // Only "dir/empty.txt" is given zero bytes, which must still create the file, empty.
        size_t count = std::string(c.path) == "dir/empty.txt" ? 0 : bytes.size();
        EXPECT_EQ(platform::ReplaceFileContents(c.path, bytes.data(), count), c.replaced) << c.path;
    }
    EXPECT_EQ(ReadText("dir/old.txt"), bytes);
    EXPECT_EQ(ReadText("dir/made.txt"), bytes);
    EXPECT_EQ(ReadText("dir/empty.txt"), "");
    EXPECT_TRUE(fs::is_directory("dir/folder"));
    // No temporary file is left behind, whether the replacement was made or refused.
    EXPECT_EQ(FolderListing("dir"), (std::vector<std::string>{"empty.txt", "folder", "made.txt", "old.txt"}));
}

TEST_F(WriteBackTest, AReplacedFileKeepsItsPermissions) {
    WriteText("private.ini", "[A]\r\nk=1\r\n");
    // The mode is set to owner read and write only, so the check below shows the written file kept
    // it rather than getting a new file's default mode.
    fs::permissions("private.ini", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    IniOpen("private.ini");
    IniPut("A", "k", "2");
    // The edit waits in the open INI until this call; the expected text shows only the value
    // changed, with the CRLF endings kept.
    WriteBackIniFile();
    EXPECT_EQ(ReadText("private.ini"), "[A]\r\nk=2\r\n");
    EXPECT_EQ(fs::status("private.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(WriteBackTest, AFolderThatRefusesWritingKeepsTheOriginalFiles) {
    if (textfiles::RanAsUnprivilegedChild()) return;
    fs::create_directory("locked");
    const std::string lines = "10\r\n20\r\n";
    const std::string ini = "; mine\r\n[Video]\r\nwidth=640\r\n";
    WriteText("locked/scores.txt", lines);
    WriteText("locked/settings.ini", ini);
    EXPECT_EQ(GetLine("locked/scores.txt", 1), "20");
    // Both edits stay pending. They are written only when another line file is selected and
    // another INI is opened, which happens after the folder loses write permission, so neither
    // file can be replaced there.
    PutLine("locked/scores.txt", 1, "99");
    IniOpen("locked/settings.ini");
    IniPut("Video", "width", "800");
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    SelectLineFile("other.txt");
    IniOpen("other.ini");
    // Write permission comes back so the folder's files can be removed when the test's folder is
    // cleaned up.
    fs::permissions("locked", fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(ReadText("locked/scores.txt"), lines);
    EXPECT_EQ(ReadText("locked/settings.ini"), ini);
    EXPECT_EQ(FolderListing("locked"), (std::vector<std::string>{"scores.txt", "settings.ini"}));
}

TEST_F(WriteBackTest, AFileThatCannotBeReadIsNeverReplaced) {
    if (textfiles::RanAsUnprivilegedChild()) return;
    const std::string text = "secret\r\n";
    WriteText("scores.txt", text);
    WriteText("settings.ini", text);
    for (const char* name : {"scores.txt", "settings.ini"})
        fs::permissions(name, fs::perms::owner_write, fs::perm_options::replace);
    EXPECT_EQ(GetLine("scores.txt", 0), "NO_FILE");
    EXPECT_EQ(runtimeErrors.errorNumber, 3);
    PutLine("scores.txt", 0, "x");
    IniOpen("settings.ini");
    IniPut("A", "k", "v");
    // Both pending edits are pushed out explicitly, so the files must stay as they were because
    // their first reads failed.
    FlushLineCache();
    WriteBackIniFile();
    for (const char* name : {"scores.txt", "settings.ini"}) {
        // Read permission is restored so the contents can be checked.
        fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
        EXPECT_EQ(ReadText(name), text) << name;
    }
}

}  // namespace
