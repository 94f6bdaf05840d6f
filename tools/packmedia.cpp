// packmedia: appends a pack of media files to a copy of an executable, so the program
// finds its media with no file on disk; or lists the pack a file carries. See Help()
// below for how it is used.
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quendar/tools/media_packing.h"

namespace {

// The usage text goes to stderr on a wrong command line and to stdout for --help, where kHelp
// follows it.
const char kUsage[] =
    "usage: packmedia [--from-end] EXECUTABLE OUTPUT FILE...\n"
    "       packmedia --list FILE\n"
    "       packmedia --help\n";

const char kHelp[] =
    "\n"
    "Writes OUTPUT: a copy of EXECUTABLE with the FILEs appended as a media pack, so the\n"
    "program finds its media with no file on disk (a file on disk still wins).\n"
    "\n"
    "Strip the executable BEFORE packing (strip -o stripped EXECUTABLE). Stripping the\n"
    "packed file afterwards silently removes the pack, and the program no longer finds\n"
    "its media. packmedia warns when EXECUTABLE still has its symbols.\n"
    "\n"
    "Each file is packed under its name without folders, which is how the program looks\n"
    "it up: \"Media/maps/map01.map\" finds the packed \"map01.map\". So two files of the\n"
    "same name (case ignored) in different folders cannot travel in one pack, and\n"
    "packmedia refuses them.\n"
    "\n"
    "  --from-end   store the pack's offsets counted back from the end of the file instead\n"
    "               of from its start. The program reads either; offsets from the end\n"
    "               stay right when bytes are later put in front of the file (for\n"
    "               example by a self-extracting wrapper).\n"
    "  --list FILE  show the files packed at the end of FILE.\n"
    "  --help       show this text.\n";

// Returns 2, the exit code for a wrong command line; Help writes to stdout and returns 0.
int Usage() {
    std::fputs(kUsage, stderr);
    std::fputs("(packmedia --help explains more)\n", stderr);
    return 2;
}

int Help() {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
}

void Warn(const std::string& message) { std::fprintf(stderr, "packmedia: warning: %s\n", message.c_str()); }

// Only a count of exactly 1 is singular, so 0 reads "0 files".
const char* Files(size_t count) { return count == 1 ? "file" : "files"; }

// Little-endian unsigned fields of an ELF image; 0 past the end.
uint64_t Field(const std::vector<uint8_t>& image, uint64_t at, int size) {
    // Compares size with the room left rather than adding it to at, so a huge offset cannot wrap
    // around. For example, a 100-byte image read at 98 with size 4 gives 0.
    if (at > image.size() || static_cast<uint64_t>(size) > image.size() - at) return 0;
    uint64_t value = 0;
    // Builds the value from the highest byte down, so bytes 01 02 read as 0x0201.
    for (int i = size - 1; i >= 0; --i) value = value << 8 | image[at + i];
    return value;
}

// True when image is a little-endian ELF file that still has a symbol table or debug
// sections: the kind of file someone strips after packing, which drops the pack.
bool HasSymbols(const std::vector<uint8_t>& image) {
    // Needs a 64-byte header, the ELF magic and byte 5 equal to 1 (little-endian data). Anything
    // else counts as having no symbols.
    if (image.size() < 64 || std::memcmp(image.data(), "\x7f" "ELF", 4) != 0 || image[5] != 1)
        return false;
    // Byte 4 is the ELF class: 2 for 64-bit, 1 for 32-bit. Any other value gives up.
    bool wide = image[4] == 2;
    if (!wide && image[4] != 1) return false;
    // These read the section header table's offset, entry size, entry count and the index of the
    // section-name table, which sit at different header offsets in the two classes.
    uint64_t tableAt = wide ? Field(image, 0x28, 8) : Field(image, 0x20, 4);
    uint64_t entrySize = Field(image, wide ? 0x3A : 0x2E, 2);
    uint64_t count = Field(image, wide ? 0x3C : 0x30, 2);
    uint64_t namesIndex = Field(image, wide ? 0x3E : 0x32, 2);
    // Compares count with the room left divided by the entry size, so no multiplication can
    // overflow. For example, 640 bytes left with 64-byte entries allows at most 10.
    if (entrySize < (wide ? 64u : 40u) || tableAt > image.size() ||
        count > (image.size() - tableAt) / entrySize)
        return false;
    // Gives the file offset of a section's contents, read from its entry in the table.
    auto offsetOf = [&](uint64_t index) {
        uint64_t at = tableAt + index * entrySize;
        return wide ? Field(image, at + 0x18, 8) : Field(image, at + 0x10, 4);
    };
    // namesAt stays 0 when the name-table index is out of range, which turns off the name check
    // below.
    uint64_t namesAt = namesIndex < count ? offsetOf(namesIndex) : 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t at = tableAt + i * entrySize;
        if (Field(image, at + 4, 4) == 2) return true;  // SHT_SYMTAB
        // A section's name is an offset into the name table. A name starting with ".debug_"
        // counts, and the 7-byte compare is made only when 7 bytes remain.
        uint64_t nameAt = namesAt + Field(image, at, 4);
        if (namesAt != 0 && nameAt < image.size() &&
            image.size() - nameAt >= 7 && std::memcmp(&image[nameAt], ".debug_", 7) == 0)
            return true;
    }
    return false;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "packmedia: %s\n", message.c_str());
    return 1;
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::error_code error;
    // Rejects directories and missing paths before opening; the error_code overload keeps the
    // query from throwing.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching end of file sets eof and fail; only a hard read error, bad, fails here.
    return !in.bad();
}

