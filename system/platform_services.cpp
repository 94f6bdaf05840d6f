// Platform commands: environment, other programs, shared-library functions and the
// platform facts answered by key.
#include "system/platform_services.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/desktop.h"
#include "platform/environment.h"
#include "platform/library.h"
#include "platform/platform_info.h"
#include "platform/process.h"
#include "quendar/file_system.h"
#include "quendar/platform.h"
#include "quendar/runtime_errors.h"
#include "quendar/services.h"

// Only Declare adds to this, and it appends to names and handles together, so index i of one
// matches index i of the other.
LibraryCache libraryCache;

namespace {

// The languages programs are told about, by language identifier. The codes are the
// ones programs have always seen (not all of them ISO codes); "EL" and "EN" are
// answered as "gr" and "us". Each row's identifiers end with 0.
struct LanguageRow {
    const char* code;
    // Rows list fewer than 20 identifiers and aggregate initialization fills the rest with zeros,
    // which gives the terminating 0 that LanguageCode stops at. The longest row, ES, has 19, so
    // each row keeps at least one zero.
    uint16_t identifiers[20];
};
// LanguageCode scans every row without stopping at a match, so an identifier listed in two rows
// would take the later row's code.
const LanguageRow kLanguageRows[] = {
    {"AR", {0x0401, 0x0801, 0x0C01, 0x1001, 0x1401, 0x1801, 0x1C01, 0x2001, 0x2401, 0x2801, 0x2C01, 0x3001,
            0x3401, 0x3801, 0x3C01, 0x4001}},
    {"BG", {0x0402}},
    {"CA", {0x0403}},
    {"CH", {0x0404, 0x0804}},
    {"CS", {0x0405}},
    {"DA", {0x0406}},
    {"DE", {0x0407, 0x0807, 0x0C07, 0x1007, 0x1407}},
    {"EL", {0x0408}},
    // English of the United States (0409) is English like every other region's.
    {"EN", {0x0409, 0x0809, 0x0C09, 0x1009, 0x1409, 0x1809, 0x1C09, 0x2009, 0x2409, 0x2809, 0x2C09, 0x3009,
            0x3409}},
    {"UK", {0x0422}},
    {"ES", {0x040A, 0x080A, 0x0C0A, 0x100A, 0x140A, 0x180A, 0x1C0A, 0x200A, 0x240A, 0x280A, 0x2C0A, 0x300A,
            0x340A, 0x380A, 0x3C0A, 0x400A, 0x440A, 0x480A, 0x4C0A}},
    {"FI", {0x040B}},
    {"FR", {0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C, 0x180C}},
    {"HE", {0x040D}},
    {"HU", {0x040E}},
    {"IS", {0x040F}},
    {"IT", {0x0410, 0x0810}},
    {"JP", {0x0411}},
    {"KO", {0x0412}},
    {"NL", {0x0413, 0x0813}},
    {"NO", {0x0414, 0x0814}},
    {"PL", {0x0415}},
    {"PT", {0x0416, 0x0816}},
    {"RO", {0x0418}},
    {"RU", {0x0419}},
    {"HR", {0x041A}},
    {"SK", {0x041B}},
    {"SQ", {0x041C}},
    {"SV", {0x041D, 0x081D}},
    {"TH", {0x041E}},
    {"TR", {0x041F}},
    {"UR", {0x0420, 0x0820}},
    {"IN", {0x0421}},
    {"BE", {0x0423, 0x0445}},
    {"SL", {0x0424}},
    {"ET", {0x0425}},
    {"LV", {0x0426}},
    {"LT", {0x0427, 0x0827}},
    {"FA", {0x0429}},
    {"VI", {0x042A}},
    {"HY", {0x042B}},
    {"AZ", {0x042C, 0x082C}},
    {"EU", {0x042D}},
    {"MK", {0x042F}},
    {"AF", {0x0436}},
    {"KA", {0x0437, 0x044B}},
    {"FO", {0x0438}},
    {"HI", {0x0439}},
    {"MS", {0x043E, 0x083E}},
    {"KK", {0x043F}},
    {"KY", {0x0440}},
    {"SW", {0x0441}},
    {"UZ", {0x0443, 0x0843}},
    {"TT", {0x0444}},
    {"PA", {0x0446}},
    {"GU", {0x0447}},
    {"OR", {0x0448}},
    {"TA", {0x0449}},
    {"TE", {0x044A}},
    {"MA", {0x044C, 0x044E}},
    {"AS", {0x044D}},
    {"SA", {0x044F}},
    {"MO", {0x0450}},
    {"GL", {0x0456}},
    {"KN", {0x0457}},
    {"SY", {0x045A}},
    {"DI", {0x0465}},
    {"SR", {0x081A, 0x0C1A}},
    {"ZH", {0x0C04, 0x1004, 0x1404}},
};

// POSIX language (and region, where the answer depends on it) to language identifier.
// A row with an empty region stands for every region of its language.
struct LocaleRow {
    const char* language;
    const char* region;
    // The identifier answered for a locale that matches this row.
    uint16_t identifier;
};
// LanguageIdentifier returns an exact language and region match at once, wherever it stands, and
// holds an empty-region row only in reserve. Row order within a language therefore does not change
// the answer.
const LocaleRow kLocaleRows[] = {
    {"zh", "TW", 0x0404}, {"zh", "CN", 0x0804}, {"zh", "HK", 0x0C04}, {"zh", "SG", 0x1004},
    {"zh", "MO", 0x1404}, {"zh", "", 0x0804},   {"ar", "", 0x0401},   {"bg", "", 0x0402},
    {"ca", "", 0x0403},   {"cs", "", 0x0405},   {"da", "", 0x0406},   {"de", "", 0x0407},
    {"el", "", 0x0408},   {"en", "US", 0x0409}, {"en", "GB", 0x0809}, {"en", "", 0x0409},
    {"es", "", 0x0C0A},   {"fi", "", 0x040B},   {"fr", "", 0x040C},   {"he", "", 0x040D},
    {"iw", "", 0x040D},   {"hu", "", 0x040E},   {"is", "", 0x040F},   {"it", "", 0x0410},
    {"ja", "", 0x0411},   {"ko", "", 0x0412},   {"nl", "", 0x0413},   {"nb", "", 0x0414},
    {"no", "", 0x0414},   {"nn", "", 0x0814},   {"pl", "", 0x0415},   {"pt", "PT", 0x0816},
    {"pt", "", 0x0416},   {"ro", "", 0x0418},   {"ru", "", 0x0419},   {"hr", "", 0x041A},
    {"sk", "", 0x041B},   {"sq", "", 0x041C},   {"sv", "", 0x041D},   {"th", "", 0x041E},
    {"tr", "", 0x041F},   {"ur", "", 0x0420},   {"id", "", 0x0421},   {"in", "", 0x0421},
    {"uk", "", 0x0422},   {"be", "", 0x0423},   {"sl", "", 0x0424},   {"et", "", 0x0425},
    {"lv", "", 0x0426},   {"lt", "", 0x0427},   {"fa", "", 0x0429},   {"vi", "", 0x042A},
    {"hy", "", 0x042B},   {"az", "", 0x042C},   {"eu", "", 0x042D},   {"mk", "", 0x042F},
    {"af", "", 0x0436},   {"ka", "", 0x0437},   {"fo", "", 0x0438},   {"hi", "", 0x0439},
    {"ms", "", 0x043E},   {"kk", "", 0x043F},   {"ky", "", 0x0440},   {"sw", "", 0x0441},
    {"uz", "", 0x0443},   {"tt", "", 0x0444},   {"bn", "", 0x0445},   {"pa", "", 0x0446},
    {"gu", "", 0x0447},   {"or", "", 0x0448},   {"ta", "", 0x0449},   {"te", "", 0x044A},
    {"kn", "", 0x044B},   {"ml", "", 0x044C},   {"as", "", 0x044D},   {"mr", "", 0x044E},
    {"sa", "", 0x044F},   {"mn", "", 0x0450},   {"gl", "", 0x0456},   {"kok", "", 0x0457},
    {"syr", "", 0x045A},  {"dv", "", 0x0465},   {"sr", "", 0x0C1A},
};

RtString TextOf(const std::string& text) { return RtString(text.c_str()); }

// Local time as year-month-day hours:minutes:seconds, zero-padded to 19 characters. The 64-byte
// buffer leaves room for fields wider than expected, which snprintf cuts rather than overruns.
RtString TimeText() {
    platform::LocalDateTime now = platform::LocalTimeNow();
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    return RtString(text);
}

// Four bytes, low byte first; a byte may be zero, so the length is set, not searched.
RtString MachineIdText() {
    // This starting value is what remains if MachineSerial leaves serial untouched.
    uint32_t serial = 0x00FA17ED;
    platform::MachineSerial(serial);
    serial ^= 0x5A3C9E61u;
    RtString id;
    id.ReserveCapacity(4, false);
    // Byte i holds bits 8i to 8i+7, so serial 0x11223344 gives the bytes 0x44, 0x33, 0x22, 0x11.
    for (int i = 0; i < 4; ++i) id.data[i] = static_cast<char>(serial >> (8 * i) & 0xFF);
    id.data[4] = 0;
    id.length = 4;
    return id;
}

RtString BatteryText() {
    int percent = platform::BatteryPercent();
    // A machine without a battery runs on mains power: full, as far as a program cares.
    if (percent < 0 || percent > 100) percent = 100;
    return RtString(static_cast<int32_t>(percent));
}

RtString DocumentsText() {
    std::string folder = platform::DocumentsFolder();
    // An empty documents folder answers "NO_DATA", the same text as an unknown key.
    if (folder.empty()) return RtString("NO_DATA");
    RtString text = TextOf(folder);
    ToForwardSlashes(text);
    return text;
}

}  // namespace

