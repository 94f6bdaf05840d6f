/*
 * Tests the file requester in three layers: ParseFileFilter turns a "description|patterns|..."
 * string into description and pattern pairs, FileDialogArguments builds the command line for
 * zenity or kdialog from those pairs, and FileRequest runs whichever dialog program it finds and
 * answers the chosen path or NO_FILE. FileRequestTest points PATH at a private bin folder and
 * installs shell scripts under the dialog names, so each test decides which program exists and
 * what it answers, and can read back the arguments it was given.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/filesystem_test_support.h"
#include "system/file_dialog.h"
#include "quendar/platform.h"

namespace {

using fstest::FolderTest;
using Arguments = std::vector<std::string>;

// Spaces around patterns are trimmed and "*.*" becomes "*". A description with no pattern part is
// dropped, and any empty part stops parsing, losing the valid pairs after it.
TEST(FileFilter, PairsEndAtTheFirstEmptyPartAndPatternsSplitAtSemicolons) {
    struct Case {
        const char* filter;
        std::vector<FileFilterPair> pairs;
    } cases[] = {
        {"", {}},
        {"Pictures|*.bmp;*.png", {{"Pictures", {"*.bmp", "*.png"}}}},
        {"Text| *.txt ; *.ini |All files|*.*", {{"Text", {"*.txt", "*.ini"}}, {"All files", {"*"}}}},
        {"Text|*.txt|Orphan", {{"Text", {"*.txt"}}}},
        {"Text|*.txt|", {{"Text", {"*.txt"}}}},
        {"Maps||Text|*.txt", {}},
        {"|*.txt", {}},
    };
    for (const Case& c : cases) {
        std::vector<FileFilterPair> pairs = ParseFileFilter(c.filter);
        // ASSERT stops the case before the loop below indexes past the shorter vector.
        ASSERT_EQ(pairs.size(), c.pairs.size()) << c.filter;
        for (size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(pairs[i].description, c.pairs[i].description) << c.filter;
            EXPECT_EQ(pairs[i].patterns, c.pairs[i].patterns) << c.filter;
        }
    }
}

// zenity gets one --file-filter per pair, with patterns joined by spaces, and --save for saving.
// kdialog gets --attach only for a non-zero window id, and filter lines of "patterns|description"
// joined by line feeds with the slash escaped. The folder gains a trailing slash only when it
// lacks one.
TEST(FileDialog, ArgumentsForEachDialogProgram) {
    std::vector<FileFilterPair> filters = ParseFileFilter("Levels/Maps|*.map;*.MAP|All|*.*");
    struct Case {
        const char* what;
        DialogProgram program;
        bool open;
        const char* folder;
        std::vector<FileFilterPair> filters;
        unsigned long windowId;
        Arguments expected;
    } cases[] = {
        {"zenity open", DialogProgram::Zenity, true, "/home/pat/game", filters, 42,
         {"zenity", "--file-selection", "--filename=/home/pat/game/", "--file-filter=Levels/Maps | *.map *.MAP",
          "--file-filter=All | *"}},
        {"zenity save at the root, no filter", DialogProgram::Zenity, false, "/", {}, 0,
         {"zenity", "--file-selection", "--save", "--filename=/"}},
        {"kdialog open in the program's window", DialogProgram::KDialog, true, "/home/pat/game", filters, 42,
         {"kdialog", "--attach", "42", "--getopenfilename", "/home/pat/game/", "*.map *.MAP|Levels\\/Maps\n*|All"}},
        {"kdialog save, no window, no filter", DialogProgram::KDialog, false, "/tmp/", {}, 0,
         {"kdialog", "--getsavefilename", "/tmp/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialogArguments(c.program, c.open, c.folder, c.filters, c.windowId), c.expected) << c.what;
}

// PATH holds only a folder of the test's own, so which dialog programs exist is known.
class FileRequestTest : public FolderTest {
protected:
    // PATH is replaced and XDG_CURRENT_DESKTOP removed so every run starts from the same
    // environment.
    void SetUp() override {
        FolderTest::SetUp();
        programs_ = Folder() / "bin";
        fstest::fs::create_directory(programs_);
        environment_.Set("PATH", programs_.string());
        environment_.Set("XDG_CURRENT_DESKTOP", std::nullopt);
    }
    // A program under the dialog's name that records its arguments, one per line, and
    // answers as the script says.
    void InstallDialogProgram(const std::string& name, const std::string& answer) {
        // The recording file's path is wrapped in single quotes so the shell takes it as one word.
        std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (Folder() / "arguments.txt").string() +
                             "'\n" + answer + "\n";
        fstest::WriteText(programs_ / name, script);
        // The execute bits let the script be found and run through PATH.
        chmod((programs_ / name).c_str(), 0755);
    }
    std::string RecordedArguments() { return fstest::ReadText(Folder() / "arguments.txt"); }

private:
    fstest::fs::path programs_;
    fstest::ScopedEnvironment environment_;
};

TEST_F(FileRequestTest, WithoutADialogProgramEveryRequestCountsAsCancelled) {
    // Neither an open request (1) nor a save request (0) finds a program in the empty bin folder.
    EXPECT_STREQ(FileRequest(1, "Pictures|*.bmp").data, "NO_FILE");
    EXPECT_STREQ(FileRequest(0, "").data, "NO_FILE");
}

TEST_F(FileRequestTest, TheChosenPathComesBackWithForwardSlashes) {
    // The script prints a backslash path, which FileRequest hands back with forward slashes and
    // without the trailing line feed.
    InstallDialogProgram("zenity", "printf '%s\\n' 'C:\\saves\\slot 1.sav'");
    EXPECT_STREQ(FileRequest(0, "Saves|*.sav").data, "C:/saves/slot 1.sav");
    std::string folder = fstest::fs::current_path().string();
    // A save request adds --save and starts in the current folder with a slash appended.
    EXPECT_EQ(RecordedArguments(), "--file-selection\n--save\n--filename=" + folder + "/\n--file-filter=Saves | *.sav\n");
}

// Exit 1, exit 0 with no output, and a failing exit after printing a path all count as no file.
TEST_F(FileRequestTest, ACancelledOrFailedDialogAnswersNoFile) {
    struct Case {
        const char* what;
        const char* answer;
    } cases[] = {
        {"cancel", "exit 1"},
        {"closed without an answer", "exit 0"},
        {"failed after printing", "echo /tmp/half; exit 5"},
    };
    for (const Case& c : cases) {
        InstallDialogProgram("kdialog", c.answer);
        EXPECT_STREQ(FileRequest(1, "Maps|*.map").data, "NO_FILE") << c.what;
        // Opening through kdialog uses --getopenfilename, which shows the script was really run.
        EXPECT_NE(RecordedArguments().find("--getopenfilename\n"), std::string::npos) << c.what;
    }
}

}  // namespace