// Cuts after the last forward or back slash, so "Media/maps/map01.map" becomes "map01.map"; a path
// with no slash comes back whole.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int List(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return Fail("\"" + path + "\" does not exist");
    if (!std::filesystem::is_regular_file(path, error)) return Fail("\"" + path + "\" is not a file");
    std::vector<MediaPackEntry> entries;
    bool fromEnd = false;
    // fromEnd comes back telling whether the pack's offsets count from the file's end, which the
    // first printed line shows.
    if (!ListMediaPack(path.c_str(), entries, fromEnd))
        return Fail("\"" + path + "\" carries no media pack");
    std::printf("offsets from the %s; %zu %s\n", fromEnd ? "end" : "start", entries.size(),
                Files(entries.size()));
    std::printf("%12s %12s %12s  %s\n", "offset", "packed", "unpacked", "name");
    for (const MediaPackEntry& entry : entries) {
        std::printf("%12d %12d %12d  %s\n", entry.dataOffset, entry.packedSize,
                    entry.unpackedSize, entry.name.c_str());
    }
    return 0;
}

int Pack(const std::string& executable, const std::string& output,
         const std::vector<std::string>& inputs, bool fromEnd) {
    std::vector<uint8_t> image;
    if (!ReadBytes(executable, image)) return Fail("cannot read the executable \"" + executable + "\"");
    if (HasSymbols(image)) {
        Warn("\"" + executable + "\" still has its symbols. Strip it before packing (strip -o " +
             "STRIPPED " + executable + "); stripping \"" + output + "\" after packing would " +
             "remove its media.");
    }
    std::vector<MediaPackEntry> existing;
    bool existingFromEnd = false;
    // A pack already in the executable only draws a warning; image still goes to AppendMediaPack
    // as read.
    if (ListMediaPack(executable.c_str(), existing, existingFromEnd)) {
        Warn("\"" + executable + "\" already carries a pack of " + std::to_string(existing.size()) +
             " " + Files(existing.size()) + "; the program reads only the new one.");
    }
    std::vector<MediaPackFile> files;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& input = inputs[i];
        MediaPackFile file;
        file.name = BaseName(input);
        // Each base name is compared, case ignored, with those of all earlier inputs. The first
        // clash stops the run before that input is read.
        for (size_t j = 0; j < i; ++j) {
            if (strcasecmp(BaseName(inputs[j]).c_str(), file.name.c_str()) == 0) {
                return Fail("\"" + inputs[j] + "\" and \"" + input + "\" would both be found as \"" +
                            file.name + "\" (folders and case do not count in a pack); rename one");
            }
        }
        if (!ReadBytes(input, file.bytes)) return Fail("cannot read \"" + input + "\"");
        files.push_back(std::move(file));
    }
    std::string error;
    // The bytes written below are image as it stands after this call, so the pack is added to
    // image itself.
    if (!AppendMediaPack(image, files, fromEnd, error)) return Fail(error);

    // Written beside the output first, so a failed write leaves no half file under its name.
    std::string partial = output + ".part";
    {
        // The inner scope closes the stream before the rename; flush reports a failed open or a
        // failed write.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        if (!out.flush()) {
            std::filesystem::remove(partial);
            return Fail("cannot write \"" + output + "\"");
        }
    }
    std::error_code code;
    // Gives the output the executable's permission bits. code is reused by rename, so the outcome
    // checked below is the rename's.
    std::filesystem::permissions(partial, std::filesystem::status(executable, code).permissions(), code);
    // output appears under its name only once the whole file has been written.
    std::filesystem::rename(partial, output, code);
    if (code) {
        std::filesystem::remove(partial);
        return Fail("cannot write \"" + output + "\": " + code.message());
    }
    std::printf("packmedia: %zu %s appended, %zu bytes in \"%s\"\n", files.size(),
                Files(files.size()), image.size(), output.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --help or -h anywhere wins over every other argument.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") return Help();
    }
    // --list must come first and take exactly one file; any other count is a usage error.
    if (!args.empty() && args[0] == "--list") return args.size() == 2 ? List(args[1]) : Usage();
    bool fromEnd = false;
    // --from-end is recognised only as the first argument; anywhere else the dash check below
    // refuses it.
    if (!args.empty() && args[0] == "--from-end") {
        fromEnd = true;
        args.erase(args.begin());
    }
    // Needs the executable, the output and at least one media file.
    if (args.size() < 3) return Usage();
    // Any remaining argument starting with "--" is refused, so a media file name cannot begin with
    // two dashes.
    for (const std::string& arg : args) {
        if (arg.rfind("--", 0) == 0) return Usage();
    }
    return Pack(args[0], args[1], std::vector<std::string>(args.begin() + 2, args.end()), fromEnd);
}
