#include "files/media_pack.h"

#include <lzo/lzo1x.h>

#include <cstdlib>
#include <cstring>

#include "files/byte_cursor.h"
#include "files/file_stream.h"
#include "files/mem_file.h"
#include "platform/file.h"

namespace {

constexpr int32_t kTrailerSize = 7;
// A packed file is unpacked whole into memory; a size claim beyond this is a broken pack.
constexpr uint32_t kMaxUnpackedSize = 1u << 30;
// What one byte of an LZO1X stream can unpack to, rounded up.
constexpr uint64_t kLzoMostBytesPerStreamByte = 256;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// The characters after the last "/" or "\".
std::string LastPathComponent(const char* name) {
    const char* base = name;
    for (const char* p = name; *p != 0; ++p) {
        if (*p == '/' || *p == '\\') base = p + 1;
    }
    return base;
}

// Reads the pack of one file: the trailer, the directory entry by entry (one small read
// per field, no index kept) and an entry's data. Every read is checked against the end
// of the file, so a broken pack ends the walk instead of reading outside it.
class PackReader {
public:
    enum class Start { kPack, kNoPack, kUnreadable };

    Start Open(const std::string& path) {
        if (!stream_.OpenForReading(path.c_str())) return Start::kNoPack;
        fileSize_ = stream_.Size();
        if (fileSize_ < kTrailerSize) return Start::kNoPack;
        uint8_t trailer[3];
        if (!stream_.Seek(fileSize_ - kTrailerSize, 0) || !stream_.ReadFully(trailer, 3))
            return Start::kUnreadable;
        if (std::memcmp(trailer, "ziR", 3) != 0) return Start::kNoPack;
        int32_t directoryOffset = 0;
        if (!ReadInt32(directoryOffset)) return Start::kUnreadable;
        fromEnd_ = directoryOffset < 0;
        int64_t directory = Place(directoryOffset);
        // At least the ending entry must fit in front of the trailer.
        if (directory < 0 || directory > int64_t{fileSize_} - kTrailerSize - 1)
            return Start::kNoPack;
        if (!stream_.Seek(static_cast<int32_t>(directory), 0)) return Start::kUnreadable;
        return Start::kPack;
    }

    bool fromEnd() const { return fromEnd_; }

    // The next directory entry; false at the ending entry or when the directory breaks off.
    bool NextEntry(MediaPackEntry& entry) {
        uint8_t length = 0;
        if (!stream_.ReadFully(&length, 1) || length == 0) return false;
        char name[255];
        if (!stream_.ReadFully(name, length)) return false;
        entry.name.assign(name, length);
        entry.unpackedSize = -1;
        return ReadInt32(entry.dataOffset) && ReadInt32(entry.packedSize);
    }

    // Unpacks an entry into a new block of at least one byte (so that even an empty file
    // has an address), owned by the caller (std::free). False for data outside the file,
    // an absurd size or a corrupt stream.
    // Unpacks the entry's data straight into out; false (out empty) when the data is
    // damaged or claims too much.
    bool UnpackInto(const MediaPackEntry& entry, std::vector<uint8_t>& out) {
        out.clear();
        int64_t data = Place(entry.dataOffset);
        if (entry.packedSize < 4 || data < 0 || data + entry.packedSize > fileSize_) return false;
        std::vector<uint8_t> packed(static_cast<size_t>(entry.packedSize));
        if (!stream_.Seek(static_cast<int32_t>(data), 0) ||
            !stream_.ReadFully(packed.data(), entry.packedSize))
            return false;
        uint32_t size = 0;
        ByteCursor(packed.data(), packed.size()).U32(size);
        // An LZO1X stream gives at most 255 bytes for each of its bytes (a match's length
        // grows by 255 per extension byte), so a larger claim is a broken entry, refused
        // before anything is allocated for it.
        if (size > kMaxUnpackedSize || uint64_t{size} > kLzoMostBytesPerStreamByte * (packed.size() - 4) ||
            !EnsureLzoReady())
            return false;
        out.resize(size);
        if (size > 0) {
            lzo_uint produced = size;
            int result = lzo1x_decompress_safe(packed.data() + 4, packed.size() - 4, out.data(),
                                               &produced, nullptr);
            if (result != LZO_E_OK || produced != size) {
                out.clear();
                return false;
            }
        }
        return true;
    }

