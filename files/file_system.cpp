// File-system commands. Folder listings come straight from the OS and are sorted here.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "quendar/file_system.h"

namespace {

void ForwardSlashes(std::string& text) { std::replace(text.begin(), text.end(), '\\', '/'); }

}  // namespace

void KillFile(const RtString& name) { platform::DeleteFile(name.data); }

int32_t CreateDir(const RtString& name) { return platform::CreateFolder(name.data) ? 1 : 0; }

int32_t DirExists(const RtString& path) { return platform::FolderExists(path.data) ? 1 : 0; }

// An empty folder name returns early, since back() on an empty string is undefined.
RtString GetCurrentDir() {
    std::string folder = platform::CurrentFolder();
    if (folder.empty()) return RtString();
    ForwardSlashes(folder);
    // The folder always ends in a slash, so a name can be appended directly.
    if (folder.back() != '/') folder += '/';
    return RtString(folder.c_str());
}

// Works in place over the first length bytes; every backslash becomes a slash.
void ToForwardSlashes(RtString& text) {
    for (uint32_t i = 0; i < text.length; ++i) {
        if (text.data[i] == '\\') text.data[i] = '/';
    }
}

// The pattern filters only files; every folder is listed. Folders come first, then files, each
// group sorted by byte order, so case counts.
double GetFileList(const RtString& pattern, RtArray<RtString>& names) {
    std::vector<platform::FolderEntry> entries;
    platform::ListFolder(".", entries);  // an unreadable folder lists nothing
    std::vector<std::string> folders;
    std::vector<std::string> files;
    for (const platform::FolderEntry& entry : entries) {
        if (entry.isFolder) {
            folders.push_back(entry.name);
        } else if (WildcardMatch(entry.name.c_str(), pattern.data) != 0) {
            files.push_back(entry.name);
        }
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    size_t total = folders.size() + files.size();
    // The array size is capped at INT32_MAX.
    if (total > static_cast<size_t>(INT32_MAX)) total = INT32_MAX;
    names.Dimension(static_cast<int32_t>(total));
    int32_t index = 0;
    for (const auto* list : {&folders, &files}) {
        for (const std::string& name : *list) names.At(index++) = name.c_str();
    }
    // The count packs both groups: 3 folders and 5 matching files give 3 * 65536 + 5 = 196613.
    return static_cast<double>(folders.size()) * 65536.0 + static_cast<double>(files.size());
}
