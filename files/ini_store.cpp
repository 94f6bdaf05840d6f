// The INI commands and the store's parser and write-back.
#include "files/ini_store.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "files/file_stream.h"
#include "files/line_reader.h"
#include "files/media_pack.h"
#include "files/mem_file.h"
#include "platform/file_replace.h"
#include "quendar/ini.h"

IniStore iniStore;

namespace {

// Ends a section name or a key.
bool EndsName(char c) { return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '='; }

RtString TextOf(const char* begin, size_t count) {
    if (count == 0) return RtString();
    return RtString(std::string(begin, count).c_str());
}

bool SameName(const RtString& a, const RtString& b) { return CompareStringsNoCase(a, b) == 0; }

// Sections are collected here while a file is read and handed to the store at the end,
// so a long file is not built by growing the store's arrays one element at a time.
class IniParser {
public:
    void ParseLine(const char* line) {
        const char* p = line;
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (*p == 0 || *p == ';') return;
        if (*p == '[') {
            ++p;
            while (*p == ' ') ++p;
            const char* name = p;
            while (!EndsName(*p)) ++p;
            size_t length = static_cast<size_t>(p - name);
            if (length > 0 && name[length - 1] == ']') --length;
            FinishSection();
            current_.name = TextOf(name, length);
            return;
        }
        const char* key = p;
        while (!EndsName(*p)) ++p;
        size_t keyLength = static_cast<size_t>(p - key);
        while (*p == ' ') ++p;
        if (*p != '=') return;
        ++p;
        while (*p == ' ') ++p;
        size_t valueLength = std::strlen(p);
        while (valueLength > 0 && static_cast<unsigned char>(p[valueLength - 1]) < 32) --valueLength;
        if (valueLength == 0) return;
        current_.entries.push_back({TextOf(key, keyLength), TextOf(p, valueLength)});
    }

    // Hands the sections read to the store, dropping the last one if it stayed empty.
    void Finish(RtArray<IniSection>& sections) {
        FinishSection();
        if (sections_.empty()) return;
        sections.Dimension(static_cast<int32_t>(sections_.size()));
        for (size_t i = 0; i < sections_.size(); ++i) {
            IniSection& section = sections.At(static_cast<int32_t>(i));
            section.name = sections_[i].name;
            section.entries.Dimension(static_cast<int32_t>(sections_[i].entries.size()));
            for (size_t j = 0; j < sections_[i].entries.size(); ++j) {
                section.entries.At(static_cast<int32_t>(j)) = std::move(sections_[i].entries[j]);
            }
        }
    }

private:
    struct Draft {
        RtString name;  // entries before any section line belong to the unnamed section
        std::vector<IniEntry> entries;
    };

    void FinishSection() {
        if (!current_.entries.empty()) sections_.push_back(std::move(current_));
        current_ = Draft();
    }

    std::vector<Draft> sections_;
    Draft current_;
};

IniSection* FindSection(const RtString& name, int32_t& index) {
    for (index = 0; index < iniStore.sections.size1; ++index) {
        IniSection& section = iniStore.sections.At(index);
        if (SameName(section.name, name)) return &section;
    }
    return nullptr;
}

IniEntry* FindEntry(IniSection& section, const RtString& key, int32_t& index) {
    for (index = 0; index < section.entries.size1; ++index) {
        IniEntry& entry = section.entries.At(index);
        if (SameName(entry.key, key)) return &entry;
    }
    return nullptr;
}

// Removes element index by moving the last element into its place.
template <class T>
void RemoveByMovingLast(RtArray<T>& array, int32_t index) {
    int32_t last = array.size1 - 1;
    if (index != last) array.At(index) = std::move(array.At(last));
    array.Redimension(last);
}

}  // namespace

void WriteBackIniFile() {
    if (iniStore.dirty == 0 || iniStore.fileName.length == 0 || iniStore.fileUnreadable != 0 ||
        IsMemFileName(iniStore.fileName.c_str()))
        return;
    std::string text;
    for (int32_t i = 0; i < iniStore.sections.size1; ++i) {
        IniSection& section = iniStore.sections.At(i);
        text += '[';
        text += section.name.c_str();
        text += "]\r\n";
        for (int32_t j = 0; j < section.entries.size1; ++j) {
            IniEntry& entry = section.entries.At(j);
            text += entry.key.c_str();
            text += '=';
            text += entry.value.c_str();
            text += "\r\n";
        }
    }
    if (platform::ReplaceFileContents(iniStore.fileName.c_str(), text.data(), text.size())) iniStore.dirty = 0;
}

void IniOpen(const RtString& fileName) {
    WriteBackIniFile();
    iniStore.sections = RtArray<IniSection>();
    iniStore.fileName = fileName;
    iniStore.dirty = 0;
    iniStore.fileUnreadable = 0;

    // The file is read a piece at a time, so a file of any size is never held whole.
    std::string resolved;
    FileStream stream;
    bool readable = ResolveMediaName(fileName.c_str(), resolved) != 0 && stream.OpenForReading(resolved.c_str());
    IniParser parser;
    if (readable) {
        StreamLineReader reader(stream);
        char line[kTextLineLimit + 1];
        while (reader.Next(line)) parser.ParseLine(line);
        readable = !reader.failed();
    }
    if (!readable) {
        // Missing, the store stays empty and a later store creates the file. Present but
        // unreadable, the file must survive the write-back.
        if (!IsMemFileName(fileName.c_str()) && platform::PathExists(fileName.c_str()))
            iniStore.fileUnreadable = 1;
        return;
    }
    parser.Finish(iniStore.sections);
}

RtString IniGet(const RtString& section, const RtString& key, const RtString& defaultValue) {
    int32_t index = 0;
    IniSection* found = FindSection(section, index);
    if (found == nullptr) return defaultValue;
    IniEntry* entry = FindEntry(*found, key, index);
    return entry != nullptr ? entry->value : defaultValue;
}

void IniPut(const RtString& section, const RtString& key, const RtString& value) {
    int32_t sectionIndex = 0;
    IniSection* target = FindSection(section, sectionIndex);
    if (key.length == 0) {
        if (target == nullptr) return;
        RemoveByMovingLast(iniStore.sections, sectionIndex);
        iniStore.dirty = 1;
        return;
    }
    if (target == nullptr) {
        IniSection created;
        created.name = section;
        iniStore.sections.Append(created);
        target = &iniStore.sections.At(iniStore.sections.size1 - 1);
    }
    int32_t entryIndex = 0;
    IniEntry* entry = FindEntry(*target, key, entryIndex);
    if (entry != nullptr) {
        if (value.length == 0) {
            RemoveByMovingLast(target->entries, entryIndex);
        } else {
            entry->value = value;
        }
        iniStore.dirty = 1;
        return;
    }
    if (value.length == 0) return;
    target->entries.Append(IniEntry{key, value});
    iniStore.dirty = 1;
}