    // The same into a block of its own (freed with std::free), for memory file names and
    // temporary files.
    bool Unpack(const MediaPackEntry& entry, uint8_t*& block, int32_t& unpackedSize) {
        block = nullptr;
        unpackedSize = 0;
        std::vector<uint8_t> bytes;
        if (!UnpackInto(entry, bytes)) return false;
        auto* out = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
        if (out == nullptr) return false;
        if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
        block = out;
        unpackedSize = static_cast<int32_t>(bytes.size());
        return true;
    }

    // The unpacked size an entry's data claims, leaving the directory walk where it was.
    int32_t ClaimedSize(const MediaPackEntry& entry) {
        int32_t resume = stream_.position;
        int64_t data = Place(entry.dataOffset);
        int32_t size = -1;
        if (entry.packedSize >= 4 && data >= 0 && data + entry.packedSize <= fileSize_ &&
            stream_.Seek(static_cast<int32_t>(data), 0)) {
            int32_t claimed = 0;
            if (ReadInt32(claimed)) size = claimed;
        }
        stream_.Seek(resume, 0);
        return size;
    }

    void Close() { stream_.Close(); }

private:
    bool ReadInt32(int32_t& value) {
        uint8_t bytes[4];
        return stream_.ReadFully(bytes, 4) && ByteCursor(bytes, 4).I32(value);
    }

    int64_t Place(int32_t offset) const { return fromEnd_ ? int64_t{fileSize_} + offset : offset; }

    FileStream stream_;
    int32_t fileSize_ = 0;
    bool fromEnd_ = false;
};

void FreeLastBlock(MediaResolver& resolver) {
    if (resolver.lastBlock == nullptr) return;
    UnregisterMemBlock(resolver.lastBlock);
    std::free(resolver.lastBlock);
    resolver.lastBlock = nullptr;
}

void DeleteLastTempFile(MediaResolver& resolver) {
    if (resolver.lastTempFile.empty()) return;
    platform::DeleteFile(resolver.lastTempFile);
    resolver.lastTempFile.clear();
}

// Writes an unpacked file into the temporary folder under a name made from the entry;
// the block is freed either way.
bool WriteTemporaryFile(MediaResolver& resolver, const MediaPackEntry& entry, uint8_t* block,
                        int32_t size, std::string& output) {
    std::string path = platform::TemporaryFolder();
    path += "zir";
    path += static_cast<char>('A' + (entry.dataOffset & 0xff) % 26);
    path += static_cast<char>('A' + (entry.packedSize & 0xff) % 26);
    path += entry.name;
    FileStream file;
    bool written = file.OpenForWriting(path.c_str()) && file.Write(block, size);
    file.Close();
    std::free(block);
    if (!written) {
        platform::DeleteFile(path);
        output.clear();
        return false;
    }
    resolver.lastTempFile = path;
    output = path;
    return true;
}

}  // namespace

