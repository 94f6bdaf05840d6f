/*
 * Tests RtString and the runtime's string functions, along with EncryptString and DecryptString
 * built on blowfish::Cipher. Many tests check buffer addresses and capacities, which pins down the
 * allocation rules. Capacity grows in multiples of 16, empty strings share one buffer with
 * capacity 0, and assignment reuses an owned buffer when it is large enough. Text copies data and
 * length into a std::string, so the checks do not depend on the terminator.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "quendar.h"
#include "runtime/blowfish.h"

namespace {

std::string Text(const RtString& s) { return std::string(s.data, s.length); }

// The capacity is the smallest multiple of 16 above length + 1. Length 14 needs 15 bytes, which
// fits in 16. Length 15 needs 16, which is not above 16, so it gets 32. Length 100 needs 101 and
// gets 112.
TEST(RtString, CapacityGrowsInSteps16AlwaysAboveLengthPlusTerminator) {
    struct Case {
        int length;
        uint32_t capacity;
    } cases[] = {{1, 16}, {14, 16}, {15, 32}, {16, 32}, {30, 32}, {31, 48}, {100, 112}};
    for (const Case& c : cases) {
        RtString s(std::string(c.length, 'x').c_str());
        EXPECT_EQ(s.capacity, c.capacity) << c.length;
        EXPECT_EQ(s.length, static_cast<uint32_t>(c.length));
        EXPECT_EQ(s.data[s.length], 0);
    }
}

TEST(RtString, EmptyStringsShareOneBufferAndNeverAllocate) {
    RtString a, b("");
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.capacity, 0u);
    RtString c(a);
    EXPECT_EQ(c.data, a.data);
    // Appending empty text to an empty string must not allocate; capacity and buffer stay those of
    // the shared empty buffer.
    c += "";
    c += a;
    EXPECT_EQ(c.capacity, 0u);
    EXPECT_EQ(c.data, a.data);
}

TEST(RtString, AppendingEmptyKeepsBufferAndCapacity) {
    RtString s("abc");
    char* buffer = s.data;
    s += RtString();
    s += "";
    EXPECT_EQ(s.data, buffer);
    EXPECT_EQ(s.capacity, 16u);
    EXPECT_EQ(Text(s), "abc");
}

TEST(RtString, AssigningEmptyStringKeepsTheOwnedBuffer) {
    RtString s(std::string(100, 'y').c_str());
    char* buffer = s.data;
    uint32_t capacity = s.capacity;
    RtString empty;
    // Assigning an empty RtString keeps the owned 112-byte buffer and only zeroes length and the
    // first byte.
    s = empty;
    EXPECT_EQ(s.data, buffer);
    EXPECT_EQ(s.capacity, capacity);
    EXPECT_EQ(s.length, 0u);
    EXPECT_EQ(s.data[0], 0);
    // Assigning from text swaps in a freshly built string instead.
    s = "";
    EXPECT_EQ(s.capacity, 0u);
}

TEST(RtString, AssignmentReusesAndGrowsBuffers) {
    RtString target("0123456789012345678");  // capacity 32
    char* buffer = target.data;
    target = RtString("short");
    EXPECT_EQ(target.data, buffer);
    EXPECT_EQ(target.capacity, 32u);
    EXPECT_EQ(Text(target), "short");
    // 40 characters no longer fit in 32 bytes, so the buffer grows to 48.
    target = RtString(std::string(40, 'z').c_str());
    EXPECT_EQ(target.capacity, 48u);
    EXPECT_EQ(Text(target), std::string(40, 'z'));
}

TEST(RtString, AppendToItselfAcrossAGrowingBuffer) {
    RtString s("abcdefghij");
    // The second append reads 20 bytes from the string it is growing past 16 bytes, so the source
    // must stay readable while the buffer is replaced.
    s += s;
    s += s;
    EXPECT_EQ(Text(s), "abcdefghijabcdefghijabcdefghijabcdefghij");
    RtString t = RtString("x") + "y" + RtString("z");
    EXPECT_EQ(Text("<" + t + ">"), "<xyz>");
}

TEST(RtString, NumbersBecomeText) {
    struct Case {
        double value;
        const char* text;
    } doubles[] = {
        {3.0, "3"},           {0.5, "0.5"},         {1.0 / 3.0, "0.3333333333"}, {-2.0, "-2"},
        {0.0, "0"},           {-0.25, "-0.25"},     {1234567890.0, "1234567890"}, {1e20, "1e+20"},
        {12345678901.0, "1.23456789e+10"},          {1e-7, "1e-07"},             {100.0, "100"},
    };
    // The expected texts follow C's %.10g format: at most ten significant digits, trailing zeros
    // dropped, and an exponent once the integer part needs more than ten digits.
    for (const Case& c : doubles) EXPECT_EQ(Text(RtString(c.value)), c.text) << c.value;
    EXPECT_EQ(Text(RtString(0.5f)), "0.5");
    struct IntCase {
        int32_t value;
        const char* text;
    } ints[] = {{-2, "-2"}, {0, "0"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
    for (const IntCase& c : ints) EXPECT_EQ(Text(RtString(c.value)), c.text);
    RtString s("n=");
    s += 7;
    s += 2.5;
    EXPECT_EQ(Text(s), "n=72.5");
}

TEST(RtString, TextComparesBytewiseNumbersCompareNumerically) {
    RtString ten("10"), nine("9");
    // String against string compares bytes, so "10" sorts before "9". String against number
    // converts the string, so "10" is greater than 9.
    EXPECT_TRUE(ten < nine);
    EXPECT_TRUE(ten < "9");
    EXPECT_TRUE("9" > ten);
    EXPECT_TRUE(ten > 9);
    EXPECT_TRUE(9 < ten);
    EXPECT_TRUE(ten > 9.5);
    EXPECT_TRUE(ten == 10.0);
    EXPECT_TRUE(RtString("  12abc") == 12);  // atoi: blanks skipped, longest prefix
    EXPECT_TRUE(RtString("abc") == 0);
    EXPECT_TRUE(ten <= ten);
    EXPECT_TRUE(ten >= "10");
    // As strings "010" and "10" differ, even though they would be equal as numbers.
    EXPECT_TRUE(ten != "010");
    EXPECT_EQ(CompareStringNumber(RtString("2.5"), 3.0), -1);
    EXPECT_EQ(CompareStringInteger(RtString("7"), 3), 1);
    EXPECT_EQ(CompareStringInteger(RtString("3"), 3), 0);
    EXPECT_LT(CompareStrings(ten, nine), 0);
    EXPECT_EQ(CompareStringsNoCase(RtString("HeLLo"), RtString("hello")), 0);
    EXPECT_DOUBLE_EQ(RtString(" -1.5e2x").ToDouble(), -150.0);
}

// With a NaN on either side of a numeric comparison only "not equal" holds, as in C: the
// NaN may be the number (double or float, either side) or the string's own value ("nan").
TEST(RtString, NumericComparisonsWithNanHoldOnlyNotEqual) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* text;
        double number;
    } cases[] = {{"1", nan}, {"abc", nan}, {"nan", 1.0}, {"nan", 0.0}, {"NAN", nan}, {"-nan", -3.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " vs " + std::to_string(c.number));
        const RtString s(c.text);
        const double d = c.number;
        const float f = static_cast<float>(c.number);
        const bool results[] = {
            s == d, s < d, s > d, s <= d, s >= d, d == s, d < s, d > s, d <= s, d >= s,
            s == f, s < f, s > f, s <= f, s >= f, f == s, f < s, f > s, f <= s, f >= s,
        };
        for (bool result : results) EXPECT_FALSE(result);
        EXPECT_TRUE(s != d);
        EXPECT_TRUE(d != s);
        EXPECT_TRUE(s != f);
        EXPECT_TRUE(f != s);
        // CompareStringNumber reports neither order for a NaN and returns 0.
        EXPECT_EQ(CompareStringNumber(s, d), 0);  // neither less nor greater
    }
    EXPECT_TRUE(RtString("nan") != nanf);
    // Integer comparisons never see a NaN: atoi("nan") is 0.
    EXPECT_TRUE(RtString("nan") == 0);
    EXPECT_TRUE(RtString("nan") <= 0);
}

TEST(RtString, FixLengthAndTruncate) {
    RtString s;
    // Passing false leaves no text to keep; the test then writes into the buffer itself, and
    // FixLength recomputes the length from the first zero byte.
    s.ReserveCapacity(20, false);
    std::strcpy(s.data, "written");
    s.FixLength();
    EXPECT_EQ(s.length, 7u);
    // No zero inside the buffer: the last byte becomes the terminator.
    std::memset(s.data, 'q', s.capacity);
    s.FixLength();
    EXPECT_EQ(s.length, s.capacity - 1);
    EXPECT_EQ(s.data[s.length], 0);
    s.Truncate(3);
    EXPECT_EQ(Text(s), "qqq");
    s.Truncate(500);  // past the capacity: nothing happens
    EXPECT_EQ(Text(s), "qqq");
    // A negative length is ignored just as one past the capacity is.
    s.Truncate(-1);
    EXPECT_EQ(Text(s), "qqq");
}

TEST(RtString, ReserveNeverShrinksAndKeepsTextOnRequest) {
    RtString s("keep me");
    s.ReserveCapacity(40, true);
    // Reserving 40 gives 48, the same step rule as for a 40-character text; a smaller request
    // later leaves the capacity at 48.
    EXPECT_EQ(s.capacity, 48u);
    EXPECT_EQ(Text(s), "keep me");
    s.ReserveCapacity(3, false);
    EXPECT_EQ(s.capacity, 48u);
    RtString t("drop me");
    t.ReserveCapacity(40, false);
    // Without keeping, the reserved buffer starts as an empty string.
    EXPECT_EQ(t.data[0], 0);
}

TEST(RtString, SubString) {
    RtString hello("HELLO");
    struct Case {
        int start, count;
        const char* result;
    } cases[] = {{1, -1, "ELLO"}, {5, 1, ""}, {3, 10, "LO"}, {-1, 2, ""}, {0, 0, ""}, {0, 5, "HELLO"}, {4, 1, "O"}};
    for (const Case& c : cases)
        EXPECT_EQ(Text(SubString(hello, c.start, c.count)), c.result) << c.start << "," << c.count;
}

TEST(RtString, FindIsZeroBasedAndCaseSensitive) {
    struct Case {
        const char* text;
        const char* search;
        int start, position;
    } cases[] = {
        {"HELLO", "LO", 0, 3}, {"HELLO", "LO", 4, -1}, {"HELLO", "LO", 9, -1}, {"HELLO", "lo", 0, -1},
        {"HELLO", "L", 3, 3},  {"HELLO", "", 2, 2},    {"HELLO", "", 5, 5},    {"", "", 0, 0},
        {"abab", "ab", 1, 2},  {"abc", "abcd", 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindString(c.text, c.search, c.start), c.position) << c.text << "/" << c.search;
        EXPECT_EQ(FindString(RtString(c.text), RtString(c.search), c.start), c.position);
    }
}

TEST(RtString, ReplaceNeverRescansInsertedText) {
    struct Case {
        const char* source;
        const char* search;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"aaa", "aa", "b", "ba"},       {"aaa", "a", "xy", "xyxyxy"}, {"abc", "zz", "y", "abc"},
        {"abcabc", "b", "B", "aBcaBc"}, {"abcabc", "bc", "XY", "aXYaXY"},
        {"aa", "a", "aa", "aaaa"},      // the inserted a is never found again
        {"xax", "a", "", "xx"},         {"abc", "", "z", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(ReplaceString(c.source, c.search, c.replacement)), c.result) << c.source;
}

TEST(RtString, CaseConversion) {
    RtString s("Mixed Case 123");
    // UpperCase and LowerCase return new strings and leave s alone; MakeUpperCase changes s
    // itself.
    EXPECT_EQ(Text(UpperCase(s)), "MIXED CASE 123");
    EXPECT_EQ(Text(LowerCase(s)), "mixed case 123");
    EXPECT_EQ(Text(s), "Mixed Case 123");
    MakeUpperCase(s);
    EXPECT_EQ(Text(s), "MIXED CASE 123");
}

TEST(RtString, TrimsBySetOfCharacters) {
    RtString blank(" ");
    // Characters in the set are removed from one end only; a text made only of such characters
    // becomes empty.
    EXPECT_EQ(Text(TrimRight("  ab ", blank)), "  ab");
    EXPECT_EQ(Text(TrimLeft("  ab ", blank)), "ab ");
    EXPECT_EQ(Text(TrimRight("   ", blank)), "");
    EXPECT_EQ(Text(TrimLeft("   ", blank)), "");
    EXPECT_EQ(Text(TrimRight("", blank)), "");
    EXPECT_EQ(Text(TrimLeft("xyabyx", "xy")), "abyx");
    EXPECT_EQ(Text(TrimRight("xyabyx", "xy")), "xyab");
}

TEST(RtString, StripTrailingControlCharacters) {
    RtString s("line\r\n\t");
    StripControlCharacters(s);
    // Trailing bytes are removed as long as each is a control character; a string of nothing else
    // becomes empty.
    EXPECT_EQ(Text(s), "line");
    RtString high("ok\xE9");  // bytes from 128 count as control characters
    StripControlCharacters(high);
    EXPECT_EQ(Text(high), "ok");
    RtString all("\n\n");
    StripControlCharacters(all);
    EXPECT_EQ(all.length, 0u);
}

TEST(RtString, HexText) {
    const unsigned char bytes[] = {0x00, 0x1f, 0xab, 0xff};
    // Two hex digits per byte; the flag picks upper or lower case, and a length of 0 gives an
    // empty string.
    EXPECT_EQ(Text(HexText(bytes, 4, true)), "001FABFF");
    EXPECT_EQ(Text(HexText(bytes, 4, false)), "001fabff");
    EXPECT_EQ(Text(HexText(bytes, 0, false)), "");
}

TEST(RtString, WildcardMatch) {
    struct Case {
        const char* name;
        const char* pattern;
        int match;
    } cases[] = {
        {"T1.BMP", "*.bmp", 1},    {"t1.bmp", "t?.bmp", 1},   {"t.bmp", "t?bmp", 0},
        {"", "*", 1},              {"anything", "*.*", 1},    {"noext", "*.*", 1},
        {"a.b.c", "*.c", 1},       {"abc", "a*", 1},          {"abc", "a**c", 1},
        {"abc", "b*", 0},          {"abc", "abcd", 0},        {"abcd", "abc", 0},
        {"mississippi", "*sip*", 1}, {"mississippi", "m*iss*pi", 1}, {"ab", "a?", 1},
        {"a", "a?", 0},            {"map01.map", "MAP??.MAP", 1}, {"", "", 1}, {"x", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

// Published test vectors, with the usual big-endian halves.
TEST(Blowfish, PublishedVectors) {
    std::ifstream in(QUENDAR_FIXTURES "/runtime/blowfish-vectors.txt");
    ASSERT_TRUE(in) << "fixture missing";
    // Turns each pair of hex digits into one byte; a lone final digit is ignored.
    auto bytesOf = [](const std::string& hex) {
        std::string out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return out;
    };
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        // Empty lines and lines starting with "#" are skipped. Every other line holds the key, the
        // plaintext and the ciphertext in hex.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string key, plain, cipher;
        fields >> key >> plain >> cipher;
        std::string keyBytes = bytesOf(key);
        blowfish::Cipher bf(reinterpret_cast<const uint8_t*>(keyBytes.data()), keyBytes.size());
        // The first eight hex digits of a 16-digit block form the left half and the next eight the
        // right, each read as a big-endian 32-bit number.
        auto left = static_cast<uint32_t>(std::stoul(plain.substr(0, 8), nullptr, 16));
        auto right = static_cast<uint32_t>(std::stoul(plain.substr(8, 8), nullptr, 16));
        bf.Encrypt(left, right);
        EXPECT_EQ(left, static_cast<uint32_t>(std::stoul(cipher.substr(0, 8), nullptr, 16))) << line;
        EXPECT_EQ(right, static_cast<uint32_t>(std::stoul(cipher.substr(8, 8), nullptr, 16))) << line;
        bf.Decrypt(left, right);
        EXPECT_EQ(left, static_cast<uint32_t>(std::stoul(plain.substr(0, 8), nullptr, 16))) << line;
        ++checked;
    }
    // Guards against a fixture that holds no vectors, which would otherwise pass with nothing
    // checked.
    EXPECT_GT(checked, 0);
}

TEST(Blowfish, EncryptReadsHalvesLittleEndianAndWritesLowerHex) {
    // Key and plaintext FFFFFFFFFFFFFFFF give 51866FD5 B85ECB8A; each half goes out
    // least significant byte first.
    RtString key(std::string(8, '\xff').c_str());
    RtString text(std::string(8, '\xff').c_str());
    EXPECT_EQ(Text(EncryptString(key, text)), "d56f86518acb5eb8");
    // Key 0123456789ABCDEF, plaintext 1111111111111111 gives 61F9C380 2281B096.
    RtString key2("\x01\x23\x45\x67\x89\xab\xcd\xef");
    EXPECT_EQ(Text(EncryptString(key2, RtString("\x11\x11\x11\x11\x11\x11\x11\x11"))), "80c3f96196b08122");
}

TEST(Blowfish, EncryptDecryptRoundTrip) {
    RtString key("secret key");
    const char* texts[] = {"a", "exactly8", "thirteen char", "a longer text of several blocks, 42!"};
    for (const char* t : texts) {
        RtString hex = EncryptString(key, t);
        EXPECT_EQ(hex.length % 16, 0u);
        // Text is padded up to whole 8-byte blocks, each written as 16 hex digits: 13 characters
        // make 2 blocks and 32 digits.
        EXPECT_EQ(hex.length, (std::strlen(t) + 7) / 8 * 16);
        RtString upper = UpperCase(hex);
        EXPECT_EQ(Text(DecryptString(key, upper)), t);
        EXPECT_EQ(Text(upper), Text(hex)) << "decrypt lowers its argument in place";
    }
    EXPECT_EQ(EncryptString(key, RtString()).length, 0u);
}

TEST(Blowfish, MalformedInputGivesEmptyResult) {
    RtString key("k"), empty;
    RtString good = EncryptString(key, "payload");
    struct Case {
        const char* hex;
    } cases[] = {{"abc"}, {"0123456789abcdeg"}, {"0123456789abcd"}, {"0123456789abcdef01"}, {""}};
    for (const Case& c : cases) {
        RtString hex(c.hex);
        EXPECT_EQ(DecryptString(key, hex).length, 0u) << c.hex;
    }
    // An empty key yields empty results for both decryption and encryption.
    EXPECT_EQ(DecryptString(empty, good).length, 0u);
    EXPECT_EQ(EncryptString(empty, "text").length, 0u);
}

}  // namespace