// The language runs up to the first "_", "." or "@", and a region is read only after "_", up to
// "." or "@". Example: "pt_BR.UTF-8" gives "pt" and "BR". No row has "pt" with "BR", so the "pt"
// catch-all 0x0416 is answered, while "pt_PT" hits its own row, 0x0816. A name such as "C" matches
// no row and gives 0.
uint16_t LanguageIdentifier(const std::string& locale) {
    size_t languageEnd = locale.find_first_of("_.@");
    std::string language = locale.substr(0, languageEnd);
    std::string region;
    // With "sr@latin" the character after the language is "@", so there is no region and the "sr"
    // row's identifier is answered.
    if (languageEnd != std::string::npos && locale[languageEnd] == '_') {
        size_t regionEnd = locale.find_first_of(".@", languageEnd + 1);
        region = locale.substr(languageEnd + 1, regionEnd == std::string::npos ? std::string::npos
                                                                                : regionEnd - languageEnd - 1);
    }
    uint16_t anyRegion = 0;
    for (const LocaleRow& row : kLocaleRows) {
        if (language != row.language) continue;
        if (region == row.region) return row.identifier;
        // Remembered rather than returned, since a row with the exact region may still follow.
        if (row.region[0] == 0) anyRegion = row.identifier;
    }
    return anyRegion;
}

