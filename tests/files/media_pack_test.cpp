// The media pack: packs made by the real packer on copies of real executables, the
// resolvers that find their files, and broken packs that must come to nothing.
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "common/virtual_memory.h"
#include "files/file_stream.h"
#include "files/media_pack.h"
#include "files_test_support.h"
#include "platform/file.h"
#include "quendar/files.h"

using iotest::Bytes;
using iotest::BytesOf;
using iotest::ReadBytes;
using iotest::WriteBytes;
namespace fs = iotest::fs;

namespace {

// Text-like bytes that compress, with a little noise so that they are not trivial.
Bytes Pattern(size_t size, uint32_t seed) {
    // The words are cycled by position and seed, and sizeof words - 1 leaves out the terminating
    // NUL.
    static const char words[] = "tile player jump run fall Media bg left right ";
    Bytes bytes(size);
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i) {
        // This is a linear congruential step. When the top four bits of the state are zero, about
        // one byte in 16, bits 20 to 27 of the state are written instead as noise.
        state = state * 1664525u + 1013904223u;
        bytes[i] = (state >> 28) == 0 ? static_cast<uint8_t>(state >> 20)
                                      : static_cast<uint8_t>(words[(i + seed) % (sizeof words - 1)]);
    }
    return bytes;
}

// Single quotes keep a path with spaces as one shell argument.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs the packer; its output goes to packmedia.out in the working folder.
int RunPacker(const std::string& arguments) {
    int exitCode = -1;
    // QUENDAR_PACKMEDIA holds the packer's path. Standard output and standard error both go to
    // packmedia.out, which is overwritten on every run.
    std::string command = Quoted(QUENDAR_PACKMEDIA) + " " + arguments + " > packmedia.out 2>&1";
    // EXPECT_TRUE only checks that the command could run. The packer's own status comes back
    // through exitCode, which stays -1 if it is never set.
    EXPECT_TRUE(platform::RunShellCommand(command, true, exitCode));
    return exitCode;
}

std::string PackerOutput() {
    Bytes bytes = ReadBytes("packmedia.out");
    return std::string(bytes.begin(), bytes.end());
}

class MediaPackTest : public iotest::FolderTest {
protected:
    // Each test gets a small compressible bitmap under Media, a large compressible file, an empty
    // file, and a copy of /bin/true to carry the pack.
    void SetUp() override {
        FolderTest::SetUp();
        fs::create_directories("assets/Media");
        WriteBytes("assets/Media/t1.bmp", t1_);
        WriteBytes("assets/music.ogg", music_);
        WriteBytes("assets/empty.txt", {});
        fs::copy_file("/bin/true", "carrier");
    }
    void TearDown() override {
        // The resolver is released before the base TearDown closes the channels and removes the
        // folder, so any block or temporary file it still holds is freed first.
        ReleaseMediaResolver(resolver_);
        FolderTest::TearDown();
    }

    // Packs the three assets onto a copy of /bin/true and points the resolver at it.
    void PackGame(bool fromEnd) {
        // With --from-end, the offsets in the pack count from the end of the file. The packed copy
        // is written as game.
        ASSERT_EQ(RunPacker(std::string(fromEnd ? "--from-end " : "") +
                            "carrier game assets/Media/t1.bmp assets/music.ogg assets/empty.txt"),
                  0)
            << PackerOutput();
        // The resolver gets the absolute path of the packed copy.
        ResetMediaResolver(resolver_, (folder() / "game").string());
    }

    int32_t Resolve(const char* name, MediaForm form = MediaForm::kMemory) {
        return ResolveMediaName(resolver_, name, output_, form);
    }

    Bytes ResolvedBytes() {
        Bytes bytes;
        EXPECT_TRUE(ReadWholeFile(output_.c_str(), bytes)) << output_;
        return bytes;
    }

    const Bytes t1_ = Pattern(3000, 1);
    const Bytes music_ = Pattern(200000, 2);
    MediaResolver resolver_;
    std::string output_;
};

// A parameter of true packs with offsets from the end, and false packs with offsets from the
// start.
class PackOffsetsTest : public MediaPackTest, public testing::WithParamInterface<bool> {};

