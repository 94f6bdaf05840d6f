// The lexer: source text into tokens. Keywords are not told apart here (names are
// case-insensitive and the parser compares them); the lexer only knows the shapes of
// names, numbers, strings and operators, the statement ends (line end and ":"), the
// comments (' and REM) and the line continuation (a "_" at the end of a line).
#pragma once

#include <string>
#include <vector>

#include "compiler/diagnostics.h"

namespace qndc {

enum class TokenKind {
    Name,       // text: as written, without suffix; suffix: '%', '#', '$' or 0
    Integer,    // integerValue
    Float,      // floatValue
    String,     // text: the bytes between the quotes ("" stands for one quote)
    Operator,   // text: + - * / \ ^ = <> < > <= >= ( ) [ ] , . ;
    Colon,      // ":" between statements on one line
    EndOfLine,
    EndOfFile,
};

struct Token {
    TokenKind kind = TokenKind::EndOfFile;
    Position position;
    std::string text;
    char suffix = 0;
    long long integerValue = 0;
    double floatValue = 0;
};

// Tokens of one file; errors (a string without its closing quote, a stray character)
// go to diagnostics and the lexer carries on.
std::vector<Token> Tokenize(const SourceSet& sources, int file, Diagnostics& diagnostics);

}  // namespace qndc
