// The language's string value and the string commands.
//
// RtString is plain 8-bit text with a length and a capacity. Every empty string that
// owns nothing points at one shared, never-freed zero byte, so empty strings never
// allocate. Capacities grow in steps of 16 bytes and never shrink except by
// destruction or by assignment from text.
#pragma once

#include <cstdint>

class RtString {
public:
    char* data;
    uint32_t capacity;
    uint32_t length;

    RtString();
    RtString(const char* text);
    RtString(const RtString& other);
    explicit RtString(int32_t value);
    explicit RtString(double value);
    explicit RtString(float value);
    ~RtString();

    RtString& operator=(const RtString& source);
    RtString& operator=(const char* text);

    // Room for n characters plus the terminator; keep says whether the text survives.
    void ReserveCapacity(uint32_t n, bool keep);
    // Recomputes length after text was written straight into data.
    void FixLength();
    // Cuts to n characters when 0 <= n < capacity; otherwise does nothing.
    void Truncate(int32_t n);
    // Frees an owned buffer and returns to the shared empty buffer.
    void Clear();

    RtString& operator+=(const char* text);
    RtString& operator+=(const RtString& text);
    RtString& operator+=(int32_t value);
    RtString& operator+=(double value);
    RtString& operator+=(float value);

    double ToDouble() const;
    int32_t ToInt() const;

    const char* c_str() const { return data; }

private:
    void Append(const char* text, uint32_t count);
    void SetNumber(double value);
    void SetNumber(int32_t value);
};

RtString operator+(const RtString& left, const RtString& right);
RtString operator+(const char* left, const RtString& right);
RtString operator+(const RtString& left, const char* right);

// Byte-wise comparison of the zero-terminated texts.
bool operator==(const RtString& a, const RtString& b);
bool operator!=(const RtString& a, const RtString& b);
bool operator<(const RtString& a, const RtString& b);
bool operator>(const RtString& a, const RtString& b);
bool operator<=(const RtString& a, const RtString& b);
bool operator>=(const RtString& a, const RtString& b);
bool operator==(const RtString& a, const char* b);
bool operator!=(const RtString& a, const char* b);
bool operator<(const RtString& a, const char* b);
bool operator>(const RtString& a, const char* b);
bool operator<=(const RtString& a, const char* b);
bool operator>=(const RtString& a, const char* b);
bool operator==(const char* a, const RtString& b);
bool operator!=(const char* a, const RtString& b);
bool operator<(const char* a, const RtString& b);
bool operator>(const char* a, const RtString& b);
bool operator<=(const char* a, const RtString& b);
bool operator>=(const char* a, const RtString& b);

// Numeric comparison: the string is read with atof (floating point) or atoi (integer).
bool operator==(const RtString& a, double b);
bool operator!=(const RtString& a, double b);
bool operator<(const RtString& a, double b);
bool operator>(const RtString& a, double b);
bool operator<=(const RtString& a, double b);
bool operator>=(const RtString& a, double b);
bool operator==(double a, const RtString& b);
bool operator!=(double a, const RtString& b);
bool operator<(double a, const RtString& b);
bool operator>(double a, const RtString& b);
bool operator<=(double a, const RtString& b);
bool operator>=(double a, const RtString& b);
bool operator==(const RtString& a, float b);
bool operator!=(const RtString& a, float b);
bool operator<(const RtString& a, float b);
bool operator>(const RtString& a, float b);
bool operator<=(const RtString& a, float b);
bool operator>=(const RtString& a, float b);
bool operator==(float a, const RtString& b);
bool operator!=(float a, const RtString& b);
bool operator<(float a, const RtString& b);
bool operator>(float a, const RtString& b);
bool operator<=(float a, const RtString& b);
bool operator>=(float a, const RtString& b);
bool operator==(const RtString& a, int32_t b);
bool operator!=(const RtString& a, int32_t b);
bool operator<(const RtString& a, int32_t b);
bool operator>(const RtString& a, int32_t b);
bool operator<=(const RtString& a, int32_t b);
bool operator>=(const RtString& a, int32_t b);
bool operator==(int32_t a, const RtString& b);
bool operator!=(int32_t a, const RtString& b);
bool operator<(int32_t a, const RtString& b);
bool operator>(int32_t a, const RtString& b);
bool operator<=(int32_t a, const RtString& b);
bool operator>=(int32_t a, const RtString& b);

// Three-way comparisons.
int CompareStrings(const RtString& a, const RtString& b);        // strcmp's own value
int CompareStringsNoCase(const RtString& a, const RtString& b);  // case-insensitive
int CompareStringNumber(const RtString& a, double b);            // -1, 0 or 1
int CompareStringInteger(const RtString& a, int32_t b);          // -1, 0 or 1

// String commands.
RtString SubString(const RtString& source, int32_t start, int32_t count);   // zero-based
int32_t FindString(const char* text, const char* search, int32_t start);   // position or -1
int32_t FindString(const RtString& text, const RtString& search, int32_t start);
int32_t FindString(const RtString& text, const char* search, int32_t start);
int32_t FindString(const char* text, const RtString& search, int32_t start);
RtString ReplaceString(const RtString& source, const RtString& search, const RtString& replacement);  // every occurrence; an empty search: source unchanged
void MakeUpperCase(RtString& text);                  // in place
void MakeLowerCase(RtString& text);                  // in place
RtString UpperCase(const RtString& text);            // converted copy
RtString LowerCase(const RtString& text);            // converted copy
RtString TrimRight(const RtString& source, const RtString& characters);  // drops trailing bytes found in characters
RtString TrimLeft(const RtString& source, const RtString& characters);   // drops leading bytes found in characters
void StripControlCharacters(RtString& text);         // trailing bytes <= 31 (signed)
RtString HexText(const void* bytes, uint32_t count, bool upperCase);  // two hex digits a byte; error 7 when too long
int WildcardMatch(const char* name, const char* pattern);  // 1 or 0
RtString EncryptString(const RtString& key, const RtString& text);   // lower-case hex
RtString DecryptString(const RtString& key, RtString& hex);          // lowers hex in place

// Number to text by the language's rules: integers in decimal, floating point with at
// most 10 significant digits and no trailing point.
RtString NumberToText(int32_t value);
RtString NumberToText(double value);
