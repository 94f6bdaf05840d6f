// The parser: tokens into the syntax tree, by recursive descent. INCLUDE "file" is
// followed at once through the include loader, so a program of several files is one
// tree. On an error the parser reports it and carries on at the next line.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "compiler/ast.h"
#include "compiler/diagnostics.h"

namespace qndc {

// Finds and reads an INCLUDE file named from the including file; returns its index in
// the source set, or -1 after setting error.
using IncludeLoader = std::function<int(int includingFile, const std::string& name, std::string& error)>;

void ParseFile(SourceSet& sources, int file, Diagnostics& diagnostics, Program& program,
               const IncludeLoader& loadInclude);

// True for the words the language keeps for itself.
bool IsKeyword(const std::string& lowerName);

// Those words, in lower case (for tools such as the editor grammar's generator).
const std::set<std::string>& Keywords();

}  // namespace qndc
