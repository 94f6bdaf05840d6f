/*
 * Implements the runtime's byte string: a heap buffer with a length and a capacity, where every
 * empty string that owns nothing points at one shared zero byte. ReserveCapacity is the one place
 * buffers are allocated or grown. The constructors, assignment, Append and the text commands fill
 * the buffer and then set length and the terminator themselves. Number text goes through snprintf
 * and then FixLength, which derives the length from the terminator. On top of this sit
 * concatenation, byte-wise and numeric comparisons, search, replace, case and trim commands,
 * wildcard matching, and Blowfish encryption to lowercase hex and back.
 */
#include "quendar/rt_string.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

#include "quendar/runtime_errors.h"
#include "runtime/blowfish.h"

namespace {

// The one buffer every empty string that owns nothing points at. Only its zero byte is
// ever in it, and it is never freed.
char sharedEmpty[1] = {0};

// A string owns its buffer exactly when data is not the shared empty byte. Clear and
// ReserveCapacity free only in that case, so the shared byte is never passed to free.
bool OwnsBuffer(const RtString& s) { return s.data != sharedEmpty; }

// The largest length a string may grow to before its capacity would overflow.
constexpr uint32_t kMaxLength = 0x7fffffe0u;

}  // namespace

// Starts empty without allocating. Capacity 0 means no byte may be written until ReserveCapacity
// has provided a buffer.
RtString::RtString() : data(sharedEmpty), capacity(0), length(0) {}

RtString::RtString(const char* text) : RtString() {
    size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n == 0) return;
    // The length is checked before it is narrowed to 32 bits, so a text longer than kMaxLength
    // raises out of memory instead of wrapping.
    if (n > kMaxLength) RaiseRuntimeError(kErrorOutOfMemory);
    ReserveCapacity(static_cast<uint32_t>(n), false);
    std::memcpy(data, text, n);
    data[n] = 0;
    length = static_cast<uint32_t>(n);
}

RtString::RtString(const RtString& other) : RtString() {
    if (other.length == 0) return;
    ReserveCapacity(other.length, false);
    std::memcpy(data, other.data, other.length);
    data[other.length] = 0;
    length = other.length;
}

// Numbers become text through SetNumber, which formats into a fresh buffer.
RtString::RtString(int32_t value) : RtString() { SetNumber(value); }
RtString::RtString(double value) : RtString() { SetNumber(value); }
RtString::RtString(float value) : RtString() { SetNumber(static_cast<double>(value)); }

RtString::~RtString() { Clear(); }

// Frees an owned buffer and returns to the shared empty state. Calling it again on an empty string
// frees nothing, which is why the destructor can rely on it.
void RtString::Clear() {
    if (OwnsBuffer(*this)) std::free(data);
    data = sharedEmpty;
    capacity = 0;
    length = 0;
}

// Makes room for n characters plus the terminator, rounding capacity up past n+1 to a multiple of
// 16: n=15 gives 32, n=14 gives 16. If capacity already suffices, nothing changes, even with keep
// false. With keep false the new buffer holds an empty string but length is left as it was, so
// callers set it after filling.
void RtString::ReserveCapacity(uint32_t n, bool keep) {
    if (n == 0 || capacity >= n + 1) return;
    if (n > kMaxLength) RaiseRuntimeError(kErrorOutOfMemory);
    uint32_t newCapacity = ((n + 1) & ~15u) + 16;
    // Only an owned buffer may go through realloc; the shared empty byte always gets a fresh
    // block.
    if (keep && OwnsBuffer(*this)) {
        // Growing a kept text: realloc may extend the block in place instead of copying.
        char* grown = static_cast<char*>(std::realloc(data, newCapacity));
        if (grown == nullptr) RaiseRuntimeError(kErrorOutOfMemory);
        // With length 0 the grown buffer is terminated at once so that it reads as empty.
        if (length == 0) grown[0] = 0;
        data = grown;
        capacity = newCapacity;
        return;
    }
    char* block = static_cast<char*>(std::malloc(newCapacity));
    if (block == nullptr) RaiseRuntimeError(kErrorOutOfMemory);
    if (keep && length != 0) {
        std::memcpy(block, data, length);
        block[length] = 0;
    } else {
        block[0] = 0;
    }
    if (OwnsBuffer(*this)) std::free(data);
    data = block;
    capacity = newCapacity;
}

