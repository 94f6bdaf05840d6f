// The file-system commands' inner parts that tests reach: the filter pairs of the file
// dialog and the command lines that show it with the desktop's dialog programs.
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
