// The line-file commands and the cache they share.
#include "files/line_cache.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_stream.h"
#include "files/media_pack.h"
#include "files/mem_file.h"
#include "platform/file_replace.h"
#include "quendar/line_files.h"
#include "quendar/runtime_errors.h"
#include "runtime/error_record.h"

LineCache lineCache;

namespace {

// The number recorded for a line index outside 0..255.
constexpr int32_t kErrorLineIndex = kErrorOutOfMemory;
// What SelectLineFile answers for a file that cannot be read.
constexpr double kNoFile = static_cast<double>(kErrorNoSuchFile);

bool ValidLine(int32_t line) { return line >= 0 && line < kCachedLineCount; }

// The integer part of a number index; any index outside 0..255 (and a NaN) becomes -1,
// so that no out-of-range double is ever converted.
int32_t LineOf(double line) {
    if (!(line > -1.0 && line < kCachedLineCount)) return -1;
    return static_cast<int32_t>(line);
}

void WriteBack() {
    const char* name = lineCache.fileName.c_str();
    if (lineCache.fileName.length == 0 || lineCache.dirty == 0 || lineCache.fileUnreadable != 0 ||
        IsMemFileName(name))
        return;
    std::string text;
    for (int32_t i = 0; i <= lineCache.lastLine; ++i) {
        text += lineCache.lines[i];
        text += "\r\n";
    }
    platform::ReplaceFileContents(name, text.data(), text.size());
}

void EmptyCache() {
    // Every line that holds data lies at or below lastLine.
    for (int32_t i = 0; i <= lineCache.lastLine; ++i) lineCache.lines[i][0] = 0;
    lineCache.lastLine = 0;
    lineCache.dirty = 0;
    lineCache.fileUnreadable = 0;
    lineCache.fileName.Clear();
}

// Reads the file into the cache; false when it cannot be found or read. The file is read
// a piece at a time and only up to its 256th line. A line longer than a slot keeps its
// first kTextLineLimit characters and stays one line: its rest is skipped, not read as
// lines of its own that a write-back would add to the file.
bool LoadLines(const RtString& fileName) {
    std::string resolved;
    FileStream stream;
    bool readable = ResolveMediaName(fileName.c_str(), resolved) != 0 && stream.OpenForReading(resolved.c_str());
    if (readable) {
        StreamLineReader reader(stream, LongLineRest::kSkipped);
        for (int32_t i = 0; i < kCachedLineCount && reader.Next(lineCache.lines[i]); ++i) lineCache.lastLine = i;
        readable = !reader.failed();
    }
    if (!readable) {
        for (int32_t i = 0; i <= lineCache.lastLine; ++i) lineCache.lines[i][0] = 0;
        lineCache.lastLine = 0;
        if (!IsMemFileName(fileName.c_str()) && platform::PathExists(fileName.c_str()))
            lineCache.fileUnreadable = 1;
        return false;
    }
    return true;
}

}  // namespace

void FlushLineCache() {
    WriteBack();
    EmptyCache();
}

double SelectLineFile(const RtString& fileName) {
    runtimeErrors.errorNumber = kErrorSuccess;
    if (fileName == lineCache.fileName) return 0;
    FlushLineCache();
    lineCache.fileName = fileName;
    if (!LoadLines(fileName)) {
        RecordError(kErrorNoSuchFile);
        return kNoFile;
    }
    return 0;
}

double SelectLineFile() {
    runtimeErrors.errorNumber = kErrorSuccess;
    FlushLineCache();
    return 0;
}

RtString GetLine(const RtString& fileName, int32_t line) {
    runtimeErrors.errorNumber = kErrorSuccess;
    if (!ValidLine(line)) {
        RecordError(kErrorLineIndex);
        return RtString("NO_DATA");
    }
    if (SelectLineFile(fileName) == kNoFile) return RtString("NO_FILE");
    RtString text(lineCache.lines[line]);
    StripControlCharacters(text);
    if (text.length == 0) return RtString("NO_DATA");
    return text;
}

RtString GetLine(const RtString& fileName, double line) { return GetLine(fileName, LineOf(line)); }

double GetLineNumber(const RtString& fileName, double line) { return GetLine(fileName, line).ToDouble(); }

int32_t GetLineInteger(const RtString& fileName, double line) { return GetLine(fileName, line).ToInt(); }

void PutLine(const RtString& fileName, int32_t line, const RtString& text) {
    if (!ValidLine(line)) {
        RecordError(kErrorLineIndex);
        return;
    }
    runtimeErrors.errorNumber = kErrorSuccess;
    SelectLineFile(fileName);
    // A text that does not fit its slot keeps as much as fits.
    size_t length = std::min<size_t>(std::strlen(text.c_str()), kStoredLineLimit);
    std::memcpy(lineCache.lines[line], text.c_str(), length);
    lineCache.lines[line][length] = 0;
    if (line > lineCache.lastLine) lineCache.lastLine = line;
    lineCache.dirty = 1;
}

void PutLine(const RtString& fileName, double line, const RtString& text) { PutLine(fileName, LineOf(line), text); }

void PutLineNumber(const RtString& fileName, double line, double value) {
    PutLine(fileName, LineOf(line), NumberToText(value));
}