// Derives length from the first zero byte within capacity, for buffers filled by snprintf or
// outside code. If there is no zero byte, the last byte is overwritten with one, so a full 16-byte
// buffer ends with length 15.
void RtString::FixLength() {
    uint32_t i = 0;
    while (i < capacity && data[i] != 0) ++i;
    if (i == capacity && i != 0) {
        length = capacity - 1;
        data[length] = 0;
    } else {
        length = i;
    }
}

// A negative n, or one not below capacity, leaves the string unchanged.
void RtString::Truncate(int32_t n) {
    if (n >= 0 && static_cast<uint32_t>(n) < capacity) {
        data[n] = 0;
        length = static_cast<uint32_t>(n);
    }
}

// Comparing data pointers catches self-assignment and two empty strings sharing the empty byte. An
// empty source keeps this buffer and only terminates it. Otherwise the source's terminator is
// copied along with its text.
RtString& RtString::operator=(const RtString& source) {
    if (data == source.data) return *this;
    if (source.length == 0) {
        if (OwnsBuffer(*this)) data[0] = 0;
        length = 0;
        return *this;
    }
    ReserveCapacity(source.length, false);
    std::memcpy(data, source.data, source.length + 1);
    length = source.length;
    return *this;
}

// The copy is built first and then swapped in, so text may point into this string's own buffer.
// The old buffer is freed when temporary is destroyed.
RtString& RtString::operator=(const char* text) {
    RtString temporary(text);
    std::swap(data, temporary.data);
    std::swap(capacity, temporary.capacity);
    std::swap(length, temporary.length);
    return *this;
}

void RtString::Append(const char* text, uint32_t count) {
    if (count == 0) return;
    // The sum is formed in 64 bits so length + count cannot wrap before the kMaxLength test.
    if (static_cast<uint64_t>(length) + count > kMaxLength) RaiseRuntimeError(kErrorOutOfMemory);
    // Appending a string to itself: the source may move when the buffer grows.
    if (text >= data && text < data + capacity && length + count + 1 > capacity) {
        // The piece is copied out first and then appended from the copy through the normal path.
        RtString copy;
        copy.ReserveCapacity(count, false);
        std::memcpy(copy.data, text, count);
        copy.data[count] = 0;
        copy.length = count;
        Append(copy.data, count);
        return;
    }
    // When the buffer does not move, memmove handles a source that overlaps this buffer.
    ReserveCapacity(length + count, true);
    std::memmove(data + length, text, count);
    length += count;
    data[length] = 0;
}

RtString& RtString::operator+=(const char* text) {
    // A null text appends nothing.
    if (text != nullptr) Append(text, static_cast<uint32_t>(std::strlen(text)));
    return *this;
}
RtString& RtString::operator+=(const RtString& text) {
    Append(text.data, text.length);
    return *this;
}
// Numbers are appended in the text form SetNumber gives, e.g. 42 appends "42".
RtString& RtString::operator+=(int32_t value) { return *this += RtString(value); }
RtString& RtString::operator+=(double value) { return *this += RtString(value); }
RtString& RtString::operator+=(float value) { return *this += RtString(value); }

void RtString::SetNumber(int32_t value) {
    // 15 characters hold any 32-bit integer; the longest, -2147483648, has 11.
    ReserveCapacity(15, false);
    std::snprintf(data, capacity, "%d", value);
    FixLength();
}

void RtString::SetNumber(double value) {
    // Up to 10 significant digits in %g form, so 1.0/3 gives 0.3333333333 and 1e20 gives 1e+20.
    ReserveCapacity(63, false);
    // At most 10 significant digits, the general format.
    std::snprintf(data, capacity, "%.10g", value);
    if (std::strcmp(data, ".0") == 0) {
        std::strcpy(data, "0");
    } else {
        size_t n = std::strlen(data);
        if (n > 0 && data[n - 1] == '.') data[n - 1] = 0;
    }
    FixLength();
}

// Both use the C library's leading-number parse: "12abc" gives 12, and text that does not start
// with a number gives 0.
double RtString::ToDouble() const { return std::atof(data); }
int32_t RtString::ToInt() const { return std::atoi(data); }

RtString NumberToText(int32_t value) { return RtString(value); }
RtString NumberToText(double value) { return RtString(value); }

// Concatenation.
RtString operator+(const RtString& left, const RtString& right) {
    RtString result(left);
    result += right;
    return result;
}
RtString operator+(const char* left, const RtString& right) {
    RtString result(left);
    result += right;
    return result;
}
RtString operator+(const RtString& left, const char* right) {
    RtString result(left);
    result += right;
    return result;
}