TEST_P(PackOffsetsTest, PackedFilesAreFoundByTheirLastNameIgnoringCase) {
    PackGame(GetParam());

    std::vector<MediaPackEntry> entries;
    // fromEnd starts out opposite to the parameter, so the check after the call proves that
    // ListMediaPack sets it from the pack.
    bool fromEnd = !GetParam();
    ASSERT_TRUE(ListMediaPack("game", entries, fromEnd));
    EXPECT_EQ(fromEnd, GetParam());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "t1.bmp");
    EXPECT_EQ(entries[1].unpackedSize, static_cast<int32_t>(music_.size()));
    EXPECT_LT(entries[1].packedSize, static_cast<int32_t>(music_.size()));
    // Even the empty file takes 4 packed bytes.
    EXPECT_EQ(entries[2].packedSize, 4);
    // Every entry of a pack made with --from-end has a negative data offset, and every entry of
    // the other kind has a non-negative one.
    for (const MediaPackEntry& entry : entries) EXPECT_EQ(entry.dataOffset < 0, GetParam());

    // Only the last name of the path counts, and case is ignored, so C:/x/Media/T1.BMP finds
    // t1.bmp while t2.bmp finds nothing.
    EXPECT_EQ(MediaPackHolds(resolver_, "C:/x/Media/T1.BMP"), 1);
    EXPECT_EQ(MediaPackHolds(resolver_, "Media/t2.bmp"), 0);
    ASSERT_EQ(Resolve("C:/x/Media/T1.BMP"), 1);
    EXPECT_EQ(output_.rfind("mem://", 0), 0u) << output_;
    EXPECT_EQ(ResolvedBytes(), t1_);
    // Backslashes also separate folders, so D:\Games\MUSIC.Ogg finds music.ogg.
    ASSERT_EQ(Resolve("D:\\Games\\MUSIC.Ogg"), 1);
    EXPECT_EQ(ResolvedBytes(), music_);
    EXPECT_EQ(resolver_.packPresent, 1);

    // The packed copy is still the program it was.
    int exitCode = -1;
    // The packed copy still runs as /bin/true does and exits with 0.
    ASSERT_TRUE(platform::RunShellCommand("./game", true, exitCode));
    EXPECT_EQ(exitCode, 0);

    // --list prints the entries of the pack, which include music.ogg.
    EXPECT_EQ(RunPacker("--list game"), 0);
    EXPECT_NE(PackerOutput().find("music.ogg"), std::string::npos) << PackerOutput();
}

// The name generator turns the parameter into FromEnd or FromStart.
INSTANTIATE_TEST_SUITE_P(Offsets, PackOffsetsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "FromEnd" : "FromStart";
                         });

TEST_F(MediaPackTest, AFileMissingFromAValidPackResolvesToNothing) {
    PackGame(false);
    EXPECT_EQ(Resolve("Media/t2.bmp"), 0);
    EXPECT_EQ(output_, "");
    EXPECT_EQ(resolver_.packPresent, 1);
    // An empty name and a null name both find nothing and leave the output empty.
    EXPECT_EQ(Resolve(""), 0);
    EXPECT_EQ(Resolve(nullptr), 0);
    EXPECT_EQ(output_, "");
}

TEST_F(MediaPackTest, FileExistsSeesTheProgramsPackedFiles) {
    PackGame(false);
    // FileExists consults the resolvers created here, so once DestroyMediaResolvers runs, the
    // packed file no longer counts.
    CreateMediaResolvers();
    ResetMediaResolvers((folder() / "game").string());
    EXPECT_EQ(FileExists("Media/t1.bmp"), 1);
    EXPECT_EQ(FileExists("Media/t2.bmp"), 0);
    DestroyMediaResolvers();
    EXPECT_EQ(FileExists("Media/t1.bmp"), 0) << "no pack once the resolvers are gone";
}

TEST_F(MediaPackTest, ADiskFileWinsOverThePack) {
    PackGame(false);
    fs::create_directories("Media");
    WriteBytes("Media/t1.bmp", BytesOf("on disk"));
    ASSERT_EQ(Resolve("Media/t1.bmp"), 1);
    EXPECT_EQ(output_, "Media/t1.bmp");
    ASSERT_EQ(Resolve("Media\\t1.bmp"), 1);
    EXPECT_EQ(output_, "Media\\t1.bmp");
    EXPECT_EQ(ResolvedBytes(), BytesOf("on disk"));
}

