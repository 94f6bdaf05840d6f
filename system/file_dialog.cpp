// The file dialog. It is a separate dialog program (zenity or kdialog) whose answer is
// read from its output, so a machine without one answers as if the dialog had been
// cancelled.
#include "system/file_dialog.h"

#include <algorithm>

#include "platform/desktop.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "quendar/platform.h"

namespace {

// Returns every piece between separators and keeps the empty ones, so "a||b" gives "a", "", "b". A
// text without the separator gives one piece, and a trailing separator gives a last empty piece.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Strips spaces and tabs from both ends only. A text of nothing but blanks gives an empty text,
// which ParseFileFilter then drops.
std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The separator is skipped while the text built so far is empty, so empty leading parts add no
// separator.
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

// kdialog reads an unescaped "/" in a filter as a MIME type.
std::string EscapeSlashes(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        // Each "/" gets a backslash before it, so "a/b" becomes "a\/b".
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Turns every backslash in the answer into a forward slash, so "a\b" comes back as "a/b".
void ForwardSlashes(std::string& text) { std::replace(text.begin(), text.end(), '\\', '/'); }

bool OnKdeDesktop() {
    bool found = false;
    // The found flag is not consulted, so only the returned text decides.
    std::string desktop = platform::EnvironmentVariable("XDG_CURRENT_DESKTOP", found);
    // True when "KDE" appears anywhere in XDG_CURRENT_DESKTOP's text.
    return desktop.find("KDE") != std::string::npos;
}

// The dialog program to use, preferring the desktop's own; false when none is installed.
bool ChooseDialogProgram(DialogProgram& program) {
    // Zenity is tried first unless the desktop is KDE, where kdialog goes first; the first one
    // FindProgram locates wins.
    DialogProgram order[2] = {DialogProgram::Zenity, DialogProgram::KDialog};
    if (OnKdeDesktop()) std::swap(order[0], order[1]);
    for (DialogProgram candidate : order) {
        if (!platform::FindProgram(candidate == DialogProgram::Zenity ? "zenity" : "kdialog").empty()) {
            program = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace


// Takes parts two at a time, and the loop bound ignores an odd last part. An empty description or
// pattern part stops the whole list, not just that pair. Example: "Images|*.png; *.jpg|All|*.*"
// gives Images with "*.png" and "*.jpg", then All with "*".
std::vector<FileFilterPair> ParseFileFilter(const std::string& filter) {
    std::vector<FileFilterPair> pairs;
    if (filter.empty()) return pairs;
    std::vector<std::string> parts = Split(filter, '|');
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() || parts[i + 1].empty()) break;
        FileFilterPair pair{parts[i], {}};
        for (const std::string& piece : Split(parts[i + 1], ';')) {
            std::string pattern = Trimmed(piece);
            if (pattern == "*.*") pattern = "*";
            if (!pattern.empty()) pair.patterns.push_back(pattern);
        }
        // A pair whose patterns are all blank, such as "Text| ; ", is dropped, but the loop goes
        // on to the next pair.
        if (!pair.patterns.empty()) pairs.push_back(pair);
    }
    return pairs;
}

std::vector<std::string> FileDialogArguments(DialogProgram program, bool open, const std::string& folder,
                                             const std::vector<FileFilterPair>& filters, unsigned long windowId) {
    // A trailing slash is added unless one is there, so "/home/a" becomes "/home/a/"; an empty
    // folder stays empty.
    std::string startFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> arguments;
    if (program == DialogProgram::Zenity) {
        // Zenity gets each filter as its own --file-filter argument, such as "Images | *.png
        // *.jpg", and is given no window id.
        arguments = {"zenity", "--file-selection"};
        if (!open) arguments.push_back("--save");
        if (!startFolder.empty()) arguments.push_back("--filename=" + startFolder);
        for (const FileFilterPair& pair : filters)
            arguments.push_back("--file-filter=" + pair.description + " | " + Joined(pair.patterns, " "));
        return arguments;
    }
    arguments = {"kdialog"};
    // Kdialog is attached to the window only when the host gave a nonzero id.
    if (windowId != 0) {
        arguments.push_back("--attach");
        arguments.push_back(std::to_string(windowId));
    }
    arguments.push_back(open ? "--getopenfilename" : "--getsavefilename");
    // The starting place is a positional argument here, so "." is given when there is no folder.
    arguments.push_back(startFolder.empty() ? std::string(".") : startFolder);
    std::vector<std::string> lines;
    for (const FileFilterPair& pair : filters)
        lines.push_back(EscapeSlashes(Joined(pair.patterns, " ")) + "|" + EscapeSlashes(pair.description));
    if (!lines.empty()) arguments.push_back(Joined(lines, "\n"));
    return arguments;
}

namespace {
// Every callback stays null until SetDialogWindowHost installs the host's, and each one is checked
// for null before use.
DialogWindowHost dialogWindowHost;
}  // namespace

void SetDialogWindowHost(const DialogWindowHost& host) { dialogWindowHost = host; }

// Answers "NO_FILE" when no dialog program is found, when the program fails to run or exits
// nonzero, or when it prints nothing. Otherwise the first output line is the path.
RtString FileRequest(int32_t open, const RtString& filter) {
    const RtString cancelled("NO_FILE");
    DialogProgram program;
    if (!ChooseDialogProgram(program)) return cancelled;
    unsigned long windowId = dialogWindowHost.windowId != nullptr ? dialogWindowHost.windowId() : 0;
    std::vector<std::string> arguments = FileDialogArguments(program, open != 0, platform::CurrentFolder(),
                                                             ParseFileFilter(filter.data), windowId);
    // A full-screen window would cover the dialog.
    bool wasFullScreen = dialogWindowHost.leaveFullScreen != nullptr && dialogWindowHost.leaveFullScreen();
    std::string output;
    int exitCode = -1;
    bool ran = platform::RunAndCapture(arguments, output, exitCode);
    // Full screen is restored only if the host reported leaving it, and before the result is
    // examined, so a failed run also gets the window back to full screen.
    if (wasFullScreen && dialogWindowHost.returnToFullScreen != nullptr) dialogWindowHost.returnToFullScreen();
    if (!ran || exitCode != 0) return cancelled;
    std::string path = output.substr(0, output.find('\n'));
    // A trailing carriage return is removed, so "a.txt\r\n" gives "a.txt".
    if (!path.empty() && path.back() == '\r') path.pop_back();
    if (path.empty()) return cancelled;
    ForwardSlashes(path);
    return RtString(path.c_str());
}