// Comparison: byte-wise for text, numeric against numbers.
namespace {
// Unlike the comparison operators, a NaN on either side yields 0 here, the same as equal.
int Sign(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }
int Sign(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }
}  // namespace

// Each text comparison is strcmp on the terminated buffers, so it orders by unsigned byte value
// and ignores anything after an embedded zero.
#define QUENDAR_TEXT_COMPARISONS(LeftType, RightType, LeftText, RightText)                               \
    bool operator==(LeftType a, RightType b) { return std::strcmp(LeftText, RightText) == 0; }  \
    bool operator!=(LeftType a, RightType b) { return std::strcmp(LeftText, RightText) != 0; }  \
    bool operator<(LeftType a, RightType b) { return std::strcmp(LeftText, RightText) < 0; }    \
    bool operator>(LeftType a, RightType b) { return std::strcmp(LeftText, RightText) > 0; }    \
    bool operator<=(LeftType a, RightType b) { return std::strcmp(LeftText, RightText) < 1; }   \
    bool operator>=(LeftType a, RightType b) { return std::strcmp(LeftText, RightText) >= 0; }

QUENDAR_TEXT_COMPARISONS(const RtString&, const RtString&, a.data, b.data)
QUENDAR_TEXT_COMPARISONS(const RtString&, const char*, a.data, b)
QUENDAR_TEXT_COMPARISONS(const char*, const RtString&, a, b.data)

// The six operators compare the two values directly, as C does, rather than through Sign:
// with a NaN on either side (the text "nan", or a NaN number) only "not equal" holds.
#define QUENDAR_NUMBER_COMPARISONS(LeftType, RightType, LeftValue, RightValue)     \
    bool operator==(LeftType a, RightType b) { return (LeftValue) == (RightValue); } \
    bool operator!=(LeftType a, RightType b) { return (LeftValue) != (RightValue); } \
    bool operator<(LeftType a, RightType b) { return (LeftValue) < (RightValue); }   \
    bool operator>(LeftType a, RightType b) { return (LeftValue) > (RightValue); }   \
    bool operator<=(LeftType a, RightType b) { return (LeftValue) <= (RightValue); } \
    bool operator>=(LeftType a, RightType b) { return (LeftValue) >= (RightValue); }

QUENDAR_NUMBER_COMPARISONS(const RtString&, double, a.ToDouble(), b)
QUENDAR_NUMBER_COMPARISONS(double, const RtString&, a, b.ToDouble())
QUENDAR_NUMBER_COMPARISONS(const RtString&, float, a.ToDouble(), static_cast<double>(b))
QUENDAR_NUMBER_COMPARISONS(float, const RtString&, static_cast<double>(a), b.ToDouble())
QUENDAR_NUMBER_COMPARISONS(const RtString&, int32_t, a.ToInt(), b)
QUENDAR_NUMBER_COMPARISONS(int32_t, const RtString&, a, b.ToInt())

#undef QUENDAR_TEXT_COMPARISONS
#undef QUENDAR_NUMBER_COMPARISONS

int CompareStrings(const RtString& a, const RtString& b) { return std::strcmp(a.data, b.data); }
// Compares ignoring letter case through the POSIX strcasecmp.
int CompareStringsNoCase(const RtString& a, const RtString& b) { return strcasecmp(a.data, b.data); }
// The text is converted first, so "10" against 9.5 gives 1.
int CompareStringNumber(const RtString& a, double b) { return Sign(a.ToDouble(), b); }
int CompareStringInteger(const RtString& a, int32_t b) { return Sign(a.ToInt(), b); }

// String commands.

RtString SubString(const RtString& source, int32_t start, int32_t count) {
    // A negative count means to the end. The count is clipped to what remains: length 5, start 3,
    // count 4 gives 2 characters. A start outside 0..length-1 or a count of 0 gives an empty
    // string.
    RtString result;
    int64_t length = source.length;
    int64_t n = count < 0 ? length : count;
    if (static_cast<int64_t>(start) + n > length) n = length - start;
    if (n > 0 && start >= 0 && start < length) {
        result.ReserveCapacity(static_cast<uint32_t>(n), false);
        std::memcpy(result.data, source.data + start, static_cast<size_t>(n));
        result.data[n] = 0;
        result.length = static_cast<uint32_t>(n);
    }
    return result;
}

