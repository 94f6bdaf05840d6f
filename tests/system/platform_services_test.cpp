/*
 * Tests the Linux platform services: environment variables through PutEnv and GetEnv, shell
 * commands through ShellCmd and ShellEnd, shared libraries through Declare and its libraryCache,
 * and the keyed answers of PlatformInfo, along with the readers behind them for the machine id
 * serial, the battery percentage, locale language codes and the documents folder. The readers take
 * a file or folder path, so FolderTest cases feed them handmade files instead of the machine's
 * own. ScopedEnvironment sets or removes variables per test, and the GL test needs an X display
 * and an open screen before asking about entry points.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include "common/filesystem_test_support.h"
#include "gfx2d/opengl_ruduviro.h"
#include "system/platform_services.h"
#include "platform/platform_info.h"
#include "quendar/platform.h"

namespace {

using fstest::FolderTest;
using fstest::ScopedEnvironment;
using fstest::WriteText;
namespace fs = fstest::fs;

TEST(Environment, PutAndGetRoundTrip) {
    ScopedEnvironment environment;
    environment.Set("QND_TEST_VALUE", std::nullopt);
    environment.Set("QND_TEST_SPLIT", std::nullopt);
    EXPECT_STREQ(GetEnv("QND_TEST_VALUE").data, "");
    PutEnv("QND_TEST_VALUE", "one two=three");
    EXPECT_STREQ(GetEnv("QND_TEST_VALUE").data, "one two=three");
    // An empty name lists every variable as a NAME=value line, each ending in a line feed.
    std::string all = GetEnv("").data;
    EXPECT_NE(all.find("QND_TEST_VALUE=one two=three\n"), std::string::npos);
    EXPECT_EQ(all.back(), '\n');

    // The joined text splits at its first "=": the rest of the name goes to the value.
    PutEnv("QND_TEST_SPLIT=a", "b");
    EXPECT_STREQ(GetEnv("QND_TEST_SPLIT").data, "a=b");

    // Setting an empty value removes the variable rather than leaving it set to "".
    PutEnv("QND_TEST_VALUE", "");
    EXPECT_EQ(std::getenv("QND_TEST_VALUE"), nullptr) << "an empty value removes the variable";
    EXPECT_EQ(std::string(GetEnv("").data).find("QND_TEST_VALUE="), std::string::npos);
    PutEnv("", "orphan");  // no name, nothing set
    // The check looks for a line that starts with "=", which would show a nameless variable.
    EXPECT_EQ(std::string(GetEnv("").data).find("\n=orphan"), std::string::npos);
}

using ShellTest = FolderTest;

TEST_F(ShellTest, WaitingGivesTheExitCode) {
    int32_t exitCode = -5;
    // ShellCmd answers 1 for a command that ran, and the waited exit status goes to exitCode.
    EXPECT_EQ(ShellCmd("echo made > made.txt; exit 7", 1, 0, exitCode), 1);
    EXPECT_EQ(exitCode, 7);
    EXPECT_EQ(fstest::ReadText("made.txt"), "made\n");
    EXPECT_EQ(ShellCmd("no-such-program-here 2>/dev/null", 1, 1, exitCode), 1);
    // The shell itself reports 127 for a program it cannot find, and ShellCmd still answers 1.
    EXPECT_EQ(exitCode, 127);
}

TEST_F(ShellTest, WithoutWaitingTheExitCodeIsLeftAlone) {
    int32_t exitCode = -5;
    // Without waiting no status is known, so exitCode keeps its -5.
    EXPECT_EQ(ShellCmd("exit 3", 0, 1, exitCode), 1);
    EXPECT_EQ(exitCode, -5);
}

TEST_F(ShellTest, ShellEndStartsTheProgramAndEndsWithCodeZero) {
    fs::path marker = Folder() / "started.txt";
    // The space in the script's name checks that the path reaches the shell as one argument.
    fs::path program = Folder() / "next program.sh";
    WriteText(program, "#!/bin/sh\necho started > '" + marker.string() + "'\n");
    chmod(program.c_str(), 0755);
    // ShellEnd ends the process, so it runs inside EXPECT_EXIT's child.
    EXPECT_EXIT(ShellEnd(program.c_str()), testing::ExitedWithCode(0), "");
    // The started program runs on its own after the ending process is gone.
    for (int i = 0; i < 500 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(fstest::ReadText(marker), "started\n");
}

TEST(Declare, LoadsAModuleOnceWhateverItsCase) {
    // libraryCache is shared, so counts are taken relative to their size before the test.
    int32_t before = libraryCache.names.size1;
    RtString upper("LIBM.SO.6");
    double (*cosine)(double) = nullptr;
    // Declare lowercases the module name in the caller's variable before loading and fills the
    // pointer with the looked-up function.
    Declare(upper, "cos", cosine);
    EXPECT_STREQ(upper.data, "libm.so.6") << "the variable is lowered too";
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);

    RtString lower("libm.so.6");
    double (*root)(double) = nullptr;
    Declare(lower, "sqrt", root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root(81.0), 9.0);
    // Two declarations from the same module, in different cases, add only one name and one handle.
    EXPECT_EQ(libraryCache.names.size1, before + 1);
    EXPECT_EQ(libraryCache.handles.size1, before + 1);

    // Pointing at a local first makes it visible that a failed lookup writes null.
    void* missing = &before;
    Declare("libm.so.6", "no_such_function_here", missing);
    EXPECT_EQ(missing, nullptr);
    missing = &before;
    Declare("no-such-module.so", "cos", missing);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(libraryCache.names.size1, before + 1) << "a module that did not load is not cached";
}

// The key is uppercased in the caller's variable. An empty key answers LINUX; unknown keys, and
// "glext" without its colon, answer NO_DATA.
TEST(PlatformInfo, KeysAreCaseInsensitiveAndUpperCasedInPlace) {
    struct Case {
        const char* key;
        const char* upper;
        const char* pattern;
    } cases[] = {
        {"", "", "LINUX"},
        {"device", "DEVICE", "DESKTOP"},
        {"time", "TIME", "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"},
        {"Battery", "BATTERY", "100|[1-9]?[0-9]"},
        {"compiled", "COMPILED", "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] [0-9]{4}-[0-9]{2}:[0-9]{2}:[0-9]{2}"},
        {"locale", "LOCALE", "[a-z]{2}"},
        {"what", "WHAT", "NO_DATA"},
        {"glext", "GLEXT", "NO_DATA"},
    };
    for (const Case& c : cases) {
        RtString key(c.key);
        std::string answer = PlatformInfo(key).data;
        EXPECT_STREQ(key.data, c.upper);
        EXPECT_TRUE(std::regex_match(answer, std::regex(c.pattern))) << c.key << " answered " << answer;
    }
}

// Formats the local time in the same pattern the TIME key answers with.
std::string LocalTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

TEST(PlatformInfo, TimeIsTheLocalTimeNow) {
    std::string before = LocalTimeText();
    std::string answer = PlatformInfo("TIME").data;
    std::string after = LocalTimeText();
    // A second may tick over between readings, so the answer may match either side.
    EXPECT_TRUE(answer == before || answer == after) << answer << " is not between " << before << " and " << after;
}

TEST(PlatformInfo, IdIsTheMachineSerialMaskedLowByteFirst) {
    RtString id = PlatformInfo("id");
    ASSERT_EQ(id.length, 4u);
    uint32_t serial = 0x00FA17ED;
    platform::MachineSerial(serial);
    uint32_t fromId = 0;
    // Rebuilds the id low byte first: bytes 01 02 03 04 give 0x04030201, which the fixed mask must
    // turn back into the serial.
    for (int i = 3; i >= 0; --i) fromId = fromId << 8 | static_cast<uint8_t>(id.data[i]);
    EXPECT_EQ(fromId ^ 0x5A3C9E61u, serial);
}

using MachineIdTest = FolderTest;

// The first eight characters must all be hex digits in either case; anything after them, such as
// the rest of the id or a line feed, is ignored.
TEST_F(MachineIdTest, SerialIsTheFirstEightHexDigits) {
    struct Case {
        const char* text;
        bool readable;
        uint32_t serial;
    } cases[] = {
        {"3d1219c7c4c5404aaa1f6d2a48adfda4\n", true, 0x3d1219c7},
        {"00FA17ED", true, 0x00FA17ED},
        {"3d1219c", false, 0},
        {"3d12x9c7c4c5404aaa1f6d2a48adfda4", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        WriteText("machine-id", c.text);
        uint32_t serial = 0;
        // Seven digits, a non-hex character among the first eight, an empty file or a missing file
        // all answer false.
        EXPECT_EQ(platform::ReadMachineSerial("machine-id", serial), c.readable) << c.text;
        if (c.readable) {
            EXPECT_EQ(serial, c.serial) << c.text;
        }
    }
    uint32_t serial = 0;
    EXPECT_FALSE(platform::ReadMachineSerial("no-such-file", serial));
}

using BatteryTest = FolderTest;

TEST_F(BatteryTest, OnlyBatteriesThatPowerTheMachineCount) {
    // Makes folder/name with one file per pair, each text followed by a line feed, like a power
    // supply entry.
    auto supply = [&](const std::string& folder, const std::string& name,
                      std::initializer_list<std::pair<const char*, const char*>> files) {
        fs::create_directories(Folder() / folder / name);
        for (const auto& [file, text] : files) WriteText(Folder() / folder / name / file, std::string(text) + "\n");
    };
    supply("mains", "AC", {{"type", "Mains"}, {"online", "1"}});
    supply("laptop", "AC", {{"type", "Mains"}});
    supply("laptop", "BAT0", {{"type", "Battery"}, {"scope", "System"}, {"capacity", "57"}});
    supply("laptop", "hid-mouse", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "10"}});
    supply("two", "BAT0", {{"type", "Battery"}, {"capacity", "40"}});
    supply("two", "BAT1", {{"type", "Battery"}, {"capacity", "80"}});
    supply("two", "BAT2", {{"type", "Battery"}, {"present", "0"}, {"capacity", "0"}});
    fs::create_directories(Folder() / "none");
    struct Case {
        const char* folder;
        int percent;
    } cases[] = {{"none", -1}, {"mains", -1}, {"laptop", 57}, {"two", 60}, {"missing", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::BatteryPercent((Folder() / c.folder).string()), c.percent) << c.folder;
}

TEST(Locale, LanguageCodesFromLocaleNames) {
    struct Case {
        const char* locale;
        const char* code;
    } cases[] = {
        {"de_DE.UTF-8", "de"}, {"de_AT", "de"},     {"el_GR.UTF-8", "gr"}, {"en_US.UTF-8", "us"},
        {"en_GB", "us"},       {"en", "us"},        {"fr_CA.UTF-8", "fr"}, {"ja_JP.eucJP", "jp"},
        {"zh_TW.UTF-8", "ch"}, {"zh_CN", "ch"},     {"zh_HK", "zh"},       {"zh_SG.GBK", "zh"},
        {"pt_BR", "pt"},       {"nb_NO.UTF-8", "no"}, {"nn_NO", "no"},     {"sr_RS@latin", "sr"},
        {"uk_UA.UTF-8", "uk"}, {"hr_HR", "hr"},     {"id_ID", "in"},       {"bn_IN", "be"},
        {"es_MX", "es"},       {"sv_FI", "sv"},     {"C", "us"},           {"POSIX", "us"},
        {"C.UTF-8", "us"},     {"", "us"},          {"tlh_XX", "us"},      {"de", "de"},
    };
    // Codes follow a table rather than the locale's first letters: el_GR gives gr, zh_TW gives ch
    // but zh_HK gives zh, and C, POSIX, empty and unknown locales give us.
    for (const Case& c : cases) EXPECT_EQ(LanguageCode(LanguageIdentifier(c.locale)), c.code) << c.locale;
}

TEST(Locale, IdentifiersOutsideTheTableAnswerUs) {
    // Identifiers without a table entry answer us.
    for (uint16_t identifier : {0x0000, 0x0417, 0x0402 | 0x0C00, 0xFFFF}) EXPECT_EQ(LanguageCode(identifier), "us") << identifier;
    EXPECT_EQ(LanguageCode(0x0422), "uk");
    EXPECT_EQ(LanguageCode(0x0C1A), "sr");
}

TEST(Locale, MessagesLanguageWinsOverLang) {
    ScopedEnvironment environment;
    struct Case {
        std::optional<std::string> all, messages, lang;
        const char* code;
    } cases[] = {
        {"fr_FR.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8", "fr"},
        {std::nullopt, "it_IT.UTF-8", "de_DE.UTF-8", "it"},
        {"", "", "de_DE.UTF-8", "de"},
        {std::nullopt, std::nullopt, std::nullopt, "us"},
    };
    // LC_ALL wins over LC_MESSAGES, which wins over LANG; empty values count as unset, and nothing
    // set gives us.
    for (const Case& c : cases) {
        environment.Set("LC_ALL", c.all);
        environment.Set("LC_MESSAGES", c.messages);
        environment.Set("LANG", c.lang);
        EXPECT_STREQ(PlatformInfo("LOCALE").data, c.code) << c.lang.value_or("-");
    }
}

using DocumentsTest = FolderTest;

TEST_F(DocumentsTest, TheXdgDocumentsFolder) {
    ScopedEnvironment environment;
    fs::create_directories(Folder() / "config");
    environment.Set("XDG_CONFIG_HOME", (Folder() / "config").string());
    environment.Set("HOME", "/home/tester");
    struct Case {
        const char* what;
        std::optional<std::string> userDirs;
        std::optional<std::string> variable;
        const char* folder;
    } cases[] = {
        {"under home", "# written by xdg-user-dirs\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n",
         std::nullopt, "/home/tester/My Docs"},
        {"absolute", "  XDG_DOCUMENTS_DIR=\"/srv/shared/docs\"\n", "/elsewhere", "/srv/shared/docs"},
        {"the last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", std::nullopt,
         "/home/tester/b"},
        {"a relative path is ignored", "XDG_DOCUMENTS_DIR=\"docs\"\n", std::nullopt, "/home/tester"},
        {"from the environment", std::nullopt, "/data/docs", "/data/docs"},
        {"home when nothing says", std::nullopt, std::nullopt, "/home/tester"},
    };
    // The user-dirs.dirs file under XDG_CONFIG_HOME wins over the variable, $HOME is expanded,
    // leading spaces are allowed and the last line wins. A relative path is ignored, and home is
    // the last fallback.
    for (const Case& c : cases) {
        // Removing the file each time keeps one case's file from leaking into the next.
        fs::remove(Folder() / "config" / "user-dirs.dirs");
        if (c.userDirs) WriteText(Folder() / "config" / "user-dirs.dirs", *c.userDirs);
        environment.Set("XDG_DOCUMENTS_DIR", c.variable);
        EXPECT_STREQ(PlatformInfo("documents").data, c.folder) << c.what;
    }
}

TEST(PlatformInfo, GlEntryPointsOfTheCurrentContext) {
    // With no GL context every entry point answers "0".
    EXPECT_STREQ(PlatformInfo("GLEXT:glActiveTextureARB").data, "0") << "no context yet";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run inside scripts/with-display";
    OpenGLRuduviro screen;
    ASSERT_EQ(screen.CreateScreen(64, 64, 0, 60, 0), 1);
    struct Case {
        const char* key;
        const char* answer;
    } cases[] = {
        {"GLEXT:glActiveTextureARB", "1"},
        {"glext:glGenFramebuffersEXT", "1"},
        {"GLEXT:glNoSuchEntryPointARB", "0"},
        {"GLEXT:GLACTIVETEXTUREARB", "0"},  // the name is taken as written
        {"GLEXT:", "0"},
    };
    // The key's prefix is case-insensitive but the entry point name is matched exactly, and an
    // empty name answers "0".
    for (const Case& c : cases) EXPECT_STREQ(PlatformInfo(c.key).data, c.answer) << c.key;
}

}  // namespace
