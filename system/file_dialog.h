// The file dialog's inner parts that tests reach: the filter pairs and the command
// lines that show it with the desktop's dialog programs; and what it needs of the window.
#pragma once

#include <string>
#include <vector>

struct FileFilterPair {
    std::string description;
    std::vector<std::string> patterns;  // each pattern as the dialog program takes it
};

// Splits description|pattern|... into pairs. The list ends at the first empty part or
// a description without its pattern. Several patterns are separated by ";"; "*.*"
// (every file) becomes "*".
std::vector<FileFilterPair> ParseFileFilter(const std::string& filter);

enum class DialogProgram { Zenity, KDialog };

// The arguments that show the open (open true) or save dialog of the dialog program,
// starting in folder, offering the filter pairs; windowId (0 for none) is the window
// the dialog belongs to.
std::vector<std::string> FileDialogArguments(DialogProgram program, bool open, const std::string& folder,
                                             const std::vector<FileFilterPair>& filters, unsigned long windowId);

// What the dialog needs of the program's window, installed by the program when its
// window exists: the window the dialog belongs to, and leaving full screen while the
// dialog shows (a full-screen window would cover it). leaveFullScreen answers whether
// the window was full screen and has left it.
struct DialogWindowHost {
    unsigned long (*windowId)() = nullptr;
    bool (*leaveFullScreen)() = nullptr;
    void (*returnToFullScreen)() = nullptr;
};
void SetDialogWindowHost(const DialogWindowHost& host);
