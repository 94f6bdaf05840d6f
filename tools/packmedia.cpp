// packmedia: appends a pack of media files to a copy of an executable, so the program
// finds its media with no file on disk; or lists the pack a file carries.
//
//   packmedia [--from-end] EXECUTABLE OUTPUT FILE...
//   packmedia --list FILE
//
// Each file is found by its name without folders, so two files of the same name (case
// ignored) cannot travel in one pack. --from-end stores the offsets counted back from
// the end of the file instead of from its start.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quendar/media_packing.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: packmedia [--from-end] EXECUTABLE OUTPUT FILE...\n"
                 "       packmedia --list FILE\n");
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "packmedia: %s\n", message.c_str());
    return 1;
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int List(const std::string& path) {
    std::vector<MediaPackEntry> entries;
    bool fromEnd = false;
    if (!ListMediaPack(path.c_str(), entries, fromEnd))
        return Fail("\"" + path + "\" carries no media pack");
    std::printf("offsets from the %s; %zu files\n", fromEnd ? "end" : "start", entries.size());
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
    std::vector<MediaPackFile> files;
    for (const std::string& input : inputs) {
        MediaPackFile file;
        file.name = BaseName(input);
        if (!ReadBytes(input, file.bytes)) return Fail("cannot read \"" + input + "\"");
        files.push_back(std::move(file));
    }
    std::string error;
    if (!AppendMediaPack(image, files, fromEnd, error)) return Fail(error);

    // Written beside the output first, so a failed write leaves no half file under its name.
    std::string partial = output + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        if (!out.flush()) {
            std::filesystem::remove(partial);
            return Fail("cannot write \"" + output + "\"");
        }
    }
    std::error_code code;
    std::filesystem::permissions(partial, std::filesystem::status(executable, code).permissions(), code);
    std::filesystem::rename(partial, output, code);
    if (code) {
        std::filesystem::remove(partial);
        return Fail("cannot write \"" + output + "\": " + code.message());
    }
    std::printf("packmedia: %zu files appended, %zu bytes in \"%s\"\n", files.size(), image.size(),
                output.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--list") return List(args[1]);
    bool fromEnd = false;
    if (!args.empty() && args[0] == "--from-end") {
        fromEnd = true;
        args.erase(args.begin());
    }
    if (args.size() < 3) return Usage();
    for (const std::string& arg : args) {
        if (arg.rfind("--", 0) == 0) return Usage();
    }
    return Pack(args[0], args[1], std::vector<std::string>(args.begin() + 2, args.end()), fromEnd);
}