// Starts from "US", so an unlisted identifier, 0 included, ends as "us". Examples: 0x0C0A gives
// "ES" and then "es"; 0x0408 gives "EL" and then "gr"; 0x0809 gives "EN" and then "us".
std::string LanguageCode(uint16_t identifier) {
    std::string code = "US";
    for (const LanguageRow& row : kLanguageRows) {
        for (const uint16_t* id = row.identifiers; *id != 0; ++id) {
            if (*id == identifier) code = row.code;
        }
    }
    if (code == "EL") return "gr";
    if (code == "EN" || code.size() != 2) return "us";
    // Lowers each letter by shifting it from 'A' to 'a', which holds for the upper-case letters
    // the table's codes are written in.
    for (char& c : code) c = static_cast<char>(c - 'A' + 'a');
    return code;
}

RtString GetEnv(const RtString& name) {
    // An empty name asks for the whole environment, each entry followed by a newline, so the text
    // ends with one.
    if (name.length == 0) {
        RtString all;
        for (const std::string& entry : platform::EnvironmentStrings()) {
            all += entry.c_str();
            all += "\n";
        }
        return all;
    }
    bool found = false;
    // The found flag is not consulted; only the returned text is answered.
    return TextOf(platform::EnvironmentVariable(name.data, found));
}

