/*
 * Turns one source file's text into a token list in a single pass. A Lexer walks the text with a
 * byte cursor and keeps the line and column up to date. Run looks at the current character and
 * hands it to the scanner for names, numbers, strings or operators. Each scanner consumes its
 * token and pushes it with the position where the token began. Blanks are dropped, each newline
 * becomes an EndOfLine, and comments and continued line ends leave no token. Errors go to the
 * diagnostics sink and scanning carries on. The list always ends with an EndOfLine followed by an
 * EndOfFile, so a consumer never runs off its end.
 */
#include "compiler/lexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace qndc {

namespace {

// Names start with a letter only, never with a digit or '_'. The unsigned char cast keeps bytes
// above 127 inside what the <cctype> functions accept.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
// Later characters may also be digits or '_'. The suffixes % # $ are not name characters, so
// LexName reads them separately.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

class Lexer {
public:
    Lexer(const SourceSet& sources, int file, Diagnostics& diagnostics)
        : text_(sources.File(file).text), file_(file), diagnostics_(diagnostics) {}

    // Every branch consumes at least one byte, so the loop always ends. The order matters: '_' is
    // checked for a continuation before names, and a '.' counts as a number only when a digit
    // follows it.
    std::vector<Token> Run() {
        // Setting pos_ directly skips the mark without moving column_, so the first real character
        // is still column 1. compare with length 3 is also valid on shorter text.
        if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;  // a UTF-8 byte order mark
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                Advance();
            } else if (c == '\n') {
                // The token is pushed before Advance, so it carries the line it ends. Blank lines
                // give runs of EndOfLine tokens that the parser skips.
                Push(TokenKind::EndOfLine, "");
                Advance();
            } else if (c == '\'') {
                // The comment is dropped up to, but not including, the newline, so the line still
                // produces its EndOfLine.
                SkipToLineEnd();
            } else if (c == '_' && ContinuesLine()) {
                // Continuation: everything up to the line end is blank or a comment.
                SkipToLineEnd();
                // The newline is consumed too, so no EndOfLine is pushed and the next line joins
                // this one. Example: "x = 1 + _ ' note" followed by "2" lexes as x = 1 + 2.
                if (pos_ < text_.size()) Advance();
            } else if (IsNameStart(c)) {
                LexName();
            } else if (IsDigit(c) || (c == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
                // Example: ".5" is a number, while in "a.b" the '.' follows a name and is lexed as
                // an operator for field access.
                LexNumber();
            } else if (c == '"') {
                LexString();
            } else if (c == ':') {
                // A colon is its own token because it separates statements on a line. The parser
                // also uses it for "label:" before DATA.
                Push(TokenKind::Colon, ":");
                Advance();
            } else {
                // Everything not matched above is either a known operator or reported as an
                // unexpected character.
                LexOperator();
            }
        }
        // The closing EndOfLine ends a last line that has no newline, so the parser sees every
        // statement terminated before EndOfFile.
        Push(TokenKind::EndOfLine, "");
        Push(TokenKind::EndOfFile, "");
        return std::move(tokens_);
    }

private:
    Position Here() const { return {file_, line_, column_}; }

