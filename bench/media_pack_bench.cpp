// Resolving and unpacking a packed 1 MiB file from the pack at the end of a file, beside
// a plain lzo1x_decompress_safe of the same stream: the limit the resolver can approach.
// The pack holds 32 small files in front of the big one, as a game's pack would, so the
// directory walk is part of the measure.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../files/media_pack.h"
#include "../platform/file.h"

namespace {

constexpr size_t kFileSize = 1 << 20;

std::vector<uint8_t> MediaLikeBytes(size_t size, uint32_t seed) {
    static const char words[] = "tile player jump run fall Media bg left right ";
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = (state >> 28) == 0 ? static_cast<uint8_t>(state >> 20)
                                      : static_cast<uint8_t>(words[(i + seed) % (sizeof words - 1)]);
    }
    return bytes;
}

// A file carrying the pack, written once for all benchmarks and removed at exit.
struct PackedFile {
    std::string path;
    std::vector<uint8_t> stream;  // the big file's LZO stream, for the plain decompression

    PackedFile() {
        std::vector<MediaPackFile> files;
        for (int i = 0; i < 32; ++i) files.push_back({"small" + std::to_string(i) + ".bmp", MediaLikeBytes(2000, i)});
        files.push_back({"big.bin", MediaLikeBytes(kFileSize, 99)});
        std::vector<uint8_t> image(64 * 1024, 0x90);  // stands for the executable
        std::string error;
        if (!AppendMediaPack(image, files, false, error)) std::fprintf(stderr, "packing failed: %s\n", error.c_str());

        std::vector<MediaPackEntry> entries;
        path = platform::TemporaryFolder() + "media_pack_bench.bin";
        platform::FileHandle file = platform::CreateFileForWriting(path);
        platform::WriteToFile(file, image.data(), static_cast<int64_t>(image.size()));
        platform::CloseFileHandle(file);
        bool fromEnd = false;
        ListMediaPack(path.c_str(), entries, fromEnd);
        const MediaPackEntry& big = entries.back();
        stream.assign(image.begin() + big.dataOffset + 4, image.begin() + big.dataOffset + big.packedSize);
    }
    ~PackedFile() { platform::DeleteFile(path); }
};

PackedFile& Pack() {
    static PackedFile pack;
    return pack;
}

void ResolveAndUnpack(benchmark::State& state) {
    MediaResolver resolver;
    ResetMediaResolver(resolver, Pack().path);
    std::string output;
    for (auto _ : state) {
        if (ResolveMediaName(resolver, "Media/BIG.bin", output, MediaForm::kMemory) != 1) {
            state.SkipWithError("the packed file was not found");
            break;
        }
        benchmark::DoNotOptimize(resolver.lastBlock);
    }
    ReleaseMediaResolver(resolver);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(ResolveAndUnpack)->Unit(benchmark::kMicrosecond);

void PlainDecompress(benchmark::State& state) {
    const std::vector<uint8_t>& stream = Pack().stream;
    EnsureLzoReady();
    std::vector<uint8_t> out(kFileSize);
    for (auto _ : state) {
        lzo_uint produced = out.size();
        int result = lzo1x_decompress_safe(stream.data(), stream.size(), out.data(), &produced, nullptr);
        if (result != LZO_E_OK || produced != kFileSize) {
            state.SkipWithError("the stream did not unpack");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(PlainDecompress)->Unit(benchmark::kMicrosecond);

}  // namespace