void PutEnv(const RtString& name, const RtString& value) {
    // The two are joined into one "name=value" text and split at its first "=", so a
    // name holding "=" gives the rest to the value; an empty value removes the variable.
    std::string text = std::string(name.data) + "=" + value.data;
    // The "=" placed after the name is always found, so equals + 1 stays within the text.
    size_t equals = text.find('=');
    std::string variable = text.substr(0, equals);
    std::string content = text.substr(equals + 1);
    if (content.empty()) {
        platform::RemoveEnvironmentVariable(variable);
    } else {
        platform::SetEnvironmentVariable(variable, content);
    }
}

// Returns 1 when the command could be started and 0 when not. exitCode is written only when
// waiting and the start succeeded; otherwise it keeps the caller's value.
int32_t ShellCmd(const RtString& commandLine, int32_t wait, int32_t /*visible: no windows to show or hide*/,
                 int32_t& exitCode) {
    int code = 0;
    if (!platform::RunShellCommand(commandLine.data, wait != 0, code)) return 0;
    if (wait != 0) exitCode = code;
    return 1;
}

namespace {
// Stays null until SetEngineShutdown installs the program's shutdown.
void (*engineShutdown)() = nullptr;
}  // namespace

void SetEngineShutdown(void (*shutdown)()) { engineShutdown = shutdown; }

// The engine is shut down before the desktop is asked to open the file, and EndProgram comes last.
void ShellEnd(const RtString& file) {
    if (engineShutdown != nullptr) engineShutdown();
    platform::OpenWithDesktop(file.data);
    EndProgram();
}

// The module name is lowered in place before the cache lookup, so names that differ only in case
// share one handle. pointer is cleared first, so a module that cannot be loaded leaves it null.
void Declare(RtString& module, const RtString& function, void*& pointer) {
    MakeLowerCase(module);
    pointer = nullptr;
    void* library = nullptr;
    for (int32_t i = 0; i < libraryCache.names.size1; ++i) {
        if (libraryCache.names.At(i) == module) {
            library = libraryCache.handles.At(i);
            break;
        }
    }
    // A failed load is reported through DebugOutput and not cached, so a later Declare of the same
    // module tries to load it again.
    if (library == nullptr) {
        library = platform::LoadSharedLibrary(module.data);
        if (library == nullptr) {
            DebugOutput("DECLARE module not found: " + module + "\n");
            return;
        }
        libraryCache.names.Append(module);
        libraryCache.handles.Append(library);
    }
    pointer = platform::LibraryFunction(library, function.data);
}

// Lowers a copy, so the caller's const name is left as written.
void Declare(const RtString& module, const RtString& function, void*& pointer) {
    RtString lowered = module;
    Declare(lowered, function, pointer);
}

// The key is upper-cased in place for matching, but the name after "GLEXT:" is read from the copy
// made first, so it keeps the case it was written in. An empty key answers "LINUX", and a key not
// listed answers "NO_DATA".
RtString PlatformInfoBuiltAt(RtString& key, const char* buildTime) {
    RtString asWritten = key;
    MakeUpperCase(key);
    if (key.length == 0) return RtString("LINUX");
    // The prefix is compared after upper-casing, so "glext:" matches too.
    if (std::strncmp(key.data, "GLEXT:", 6) == 0)
        return RtString(platform::GlEntryPointKnown(asWritten.data + 6) ? "1" : "0");
    if (key == "ID") return MachineIdText();
    if (key == "DEVICE") return RtString("DESKTOP");
    if (key == "TIME") return TimeText();
    if (key == "BATTERY") return BatteryText();
    if (key == "COMPILED") return RtString(buildTime);
    // Goes from the messages locale to an identifier and then to a code, so "pt_BR.UTF-8" answers
    // "pt" and an unknown locale answers "us".
    if (key == "LOCALE") return TextOf(LanguageCode(LanguageIdentifier(platform::MessagesLocale())));
    if (key == "DOCUMENTS") return DocumentsText();
    return RtString("NO_DATA");
}