// Returns the index of the first match at or after start, or -1. The first loop stops at the
// terminator, so a start past the end returns -1 without reading beyond it. For example "banana",
// "an", start 2 gives 3.
int32_t FindString(const char* text, const char* search, int32_t start) {
    if (start < 0) start = 0;
    for (int32_t i = 0; i < start; ++i) {
        if (text[i] == 0) return -1;
    }
    for (int32_t p = start;; ++p) {
        int32_t k = 0;
        while (search[k] != 0 && text[p + k] == search[k]) ++k;
        // The match test comes before the end test, so a match that ends exactly at the text's end
        // still counts, and an empty search returns p.
        if (search[k] == 0) return p;
        if (text[p] == 0) return -1;
    }
}
int32_t FindString(const RtString& text, const RtString& search, int32_t start) {
    return FindString(text.data, search.data, start);
}
int32_t FindString(const RtString& text, const char* search, int32_t start) {
    return FindString(text.data, search, start);
}
int32_t FindString(const char* text, const RtString& search, int32_t start) {
    return FindString(text, search.data, start);
}

// Every occurrence is replaced from left to right and the scan goes on behind the
// inserted text, so a replacement is never searched again. That is the same as one
// pass over the source collecting the pieces between matches.
RtString ReplaceString(const RtString& source, const RtString& search, const RtString& replacement) {
    // An empty search would match everywhere without advancing, so the source comes back
    // unchanged.
    if (search.length == 0) return source;
    RtString result;
    int32_t from = 0;
    for (;;) {
        int32_t found = FindString(source.data, search.data, from);
        if (found < 0) break;
        RtString before = SubString(source, from, found - from);
        result += before;
        result += replacement;
        // For example "aXbX" with "X" replaced by "YY": the matches at 1 and 3 add "aYY" and
        // "bYY", from ends at 4, and the empty tail leaves "aYYbYY".
        from = found + static_cast<int32_t>(search.length);
    }
    // If nothing matched, the source is returned as it was instead of the empty result.
    if (from == 0) return source;
    result += SubString(source, from, -1);
    return result;
}

// Converts in place. Each byte is passed as unsigned char, as toupper requires for bytes above
// 127.
void MakeUpperCase(RtString& text) {
    for (uint32_t i = 0; i < text.length; ++i)
        text.data[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text.data[i])));
}
void MakeLowerCase(RtString& text) {
    for (uint32_t i = 0; i < text.length; ++i)
        text.data[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text.data[i])));
}
RtString UpperCase(const RtString& text) {
    RtString copy(text);
    MakeUpperCase(copy);
    return copy;
}
RtString LowerCase(const RtString& text) {
    RtString copy(text);
    MakeLowerCase(copy);
    return copy;
}

namespace {
// memchr scans set.length bytes, so a zero byte in the set counts as a member.
bool InSet(char c, const RtString& set) { return std::memchr(set.data, c, set.length) != nullptr; }
}  // namespace

// Returns the source whole when nothing is trimmed and an empty string when everything is. For
// example "ab  " with " " keeps 2 characters.
RtString TrimRight(const RtString& source, const RtString& characters) {
    int32_t kept = static_cast<int32_t>(source.length);
    while (kept > 0 && InSet(source.data[kept - 1], characters)) --kept;
    if (kept == 0) return RtString();
    if (kept == static_cast<int32_t>(source.length)) return source;
    return SubString(source, 0, kept);
}

// Mirrors TrimRight from the front: the source whole if nothing is trimmed, empty if everything
// is.
RtString TrimLeft(const RtString& source, const RtString& characters) {
    uint32_t first = 0;
    while (first < source.length && InSet(source.data[first], characters)) ++first;
    if (first == source.length) return RtString();
    if (first == 0) return source;
    return SubString(source, static_cast<int32_t>(first), -1);
}

// Drops trailing bytes whose value as signed char is at most 31, such as a line's CR and LF,
// writing a zero over each one.
void StripControlCharacters(RtString& text) {
    while (text.length > 0 && static_cast<signed char>(text.data[text.length - 1]) <= 31) {
        text.data[--text.length] = 0;
    }
}

// Writes two digits per byte, high nibble first, so bytes 0x1F and 0xA0 give "1fa0" in lower case.
// count is capped at half of kMaxLength so that count * 2 cannot overflow.
RtString HexText(const void* bytes, uint32_t count, bool upperCase) {
    static const char kUpper[] = "0123456789ABCDEF";
    static const char kLower[] = "0123456789abcdef";
    const char* digits = upperCase ? kUpper : kLower;
    RtString result;
    if (count == 0) return result;
    if (count > kMaxLength / 2) RaiseRuntimeError(kErrorOutOfMemory);
    result.ReserveCapacity(count * 2, false);
    const auto* in = static_cast<const unsigned char*>(bytes);
    for (uint32_t i = 0; i < count; ++i) {
        result.data[2 * i] = digits[in[i] >> 4];
        result.data[2 * i + 1] = digits[in[i] & 15];
    }
    result.length = count * 2;
    result.data[result.length] = 0;
    return result;
}