TEST_F(MediaPackTest, AnExecutableWithoutAPackIsCheckedOnceOnly) {
    // packPresent is 1 right after a reset. The first resolution that finds no pack sets it to 0
    // and passes the name through unchanged.
    ResetMediaResolver(resolver_, (folder() / "carrier").string());
    EXPECT_EQ(resolver_.packPresent, 1);
    EXPECT_EQ(Resolve("Media/t1.bmp"), 0);
    EXPECT_EQ(output_, "Media/t1.bmp");
    EXPECT_EQ(resolver_.packPresent, 0);
    // From now on the pack is not consulted, even once one is there.
    fs::copy_file("carrier", "carrier.orig");
    // The original carrier is the input and carrier is overwritten as the output, so a pack now
    // exists at the resolver's path.
    ASSERT_EQ(RunPacker("carrier.orig carrier assets/Media/t1.bmp"), 0);
    // The answer is still 0 because packPresent is 0, and the pack is only looked at again after a
    // reset.
    EXPECT_EQ(Resolve("t1.bmp"), 0);
    ResetMediaResolver(resolver_, (folder() / "carrier").string());
    EXPECT_EQ(Resolve("t1.bmp"), 1);

    // An executable that does not exist gives no pack, and packPresent drops to 0.
    ResetMediaResolver(resolver_, (folder() / "no such file").string());
    EXPECT_EQ(Resolve("t1.bmp"), 0);
    EXPECT_EQ(resolver_.packPresent, 0);

    // A resolver that was never reset finds nothing and passes the name through.
    MediaResolver neverReset;
    EXPECT_EQ(ResolveMediaName(neverReset, "t1.bmp", output_, MediaForm::kMemory), 0);
    EXPECT_EQ(output_, "t1.bmp");
}

TEST_F(MediaPackTest, EachResolutionFreesTheBlockOfThePreviousOne) {
    PackGame(false);
    ASSERT_EQ(Resolve("t1.bmp"), 1);
    std::string first = output_;
    ASSERT_EQ(OpenFile(0, first.c_str(), 1), 1);
    ASSERT_EQ(Resolve("music.ogg"), 1);
    FileStream stream;
    EXPECT_FALSE(stream.OpenForReading(first.c_str()));
    int32_t value = 0;
    // Reading from the channel whose block was freed ends the program with error 3.
    EXPECT_RAISES(3, ReadByte(0, value));
    ReleaseMediaResolver(resolver_);
    // Releasing the resolver frees the latest block too, so its name no longer opens.
    EXPECT_FALSE(stream.OpenForReading(output_.c_str()));
}

TEST_F(MediaPackTest, AnEmptyEntryIsAnEmptyMemoryFile) {
    PackGame(true);
    ASSERT_EQ(Resolve("EMPTY.TXT"), 1);
    // An empty entry still resolves to a memory name. FileLength gives 0 without setting an error,
    // and a channel opened on it is at end of file at once.
    EXPECT_EQ(output_.rfind("mem://       0.", 0), 0u) << output_;
    EXPECT_EQ(FileLength(output_.c_str()), 0);
    EXPECT_EQ(runtimeErrors.errorNumber, 0);
    ASSERT_EQ(OpenFile(0, output_.c_str(), 1), 1);
    EXPECT_EQ(EndOfFile(0), 1);
    EXPECT_TRUE(ResolvedBytes().empty());
}