bool EnsureLzoReady() {
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

void ReleaseMediaResolver(MediaResolver& resolver) {
    FreeLastBlock(resolver);
    DeleteLastTempFile(resolver);
}

void ResetMediaResolver(MediaResolver& resolver, const std::string& packPath) {
    ReleaseMediaResolver(resolver);
    resolver.packPresent = 1;
    resolver.packPath = platform::OsPath(packPath);
}

namespace {

enum class PackLookup { kFound, kMissing, kNoPack };

// Finds name's entry in the resolver's pack by its last name, leaving pack open at it.
// A file that carries no pack switches the resolver's pack off for good.
PackLookup FindPackEntry(MediaResolver& resolver, const char* name, PackReader& pack, MediaPackEntry& entry) {
    if (resolver.packPresent == 0) return PackLookup::kNoPack;
    if (resolver.packPath.empty()) {
        resolver.packPresent = 0;
        return PackLookup::kNoPack;
    }
    switch (pack.Open(resolver.packPath)) {
        case PackReader::Start::kNoPack:
            resolver.packPresent = 0;
            return PackLookup::kNoPack;
        case PackReader::Start::kUnreadable:
            return PackLookup::kMissing;
        case PackReader::Start::kPack:
            break;
    }
    std::string base = LastPathComponent(name);
    while (pack.NextEntry(entry))
        if (SameNameIgnoringCase(entry.name, base)) return PackLookup::kFound;
    return PackLookup::kMissing;
}

}  // namespace

int32_t ResolveMediaName(MediaResolver& resolver, const char* name, std::string& output,
                         MediaForm form) {
    ReleaseMediaResolver(resolver);
    output.clear();
    if (name == nullptr || name[0] == 0) return 0;
    output = name;
    if (IsMemFileName(name) || platform::CanOpenForReading(name)) return 1;

    PackReader pack;
    MediaPackEntry entry;
    switch (FindPackEntry(resolver, name, pack, entry)) {
        case PackLookup::kNoPack:
            return 0;  // the requested name stays as the answer
        case PackLookup::kMissing:
            output.clear();
            return 0;
        case PackLookup::kFound:
            break;
    }
    output.clear();
    uint8_t* block = nullptr;
    int32_t size = 0;
    bool unpacked = pack.Unpack(entry, block, size);
    pack.Close();
    if (!unpacked) return 0;

    if (form == MediaForm::kTemporaryFile)
        return WriteTemporaryFile(resolver, entry, block, size, output) ? 1 : 0;
    resolver.lastBlock = block;
    RegisterMemBlock(block, size);
    output = MakeMemFileName(block, size);
    return 1;
}

int32_t MediaPackHolds(MediaResolver& resolver, const char* name) {
    if (name == nullptr || name[0] == 0 || resolver.packPresent == 0 || resolver.packPath.empty()) return 0;
    PackReader pack;
    if (pack.Open(resolver.packPath) != PackReader::Start::kPack) return 0;
    std::string base = LastPathComponent(name);
    MediaPackEntry entry;
    while (pack.NextEntry(entry))
        if (SameNameIgnoringCase(entry.name, base)) return 1;
    return 0;
}

int32_t MediaPackHolds(const char* name) {
    return loaderMediaResolver != nullptr ? MediaPackHolds(*loaderMediaResolver, name) : 0;
}

MediaResolver* loaderMediaResolver = nullptr;
MediaResolver* playbackMediaResolver = nullptr;

void CreateMediaResolvers() {
    if (loaderMediaResolver == nullptr) loaderMediaResolver = new MediaResolver;
    if (playbackMediaResolver == nullptr) playbackMediaResolver = new MediaResolver;
}

void ResetMediaResolvers(const std::string& packPath) {
    CreateMediaResolvers();
    ResetMediaResolver(*loaderMediaResolver, packPath);
    ResetMediaResolver(*playbackMediaResolver, packPath);
}

void DestroyMediaResolvers() {
    for (MediaResolver** resolver : {&loaderMediaResolver, &playbackMediaResolver}) {
        if (*resolver == nullptr) continue;
        ReleaseMediaResolver(**resolver);
        delete *resolver;
        *resolver = nullptr;
    }
}

// Without the engine's resolvers (before start-up, after shutdown) names resolve as
// if there were no pack: it never makes a block or a file, so it needs no release.
static MediaResolver packlessResolver;

int32_t ResolveMediaName(const char* name, std::string& output) {
    MediaResolver& resolver = loaderMediaResolver != nullptr ? *loaderMediaResolver : packlessResolver;
    return ResolveMediaName(resolver, name, output, MediaForm::kMemory);
}

int32_t ResolvePlaybackMediaName(const char* name, std::string& output) {
    MediaResolver& resolver =
        playbackMediaResolver != nullptr ? *playbackMediaResolver : packlessResolver;
    return ResolveMediaName(resolver, name, output, MediaForm::kTemporaryFile);
}

bool ReadMediaFile(const char* name, std::vector<uint8_t>& bytes, int32_t mostBytes) {
    bytes.clear();
    if (name == nullptr || name[0] == 0) return false;
    if (IsMemFileName(name) || platform::CanOpenForReading(name)) return ReadFileHead(name, bytes, mostBytes);
    MediaResolver& resolver = loaderMediaResolver != nullptr ? *loaderMediaResolver : packlessResolver;
    PackReader pack;
    MediaPackEntry entry;
    if (FindPackEntry(resolver, name, pack, entry) != PackLookup::kFound) return false;
    if (!pack.UnpackInto(entry, bytes)) return false;
    if (mostBytes >= 0 && bytes.size() > static_cast<size_t>(mostBytes)) bytes.resize(static_cast<size_t>(mostBytes));
    return true;
}

bool MediaFileExists(const char* name) {
    if (name == nullptr || name[0] == 0) return false;
    if (IsMemFileName(name) || platform::CanOpenForReading(name)) return true;
    return MediaPackHolds(name) != 0;
}

bool ListMediaPack(const char* path, std::vector<MediaPackEntry>& entries, bool& offsetsFromEnd) {
    entries.clear();
    offsetsFromEnd = false;
    PackReader pack;
    if (path == nullptr || pack.Open(path) != PackReader::Start::kPack) return false;
    offsetsFromEnd = pack.fromEnd();
    MediaPackEntry entry;
    while (pack.NextEntry(entry)) {
        entry.unpackedSize = pack.ClaimedSize(entry);
        entries.push_back(entry);
    }
    return true;
}