namespace {
// Folds only ASCII A to Z and leaves every other byte as it is.
char FoldAtoZ(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
}  // namespace

// Returns 1 when name matches pattern and 0 otherwise. Letters match without case, '?' matches any
// single character except '.', and '*' matches any run. After a mismatch the name restarts one
// character past where the last '*' began, and the pattern returns to just behind that star. For
// example "Data.TXT" matches "*.txt", while "ab" fails "a?c".
int WildcardMatch(const char* name, const char* pattern) {
    if (std::strcmp(pattern, "*.*") == 0) return 1;
    const char* afterStar = nullptr;  // pattern just behind the last '*'
    const char* resumeName = nullptr; // where the name resumes after a mismatch
    while (*name != 0) {
        if (*pattern == '*') {
            while (*pattern == '*') ++pattern;
            // A trailing star matches whatever is left of the name.
            if (*pattern == 0) return 1;
            afterStar = pattern;
            resumeName = name;
            continue;
        }
        bool same = (*pattern == '?') ? (*name != '.')
                                      : (*pattern != 0 && FoldAtoZ(*pattern) == FoldAtoZ(*name));
        if (same) {
            ++pattern;
            ++name;
            continue;
        }
        // With no star to fall back on, the first mismatch fails.
        if (afterStar == nullptr) return 0;
        name = ++resumeName;
        pattern = afterStar;
    }
    while (*pattern == '*') ++pattern;
    // Once the name ends, only trailing stars may remain in the pattern.
    return *pattern == 0 ? 1 : 0;
}

// Blocks are encrypted one by one (no chaining); each half is four bytes read as a
// little-endian word.
namespace {

// Byte order is fixed little-endian, whatever the host order.
uint32_t ReadLittle32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void WriteLittle32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
// Accepts lowercase digits only; DecryptString lowercases its input before decoding.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Pads the text with zero bytes to a multiple of 8, encrypts each 8-byte block on its own, and
// returns lowercase hex, so a 5-byte text gives 16 hex digits. An empty key or text gives an empty
// string.
RtString EncryptString(const RtString& key, const RtString& text) {
    if (key.length == 0 || text.length == 0) return RtString();
    blowfish::Cipher cipher(reinterpret_cast<const uint8_t*>(key.data), key.length);
    std::vector<uint8_t> bytes((text.length + 7) / 8 * 8, 0);
    std::memcpy(bytes.data(), text.data, text.length);
    for (size_t i = 0; i < bytes.size(); i += 8) {
        uint32_t left = ReadLittle32(&bytes[i]), right = ReadLittle32(&bytes[i + 4]);
        cipher.Encrypt(left, right);
        WriteLittle32(&bytes[i], left);
        WriteLittle32(&bytes[i + 4], right);
    }
    return HexText(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
}

// Lowercases the caller's hex in place. Any character that is not a hex digit gives an empty
// result. The plaintext ends at the first zero byte, which drops the padding EncryptString added
// and also cuts off a text at any zero byte of its own.
RtString DecryptString(const RtString& key, RtString& hex) {
    MakeLowerCase(hex);
    // Only the texts that encrypt can produce decrypt: whole blocks of hex digits.
    if (key.length == 0 || hex.length == 0 || hex.length % 16 != 0) return RtString();
    std::vector<uint8_t> bytes(hex.length / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = HexDigit(hex.data[2 * i]), low = HexDigit(hex.data[2 * i + 1]);
        if (high < 0 || low < 0) return RtString();
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    blowfish::Cipher cipher(reinterpret_cast<const uint8_t*>(key.data), key.length);
    for (size_t i = 0; i < bytes.size(); i += 8) {
        uint32_t left = ReadLittle32(&bytes[i]), right = ReadLittle32(&bytes[i + 4]);
        cipher.Decrypt(left, right);
        WriteLittle32(&bytes[i], left);
        WriteLittle32(&bytes[i + 4], right);
    }
    size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0) ++n;
    RtString result;
    if (n == 0) return result;
    result.ReserveCapacity(static_cast<uint32_t>(n), false);
    std::memcpy(result.data, bytes.data(), n);
    result.data[n] = 0;
    result.length = static_cast<uint32_t>(n);
    return result;
}