TEST_F(MediaPackTest, TheTemporaryFileFormLastsUntilTheNextResolution) {
    PackGame(false);
    fs::create_directory("tmp");
    const char* saved = std::getenv("TMPDIR");
    std::string previous = saved != nullptr ? saved : "";
    // TMPDIR points the temporary files into the test folder, and its old value is restored at the
    // end.
    setenv("TMPDIR", (folder() / "tmp").c_str(), 1);

    std::vector<MediaPackEntry> entries;
    bool fromEnd = false;
    ASSERT_TRUE(ListMediaPack("game", entries, fromEnd));
    const MediaPackEntry& music = entries[1];
    // The expected name is the temporary folder, then "/zir", a letter from the low byte of the
    // entry's data offset mod 26, a letter from the low byte of its packed size mod 26, and the
    // base name. For example, a low byte of 30 gives 30 % 26 = 4, which is 'E'.
    std::string expected = (folder() / "tmp").string() + "/zir" +
                           static_cast<char>('A' + (music.dataOffset & 0xff) % 26) +
                           static_cast<char>('A' + (music.packedSize & 0xff) % 26) + "music.ogg";

    // The folder in the name differs from the packed path and the case differs too, because only
    // the base name matters.
    ASSERT_EQ(Resolve("Sound/Music.ogg", MediaForm::kTemporaryFile), 1);
    EXPECT_EQ(output_, expected);
    EXPECT_EQ(ReadBytes(output_), music_);
    EXPECT_EQ(resolver_.lastTempFile, expected);

    ASSERT_EQ(Resolve("t1.bmp", MediaForm::kTemporaryFile), 1);
    // The next resolution deletes the previous temporary file.
    EXPECT_FALSE(fs::exists(expected));
    EXPECT_EQ(ReadBytes(output_), t1_);
    std::string second = output_;
    ReleaseMediaResolver(resolver_);
    // Releasing the resolver deletes the last temporary file and clears lastTempFile.
    EXPECT_FALSE(fs::exists(second));
    EXPECT_EQ(resolver_.lastTempFile, "");

    // A temporary folder that cannot take the file: nothing is found.
    setenv("TMPDIR", (folder() / "no such folder").c_str(), 1);
    // When the temporary file cannot be written, the answer is 0 and the output is empty.
    EXPECT_EQ(Resolve("t1.bmp", MediaForm::kTemporaryFile), 0);
    EXPECT_EQ(output_, "");

    // The environment is restored as it was, which unsets TMPDIR if it had no value before.
    if (saved != nullptr) {
        setenv("TMPDIR", previous.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

// Offsets of the fields of a one-entry pack made with offsets from the start, named
// "a.txt", appended to a 16-byte carrier.
struct OneEntryPack {
    Bytes image;
    // The carrier is 16 bytes, so the pack begins at offset 16 with the unpacked size, and the
    // stream follows at 20.
    size_t unpackedSizeAt = 16;
    size_t streamAt = 20;
    size_t directoryAt = 0;
    size_t dataOffsetAt = 0;
    size_t packedSizeAt = 0;

    OneEntryPack() {
        image = BytesOf("carrier bytes 16");
        std::string error;
        EXPECT_TRUE(AppendMediaPack(image, {{"a.txt", Pattern(5000, 3)}}, false, error)) << error;
        // The last 4 bytes of the image hold the directory's offset, which Get reads as a
        // little-endian number.
        directoryAt = Get(image.size() - 4);
        // Within the directory come a name-length byte and the 5 bytes of "a.txt", then the 4-byte
        // data offset, then the packed size.
        dataOffsetAt = directoryAt + 1 + 5;
        packedSizeAt = dataOffsetAt + 4;
    }
    uint32_t Get(size_t at) const {
        // The top byte is widened to uint32_t before the shift by 24, so it cannot shift into the
        // sign bit of an int.
        return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | uint32_t{image[at + 3]} << 24;
    }
    void Put(size_t at, int64_t value) {
        // The low 32 bits of value are written little-endian, so a negative value such as -100 is
        // stored as its two's complement.
        for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
};

TEST_F(MediaPackTest, BrokenPacksResolveToNothing) {
    struct Case {
        const char* what;
        std::function<void(OneEntryPack&)> damage;
        // When packStaysPresent is false, no pack is seen at all and the name passes through as if
        // it were a disk name. When it is true, the pack is seen but its entry is refused.
        bool packStaysPresent;
        const char* name = "a.txt";
    };
    // The first four cases damage the trailer or the directory offset, so there is no pack at all.
    // The rest leave a readable directory whose entry is then refused. "no ending entry" writes 3
    // into the byte just past the entry's packed size and looks up b.txt.
    const Case cases[] = {
        {"directory past the end", [](OneEntryPack& p) { p.Put(p.image.size() - 4, p.image.size() + 100); }, false},
        {"directory before the start", [](OneEntryPack& p) { p.Put(p.image.size() - 4, -int64_t(p.image.size()) - 10); }, false},
        {"directory inside the trailer", [](OneEntryPack& p) { p.Put(p.image.size() - 4, p.image.size() - 3); }, false},
        {"only a trailer", [](OneEntryPack& p) { p.image.erase(p.image.begin(), p.image.end() - 7); }, false},
        {"name running past the end", [](OneEntryPack& p) { p.image[p.directoryAt] = 255; }, true},
        {"no ending entry", [](OneEntryPack& p) { p.image[p.packedSizeAt + 4] = 3; }, true, "b.txt"},
        {"data past the end", [](OneEntryPack& p) { p.Put(p.dataOffsetAt, p.image.size() - 2); }, true},
        {"data before the start", [](OneEntryPack& p) { p.Put(p.dataOffsetAt, -100); }, true},
        {"packed size past the end", [](OneEntryPack& p) { p.Put(p.packedSizeAt, 0x7fffffff); }, true},
        {"packed size too small", [](OneEntryPack& p) { p.Put(p.packedSizeAt, 3); }, true},
        {"unpacked size of 2 GiB", [](OneEntryPack& p) { p.Put(p.unpackedSizeAt, 0x80000000); }, true},
        {"unpacked size above 1 GiB", [](OneEntryPack& p) { p.Put(p.unpackedSizeAt, (1 << 30) + 1); }, true},
        {"unpacked size too large", [](OneEntryPack& p) { p.Put(p.unpackedSizeAt, 5100); }, true},
        {"unpacked size too small", [](OneEntryPack& p) { p.Put(p.unpackedSizeAt, 4000); }, true},
        {"corrupt stream", [](OneEntryPack& p) { std::memset(&p.image[p.streamAt], 0xFF, 64); }, true},
        {"corrupt stream end", [](OneEntryPack& p) { std::memset(&p.image[p.directoryAt - 8], 0xF0, 8); }, true},
    };
    {
        // The intact pack is checked first, so every failure in the loop comes from the damage
        // alone.
        OneEntryPack intact;
        WriteBytes("intact", intact.image);
        ResetMediaResolver(resolver_, "intact");
        ASSERT_EQ(Resolve("a.txt"), 1);
        ASSERT_EQ(ResolvedBytes(), Pattern(5000, 3));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneEntryPack pack;
        c.damage(pack);
        WriteBytes("broken", pack.image);
        ResetMediaResolver(resolver_, "broken");
        EXPECT_EQ(Resolve(c.name), 0);
        // When the pack is present the output is empty, and when it is absent the name comes back
        // unchanged.
        EXPECT_EQ(output_, c.packStaysPresent ? "" : c.name);
        EXPECT_EQ(resolver_.packPresent, c.packStaysPresent ? 1 : 0);
        std::vector<MediaPackEntry> entries;
        bool fromEnd = false;
        // ListMediaPack succeeds exactly when the resolver still sees a pack.
        EXPECT_EQ(ListMediaPack("broken", entries, fromEnd), c.packStaysPresent);
    }
}

// LZO1X cannot unpack one byte of its stream to more than 255: an entry claiming more is
// refused before a block of the claimed size is even reserved. Packs of what compresses
// best still unpack.
TEST_F(MediaPackTest, AnUnpackedSizeTheStreamCannotReachIsRefusedBeforeAllocating) {
    // The entry claims 1 GiB, while its stream holds only 5000 bytes.
    OneEntryPack pack;
    pack.Put(pack.unpackedSizeAt, 1 << 30);
    WriteBytes("claims", pack.image);
    // In a process of its own, where the peak of its virtual memory tells what was reserved.
    EXPECT_EXIT(
        {
            ResetMediaResolver(resolver_, "claims");
            const VirtualMemory before = ReadVirtualMemory();
            if (before.peak - before.size > 256 * 1024) {
                // Exit code 2 separates a child whose peak was already high from a refusal that
                // failed.
                std::fprintf(stderr, "peak already far above the size\n");
                std::_Exit(2);
            }
            const int32_t found = Resolve("a.txt");
            const VirtualMemory after = ReadVirtualMemory();
            std::fprintf(stderr, "found %d, reserved %lld KiB\n", found,
                         static_cast<long long>(after.peak - before.size));
            std::_Exit(found == 0 && after.peak - before.size < 512 * 1024 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "found 0");

    // The 4 << 20 bytes, 4194304 zeros, compress about as well as any data can, and they must
    // still unpack past the size check.
    Bytes image = BytesOf("carrier");
    std::string error;
    const Bytes zeros(4 << 20, 0);
    ASSERT_TRUE(AppendMediaPack(image, {{"zeros.bin", zeros}}, false, error)) << error;
    WriteBytes("zeros", image);
    ResetMediaResolver(resolver_, "zeros");
    ASSERT_EQ(Resolve("zeros.bin"), 1);
    EXPECT_EQ(ResolvedBytes(), zeros);
}

TEST_F(MediaPackTest, ThePackerRefusesWhatThePackCannotHold) {
    // other/T1.BMP has the same base name as t1.bmp when case is ignored.
    fs::create_directories("other");
    WriteBytes("other/T1.BMP", BytesOf("same name"));
    struct Case {
        const char* what;
        std::string arguments;
        const char* message;
    };
    const Case cases[] = {
        {"missing file", "carrier out assets/Media/t1.bmp assets/none.bmp", "assets/none.bmp"},
        {"missing executable", "nothing out assets/Media/t1.bmp", "nothing"},
        {"folder as a file", "carrier out assets", "assets"},
        {"same base name", "carrier out assets/Media/t1.bmp other/T1.BMP", "T1.BMP"},
        {"no files", "carrier out", "usage"},
        {"list of a file without a pack", "--list carrier", "no media pack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(RunPacker(c.arguments), 0);
        EXPECT_NE(PackerOutput().find(c.message), std::string::npos) << PackerOutput();
        // A refused run leaves no output file behind.
        EXPECT_FALSE(fs::exists("out"));
    }

    Bytes image;
    std::string error;
    // A name of 256 characters is refused, with 255 in the message, and a name holding a '/' is
    // refused as well. Neither refusal changes the image, while a name of 255 characters is
    // accepted.
    EXPECT_FALSE(AppendMediaPack(image, {{std::string(256, 'n'), {}}}, false, error));
    EXPECT_NE(error.find("255"), std::string::npos) << error;
    EXPECT_FALSE(AppendMediaPack(image, {{"Media/x.bmp", {}}}, false, error));
    EXPECT_TRUE(image.empty());
    EXPECT_TRUE(AppendMediaPack(image, {{std::string(255, 'n'), {1}}}, true, error)) << error;
}

// What a newcomer meets: help on standard output, plain words for a missing file and for
// one file, and a warning whenever the packed file is the kind one strips afterwards (a
// strip drops everything after the last section, the pack with it).
TEST_F(MediaPackTest, ThePackerExplainsItselfAndWarnsWhenThePackWouldNotSurvive) {
    // Unlike RunPacker, this keeps standard output and standard error in separate files.
    auto run = [](const std::string& arguments, std::string& out, std::string& err) {
        int exitCode = -1;
        EXPECT_TRUE(platform::RunShellCommand(
            Quoted(QUENDAR_PACKMEDIA) + " " + arguments + " > packer.out 2> packer.err", true, exitCode));
        Bytes outBytes = ReadBytes("packer.out");
        Bytes errBytes = ReadBytes("packer.err");
        out.assign(outBytes.begin(), outBytes.end());
        err.assign(errBytes.begin(), errBytes.end());
        return exitCode;
    };
    // The test program itself serves as the carrier that still has its symbols, unlike /bin/true.
    const std::string withSymbols = platform::ExecutablePath();
    struct Case {
        const char* what;
        std::string arguments;
        int exitCode;
        const char* inOut;  // expected on standard output ("" for nothing in particular)
        const char* inErr;  // expected on standard error, or "" for an empty one
    };
    const Case cases[] = {
        {"help", "--help", 0, "--from-end", ""},
        {"help explains stripping first", "--help", 0, "strip", ""},
        {"help among other arguments", "carrier out -h", 0, "usage", ""},
        {"usage error", "carrier", 2, "", "usage"},
        {"list of a missing file", "--list nothing", 1, "", "\"nothing\" does not exist"},
        {"list of a folder", "--list assets", 1, "", "not a file"},
        {"one file, stripped carrier", "carrier one assets/Media/t1.bmp", 0, "1 file appended", ""},
        {"list of one file", "--list one", 0, "1 file\n", ""},
        {"carrier with symbols", Quoted(withSymbols) + " big assets/Media/t1.bmp assets/music.ogg", 0,
         "2 files appended", "still has its symbols. Strip it before packing"},
        {"carrier already packed", "one twice assets/music.ogg", 0, "1 file appended",
         "already carries a pack of 1 file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        std::string err;
        EXPECT_EQ(run(c.arguments, out, err), c.exitCode) << out << err;
        EXPECT_NE(out.find(c.inOut), std::string::npos) << out;
        // An empty inErr demands that standard error be entirely empty.
        if (*c.inErr == '\0') {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(c.inErr), std::string::npos) << err;
        }
    }
    std::vector<MediaPackEntry> entries;
    bool fromEnd = false;
    // twice lists only the pack appended last, music.ogg, not the earlier pack of t1.bmp that it
    // carried.
    ASSERT_TRUE(ListMediaPack("twice", entries, fromEnd));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "music.ogg");
}

// A copy of this very test program with media packed onto it runs this test again,
// and finds its media through its own executable's path with no file on disk.
TEST_F(MediaPackTest, APackedProgramFindsItsOwnMedia) {
    // The variable is set only in the packed child, which resolves media through its own
    // executable.
    if (std::getenv("QUENDAR_PACKED_CHILD") != nullptr) {
        ResetMediaResolvers(platform::ExecutablePath());
        ASSERT_FALSE(fs::exists("Media/t1.bmp"));
        ASSERT_EQ(OpenFile(0, "Media/t1.bmp", 1), 1);
        RtString text;
        // Exactly the size of t1 is read, so the channel must then be at end of file.
        ReadStr(0, text, static_cast<int32_t>(t1_.size()));
        EXPECT_EQ(EndOfFile(0), 1);
        CloseFile(0);
        std::string played;
        // Playback resolution gives a path to a real file, which is gone once the resolvers are
        // destroyed.
        ASSERT_EQ(ResolvePlaybackMediaName("music.ogg", played), 1);
        Bytes music = ReadBytes(played);
        DestroyMediaResolvers();
        EXPECT_FALSE(fs::exists(played));
        if (Bytes(text.data, text.data + text.length) == t1_ && music == music_) {
            // The marker is written only when both contents match, and the parent checks for it.
            WriteBytes(std::getenv("QUENDAR_PACKED_CHILD"), BytesOf("found"));
        }
        return;
    }
    std::string self = platform::ExecutablePath();
    ASSERT_FALSE(self.empty());
    // The pack goes onto a copy of this very program, named packed.
    ASSERT_EQ(RunPacker(Quoted(self) + " packed assets/Media/t1.bmp assets/music.ogg"), 0) << PackerOutput();
    fs::create_directory("run");
    std::string marker = (folder() / "found.txt").string();
    int exitCode = -1;
    // The child runs from the empty folder run, so no Media/t1.bmp exists on disk where it looks.
    // Its temporary files go into the test folder.
    std::string command = "cd run && QUENDAR_PACKED_CHILD=" + Quoted(marker) + " TMPDIR=" +
                          Quoted(folder().string()) +
                          " ../packed --gtest_filter=MediaPackTest.APackedProgramFindsItsOwnMedia"
                          " > ../child.out 2>&1";
    ASSERT_TRUE(platform::RunShellCommand(command, true, exitCode));
    Bytes childOutput = ReadBytes("child.out");
    EXPECT_EQ(exitCode, 0) << std::string(childOutput.begin(), childOutput.end());
    EXPECT_EQ(ReadBytes(marker), BytesOf("found"));
}

}  // namespace