    // All cursor moves go through here, except the byte order mark skip, which keeps line_ and
    // column_ in step with pos_. Columns count bytes, so a multibyte character spans several
    // columns.
    void Advance() {
        if (text_[pos_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++pos_;
    }

    // Tokens longer than one character are pushed with the position captured before their first
    // byte was consumed.
    void Push(TokenKind kind, std::string text, Position at) {
        Token token;
        token.kind = kind;
        token.position = at;
        token.text = std::move(text);
        tokens_.push_back(std::move(token));
    }
    // Used for one-character tokens pushed before their Advance, so Here() is still their first
    // byte.
    void Push(TokenKind kind, std::string text) { Push(kind, std::move(text), Here()); }

    // Stops on the newline without consuming it, so the caller still sees it as a line end.
    void SkipToLineEnd() {
        while (pos_ < text_.size() && text_[pos_] != '\n') Advance();
    }

    // "_" continues the line when only blanks or a comment follow it.
    bool ContinuesLine() const {
        // A '_' that directly follows a letter, a digit or '_' is not a continuation.
        if (pos_ > 0 && IsNameChar(text_[pos_ - 1])) return false;
        size_t p = pos_ + 1;
        while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t' || text_[p] == '\r')) ++p;
        // Only spaces, tabs and carriage returns may stand between '_' and the line end. An
        // apostrophe comment or the end of the text also counts, but a REM does not.
        return p >= text_.size() || text_[p] == '\n' || text_[p] == '\'';
    }

    // Reads the name, then at most one suffix. A bare REM, compared through Lower, swallows the
    // rest of the line as a comment. "rem$" is an ordinary name, and so is "remark", because the
    // whole word must match.
    void LexName() {
        Position at = Here();
        size_t start = pos_;
        while (pos_ < text_.size() && IsNameChar(text_[pos_])) Advance();
        std::string name = text_.substr(start, pos_ - start);
        // Only one suffix is taken. In "a$$" the second '$' reaches LexOperator and is reported as
        // an unexpected character.
        char suffix = 0;
        if (pos_ < text_.size() && (text_[pos_] == '%' || text_[pos_] == '#' || text_[pos_] == '$')) {
            suffix = text_[pos_];
            Advance();
        }
        if (suffix == 0 && Lower(name) == "rem") {
            SkipToLineEnd();
            return;
        }
        // The token text leaves the suffix out; the suffix is stored in its own field, so "x" and
        // "x$" share text but differ in suffix.
        Push(TokenKind::Name, name, at);
        tokens_.back().suffix = suffix;
    }

    void LexNumber() {
        Position at = Here();
        size_t start = pos_;
        // The token text keeps the "0x" or "0X" prefix as written; only the digits after it are
        // converted.
        if (text_[pos_] == '0' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
            Advance();
            Advance();
            size_t digits = pos_;
            while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) Advance();
            std::string hex = text_.substr(digits, pos_ - digits);
            // A bad hex number is reported but still becomes an Integer token, so parsing carries
            // on.
            if (hex.empty() || hex.size() > 8) {
                diagnostics_.Error(at, hex.empty() ? "a hex number needs digits after 0x"
                                                   : "hex number 0x" + hex + " has more than 8 digits (32 bits)");
            }
            // Hex numbers are 32-bit patterns: 0xFFFFFFFF is -1.
            unsigned long long value = hex.empty() ? 0 : std::strtoull(hex.substr(0, 16).c_str(), nullptr, 16);
            Push(TokenKind::Integer, text_.substr(start, pos_ - start), at);
            // strtoull sees at most 16 hex digits, so the result fits in 64 bits. The two casts
            // keep the low 32 bits and read them as signed, so 0x80000000 becomes -2147483648.
            tokens_.back().integerValue = static_cast<int32_t>(static_cast<uint32_t>(value));
            // Catches letters that are not hex digits glued to the number, as in "0x1G".
            CheckNumberEnd();
            return;
        }
        bool isFloat = false;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) Advance();
        // A '.' makes the number a Float even with no digits after it, so "3." is a Float.
        if (pos_ < text_.size() && text_[pos_] == '.') {
            isFloat = true;
            Advance();
            while (pos_ < text_.size() && IsDigit(text_[pos_])) Advance();
        }
        // The exponent is taken only when a digit follows "e", "e+" or "e-". Otherwise the 'e'
        // stays and CheckNumberEnd reports it. "2e5" is Float 200000, while "2e" is an error.
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            size_t p = pos_ + 1;
            if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
            if (p < text_.size() && IsDigit(text_[p])) {
                isFloat = true;
                while (pos_ < p) Advance();
                while (pos_ < text_.size() && IsDigit(text_[pos_])) Advance();
            }
        }
        // The text is taken before the '#' suffix, so "3#" has the text "3".
        std::string number = text_.substr(start, pos_ - start);
        if (pos_ < text_.size() && text_[pos_] == '#') {
            isFloat = true;  // 3# is a FLOAT literal
            Advance();
        }
        double value = std::strtod(number.c_str(), nullptr);
        // Whole numbers up to 2147483647 are Integers. 2147483648 and larger become Floats even
        // without a '.'. A minus sign is never part of the token, because '-' is lexed as an
        // operator.
        if (!isFloat && value <= 2147483647.0) {
            Push(TokenKind::Integer, number, at);
            tokens_.back().integerValue = std::strtoll(number.c_str(), nullptr, 10);
        } else {
            // A too-large literal such as 1e400 makes strtod return infinity, which is reported.
            // The token is still pushed so that parsing continues.
            if (!std::isfinite(value)) diagnostics_.Error(at, "number " + number + " is too large");
            Push(TokenKind::Float, number, at);
            tokens_.back().floatValue = value;
        }
        CheckNumberEnd();
    }

    // Any letter, digit or '_' right after a number is reported once, and the whole run is
    // skipped. So "12abc" gives one error and no Name token.
    void CheckNumberEnd() {
        if (pos_ < text_.size() && IsNameChar(text_[pos_])) {
            diagnostics_.Error(Here(), std::string("unexpected '") + text_[pos_] + "' after a number");
            while (pos_ < text_.size() && IsNameChar(text_[pos_])) Advance();
        }
    }

    // The bytes between the quotes are kept as they are, except that carriage returns are dropped
    // and a doubled quote stands for one quote. For example, "say ""hi""" gives: say "hi". An
    // unclosed string stops at the line end, is reported, and is still pushed, so the newline
    // still becomes an EndOfLine.
    void LexString() {
        Position at = Here();
        Advance();
        std::string value;
        for (;;) {
            if (pos_ >= text_.size() || text_[pos_] == '\n') {
                diagnostics_.Error(at, "string has no closing quote before the end of the line");
                break;
            }
            char c = text_[pos_];
            if (c == '"') {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    value += '"';
                    Advance();
                    Advance();
                    continue;
                }
                Advance();
                break;
            }
            if (c != '\r') value += c;
            Advance();
        }
        Push(TokenKind::String, value, at);
    }

    // The two-character forms are tried first, so "<=" is one token. "=<" is not a pair and lexes
    // as '=' then '<'.
    void LexOperator() {
        Position at = Here();
        char c = text_[pos_];
        char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : 0;
        if ((c == '<' && (next == '>' || next == '=')) || (c == '>' && next == '=')) {
            Push(TokenKind::Operator, std::string{c, next}, at);
            Advance();
            Advance();
            return;
        }
        // A backslash is integer division. '[' and ']' are indexing, '.' is field access, and ','
        // and ';' are separators.
        static const std::string kSingle = "+-*/\\^=<>()[],.;";
        if (kSingle.find(c) != std::string::npos) {
            Push(TokenKind::Operator, std::string(1, c), at);
            Advance();
            return;
        }
        unsigned char byte = static_cast<unsigned char>(c);
        // A byte outside printable ASCII is shown by its number, for example "byte 200". The
        // single Advance means one stray byte gives one error.
        std::string shown = byte >= 32 && byte < 127 ? std::string(1, c) : "byte " + std::to_string(byte);
        diagnostics_.Error(at, "unexpected character '" + shown + "'");
        Advance();
    }

    const std::string& text_;
    int file_;
    Diagnostics& diagnostics_;
    // pos_ is a byte index into text_. line_ and column_ are 1-based and describe the byte at
    // pos_.
    size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
    std::vector<Token> tokens_;
};

}  // namespace

// Each call builds a fresh Lexer, so no state carries over from one file to another.
std::vector<Token> Tokenize(const SourceSet& sources, int file, Diagnostics& diagnostics) {
    return Lexer(sources, file, diagnostics).Run();
}

}  // namespace qndc
