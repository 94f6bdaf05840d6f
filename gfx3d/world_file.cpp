// World files: a settings file (";DDW" on its first line) that names the textures and
// the .ddd parts of one object, relative to the world file's folder.
//
//   ;DDW
//   [textures]
//   count=2
//   1=stone.png
//   2=grass.png
//   [objects]
//   count=1
//   1=house.ddd
//   1ta=1        ; texture a, numbered from 1 (0 also means the first, -1 none)
//   1tb=-1
#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gfx2d/image_loader.h"
#include "gfx2d/sprite_store.h"
#include "gfx3d/ddd_format.h"
#include "files/media_pack.h"
#include "runtime/error_log.h"

namespace {

constexpr size_t kMaxLineLength = 1024;

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The leading integer of a value (as the C library reads one), clamped to 32 bits.
int32_t LeadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) value = int64_t{INT32_MAX} + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void ParseLine(std::string_view line, std::string& section, WorldSettings& settings) {
    size_t i = 0;
    while (i < line.size() && (IsBlank(line[i]) || line[i] == '\r' || line[i] == '\n')) ++i;
    if (i >= line.size() || line[i] == ';') return;
    auto nameEnd = [&](size_t from) {
        while (from < line.size() && !IsBlank(line[from]) && line[from] != '\r' && line[from] != '\n' &&
               line[from] != '=')
            ++from;
        return from;
    };
    if (line[i] == '[') {
        const size_t end = nameEnd(i + 1);
        std::string name(line.substr(i + 1, end - i - 1));
        if (!name.empty() && name.back() == ']') name.pop_back();
        section = Lower(name);
        return;
    }
    const size_t end = nameEnd(i);
    std::string key = Lower(std::string(line.substr(i, end - i)));
    size_t v = end;
    while (v < line.size() && IsBlank(line[v])) ++v;
    if (v < line.size() && line[v] == '=') ++v;
    while (v < line.size() && IsBlank(line[v])) ++v;
    std::string value(line.substr(v));
    while (!value.empty() && static_cast<unsigned char>(value.back()) < 0x20) value.pop_back();
    settings.entries.push_back({section, std::move(key), std::move(value)});
}

// The texture of a world file: decoded by the sprite store's loaders, uploaded as one
// texture; 0 when the file cannot be read.
uint32_t LoadWorldTexture(const std::string& name, uint32_t colourKey) {
    std::string cause;
    DecodedImage image;
    if (!LoadImageFile(name.c_str(), colourKey, image, cause)) {
        ReportLoadFailure("LoadObject3D", name.c_str(), cause);
        return 0;
    }
    uint32_t texture = 0;
    if (!UploadTexture(image, 0, 0, 0, 0, false, false, texture, nullptr)) return 0;
    return texture;
}

// A 1-based texture number of the file as an index into the entry's textures.
int32_t TextureIndex(const std::string& value) {
    const int32_t number = LeadingInteger(value);
    return number > 0 ? number - 1 : number;
}

// The settings looked up by section and key in constant time: a world file of many
// objects asks for several keys of each.
class SettingsIndex {
public:
    explicit SettingsIndex(const WorldSettings& settings) {
        for (const WorldSettings::Entry& entry : settings.entries) {
            values_.try_emplace(entry.section + '\n' + entry.key, &entry.value);
            ++keyCounts_[entry.section];
        }
    }
    // As WorldSettings::Value.
    std::string Value(const std::string& section, const std::string& key) const {
        auto found = values_.find(Lower(section) + '\n' + Lower(key));
        return found == values_.end() ? std::string("0") : *found->second;
    }
    // As WorldSettings::KeyCount.
    int32_t KeyCount(const std::string& section) const {
        auto found = keyCounts_.find(Lower(section));
        return found == keyCounts_.end() ? 0 : found->second;
    }

private:
    std::unordered_map<std::string, const std::string*> values_;  // the first entry of each key
    std::unordered_map<std::string, int32_t> keyCounts_;
};

}  // namespace

std::string WorldSettings::Value(const std::string& section, const std::string& key) const {
    const std::string wantedSection = Lower(section), wantedKey = Lower(key);
    for (const Entry& entry : entries)
        if (entry.section == wantedSection && entry.key == wantedKey) return entry.value;
    return "0";
}

int32_t WorldSettings::KeyCount(const std::string& section) const {
    const std::string wanted = Lower(section);
    int32_t count = 0;
    for (const Entry& entry : entries)
        if (entry.section == wanted) ++count;
    return count;
}

WorldSettings ParseWorldSettings(const uint8_t* bytes, size_t size) {
    WorldSettings settings;
    std::string section;
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        // A longer line is read in pieces of the line length.
        if (end - start > kMaxLineLength) end = start + kMaxLineLength;
        ParseLine(text.substr(start, end - start), section, settings);
        start = end;
    }
    return settings;
}

void LoadWorldFile(const std::string& requestedName, const uint8_t* bytes, size_t size, int32_t autoNormalMode,
                   uint32_t colourKey, ObjectEntry& entry) {
    const WorldSettings parsed = ParseWorldSettings(bytes, size);
    const SettingsIndex settings(parsed);
    // The folder of the name the program gave: for a file on disk it is the folder of
    // the file read, and for a packed world its parts are found by the same rules.
    const size_t slash = requestedName.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : requestedName.substr(0, slash + 1);

    // Each texture and each object needs a key of its own, so a count beyond the
    // section's keys names nothing more.
    int32_t textureCount = std::min(LeadingInteger(settings.Value("textures", "count")), settings.KeyCount("textures"));
    for (int32_t i = 1; i <= textureCount; ++i) {
        const uint32_t texture = LoadWorldTexture(folder + settings.Value("textures", std::to_string(i)), colourKey);
        if (!entry.textures.Add(texture)) break;
    }

    int32_t objectCount = std::min(LeadingInteger(settings.Value("objects", "count")), settings.KeyCount("objects"));
    for (int32_t i = 1; i <= objectCount; ++i) {
        const std::string number = std::to_string(i);
        MeshObjectX* part = entry.parts.AddDefault();
        if (part == nullptr) break;
        part->textureA = TextureIndex(settings.Value("objects", number + "ta"));
        part->textureB = TextureIndex(settings.Value("objects", number + "tb"));
        if (LoadDddPart(folder + settings.Value("objects", number), autoNormalMode, *part)) {
            part->Build();
            ComputeBoundingSpheres(*part);
        }
    }
    entry.inUse = 1;
    entry.world = 1;
}
