// Reads the engine's public headers as declarations: free functions (with default
// arguments, references as output parameters, RtString, RtArray and number types,
// templates over the array element), enumerations and constexpr constants. Classes,
// structs, namespaces and operators are skipped: they are the engine's machinery, not
// commands.
#include <cctype>
#include <map>
#include <set>

#include "compiler/engine_table.h"

namespace qndc {

namespace {

struct CppToken {
    std::string text;
    int line = 0;
};

// "#define NAME 42": a named number; include guards and macros with parameters are not.
void ScanDefine(const std::string& line, std::vector<std::pair<std::string, bool>>& defines) {
    // Starts at 1 to step over the '#', and the blanks that follow allow spaced directives such as
    // "#  define NAME 42".
    size_t i = 1;
    auto blanks = [&] { while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i; };
    blanks();
    if (line.compare(i, 6, "define") != 0) return;
    i += 6;
    blanks();
    size_t start = i;
    while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) ++i;
    std::string name = line.substr(start, i - start);
    // A '(' directly after the name marks a macro with parameters. "#define F (x)" has a blank
    // before the '(', so it goes on to the value test instead.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) || (i < line.size() && line[i] == '(')) return;
    // Include guards are recognised only by name: anything ending in "_H" or "_H_", such as
    // ENGINE_H, is dropped whatever its value.
    if (name.size() > 2 && (name.substr(name.size() - 2) == "_H" || name.substr(name.size() - 3) == "_H_")) return;
    blanks();
    std::string value = line.substr(i);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    // One pair of outer parentheses and one leading minus are removed only for the test below. For
    // example, "(-5)" becomes "5". Only the name and the float flag are stored, never the value.
    if (value.size() > 1 && value[0] == '(' && value.back() == ')') value = value.substr(1, value.size() - 2);
    if (!value.empty() && value[0] == '-') value = value.substr(1);
    // The value must begin with a digit and hold only letters, digits and dots, so "0x10", "100u"
    // and "1.5f" pass, while "1 << 4" fails on its blanks. The float flag depends only on a dot
    // being present.
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) return;
    bool isFloat = false;
    for (char c : value) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') return;
        if (c == '.') isFloat = true;
    }
    defines.push_back({name, isFloat});
}

// Comments and preprocessor lines removed; identifiers, numbers, strings and punctuation.
std::vector<CppToken> TokenizeCpp(const std::string& text, std::vector<std::pair<std::string, bool>>& defines) {
    std::vector<CppToken> tokens;
    int line = 1;
    size_t i = 0, n = text.size();
    bool lineStart = true;
    while (i < n) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            // A preprocessor line, with its continuations.
            size_t end = text.find('\n', i);
            // The directive is handed to ScanDefine before it is skipped. ScanDefine sees only the
            // first physical line, not any backslash continuations.
            ScanDefine(text.substr(i, end == std::string::npos ? std::string::npos : end - i), defines);
            while (i < n && text[i] != '\n') {
                // Each backslash-newline continuation still counts a line, so later tokens keep
                // their true line numbers.
                if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\n') {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            i += 2;
            // An unterminated block comment runs to the end of the text; i_ then passes n and the
            // outer loop stops.
            while (i + 1 < n && !(text[i] == '*' && text[i + 1] == '/')) {
                if (text[i] == '\n') ++line;
                ++i;
            }
            i += 2;
            continue;
        }
        CppToken token;
        token.line = line;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = i;
            while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
            token.text = text.substr(start, i - start);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = i;
            // Numbers swallow letters, dots and digit separators, so "0x1F", "1.5f" and "1'000"
            // each become one token.
            while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '.' || text[i] == '\''))
                ++i;
            token.text = text.substr(start, i - start);
        } else if (c == '"' || c == '\'') {
            size_t start = i++;
            while (i < n && text[i] != c) {
                if (text[i] == '\\') ++i;
                ++i;
            }
            ++i;
            token.text = text.substr(start, i - start);
        } else if (c == ':' && i + 1 < n && text[i + 1] == ':') {
            token.text = "::";
            i += 2;
        } else if ((c == '&' && i + 1 < n && text[i + 1] == '&') || (c == '[' && i + 1 < n && text[i + 1] == '[') ||
                   (c == ']' && i + 1 < n && text[i + 1] == ']')) {
            token.text = std::string(2, c);
            i += 2;
        } else {
            token.text = std::string(1, c);
            ++i;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Only the first character is tested, so keywords such as "const" and "void" count as identifiers
// too.
bool IsIdentifier(const std::string& t) {
    return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_');
}

// Walks the tokens of one header with the cursor i_. It appends to the shared table: constants,
// commands, unsupported declarations, and names reached another way.
class HeaderScanner {
public:
    HeaderScanner(const std::string& text, const std::string& header, EngineTable& table)
        : header_(header), table_(table) {
        // Defines collected while tokenising go into the table before any enum or constexpr
        // constant of the same header.
        std::vector<std::pair<std::string, bool>> defines;
        tokens_ = TokenizeCpp(text, defines);
        for (const auto& [name, isFloat] : defines) table_.constants.push_back({name, isFloat, header_});
        for (const auto& [name, reason] : ReachedOtherwise()) reached_[name] = reason;
    }

    // Each ScanTopLevel call moves i_ forward by at least one token, so this loop always ends.
    void Run() {
        while (i_ < tokens_.size()) ScanTopLevel();
    }

private:
    // Past the end this gives an empty string, so lookahead such as At(i_ + 1) needs no bounds
    // check.
    const std::string& At(size_t k) const {
        static const std::string empty;
        return k < tokens_.size() ? tokens_[k].text : empty;
    }

    // Skips a balanced group starting at an opening bracket; i_ ends behind its closer.
    void SkipBalanced() {
        // All bracket kinds share one depth counter without being matched against each other. If
        // the group never closes, i_ stops at the end of the tokens.
        int depth = 0;
        for (; i_ < tokens_.size(); ++i_) {
            const std::string& t = tokens_[i_].text;
            if (t == "{" || t == "(" || t == "[" || t == "[[") ++depth;
            if (t == "}" || t == ")" || t == "]" || t == "]]") {
                if (--depth == 0) {
                    ++i_;
                    return;
                }
            }
        }
    }

    // Braces and parentheses are skipped whole, so a ';' inside a class body or an initializer
    // does not end the skip. For example, "struct S { int a; };" is passed over entirely, ending
    // behind the last ';'.
    void SkipToSemicolon() {
        while (i_ < tokens_.size() && At(i_) != ";") {
            if (At(i_) == "{" || At(i_) == "(") SkipBalanced();
            else ++i_;
        }
        ++i_;
    }

    void ScanTopLevel() {
        const std::string& t = At(i_);
        if (t == ";" || t == "}") {
            ++i_;
            return;
        }
        if (t == "namespace") {
            // Namespaces hold the engine's details, never commands.
            while (i_ < tokens_.size() && At(i_) != "{" && At(i_) != ";") ++i_;
            if (At(i_) == "{") SkipBalanced();
            else ++i_;
            return;
        }
        if (t == "class" || t == "struct" || t == "union") {
            SkipToSemicolon();
            return;
        }
        if (t == "enum") {
            ScanEnum();
            return;
        }
        if (t == "using" || t == "typedef" || t == "static_assert" || t == "friend" || t == "extern") {
            // Only the opener of extern "C" { is consumed. The declarations inside are scanned as
            // top level, and the matching '}' is later eaten by the ';'/'}' branch.
            if (t == "extern" && At(i_ + 1).size() > 0 && At(i_ + 1)[0] == '"') {  // extern "C" {
                i_ += 2;
                if (At(i_) == "{") ++i_;
                return;
            }
            SkipToSemicolon();
            return;
        }
        if (t == "template") {
            ++i_;
            std::set<std::string> parameters;
            if (At(i_) == "<") {
                // Names after class or typename inside the angle brackets are collected. For
                // example, "template <typename T>" gives {T}, which lets ParameterOf accept
                // RtArray<T>&.
                int depth = 0;
                for (; i_ < tokens_.size(); ++i_) {
                    if (At(i_) == "<") ++depth;
                    else if (At(i_) == ">" && --depth == 0) {
                        ++i_;
                        break;
                    } else if ((At(i_) == "class" || At(i_) == "typename") && IsIdentifier(At(i_ + 1)))
                        parameters.insert(At(i_ + 1));
                }
            }
            // Class templates are skipped like plain classes.
            if (At(i_) == "class" || At(i_) == "struct") {
                SkipToSemicolon();
                return;
            }
            ScanDeclaration(parameters);
            return;
        }
        ScanDeclaration({});
    }

    void ScanEnum() {
        ++i_;
        bool scoped = false;
        if (At(i_) == "class" || At(i_) == "struct") {
            scoped = true;
            ++i_;
        }
        while (i_ < tokens_.size() && At(i_) != "{" && At(i_) != ";") ++i_;
        // A forward declaration such as "enum E : int;" has no body; i_ steps past its ';'.
        if (At(i_) != "{") {
            ++i_;
            return;
        }
        ++i_;
        // An enumerator is the first identifier after '{' or after a top-level comma. Initializer
        // tokens like "= 1 << 2" pass while expectName is false, and parentheses or braces inside
        // them raise the depth.
        bool expectName = true;
        int depth = 0;
        for (; i_ < tokens_.size(); ++i_) {
            const std::string& t = At(i_);
            if (t == "(" || t == "{") ++depth;
            if (t == ")") --depth;
            if (t == "}") {
                if (depth == 0) break;
                --depth;
            }
            if (depth > 0) continue;
            if (t == ",") {
                expectName = true;
                continue;
            }
            if (expectName && IsIdentifier(t)) {
                // Scoped enumerators need their enum's name in C++; the language has no
                // qualified names, so only plain enumerations give constants.
                if (!scoped) table_.constants.push_back({t, false, header_});
                expectName = false;
            }
        }
        // The loop stops on the closing '}'. This skip then consumes it together with the ';' that
        // follows.
        SkipToSemicolon();
    }

    // A function declaration or definition, or a constant; anything else is skipped.
    void ScanDeclaration(const std::set<std::string>& templateParameters) {
        // Finds the first ';' or '{' outside parentheses. The first top-level '(' before it
        // decides whether this is read as a function.
        size_t start = i_;
        size_t open = std::string::npos;
        size_t end = i_;
        int depth = 0;
        for (; end < tokens_.size(); ++end) {
            const std::string& t = At(end);
            if (depth == 0 && (t == ";" || t == "{")) break;
            if (t == "(") {
                if (depth == 0 && open == std::string::npos) open = end;
                ++depth;
            }
            if (t == ")") --depth;
        }
        bool hasBody = At(end) == "{";
        // The cursor moves past the whole declaration or body before it is classified, so whatever
        // ScanConstant or ScanFunction decide, scanning resumes at the next declaration.
        i_ = end;
        if (hasBody) SkipBalanced();
        else ++i_;
        if (open == std::string::npos) {
            ScanConstant(start, end);
            return;
        }
        ScanFunction(start, open, end, templateParameters);
    }

    // A constant needs const or constexpr, one of the listed number types, no pointer or
    // reference, and an identifier right before '='. For example, "constexpr double kPi = 3.14;"
    // gives float constant kPi.
    void ScanConstant(size_t start, size_t end) {
        bool isConstexpr = false, isFloat = false, isNumber = false;
        std::string name;
        for (size_t k = start; k < end; ++k) {
            const std::string& t = At(k);
            if (t == "constexpr" || t == "const") isConstexpr = true;
            if (t == "*" || t == "&") return;
            if (t == "double" || t == "float") isFloat = isNumber = true;
            if (t == "int" || t == "int32_t" || t == "uint32_t" || t == "int16_t" || t == "uint8_t") isNumber = true;
            if (t == "=" || t == "{") {
                if (k > start && IsIdentifier(At(k - 1))) name = At(k - 1);
                break;
            }
        }
        if (isConstexpr && isNumber && !name.empty()) table_.constants.push_back({name, isFloat, header_});
    }

    void ScanFunction(size_t start, size_t open, size_t end, const std::set<std::string>& templateParameters) {
        // The words before the parenthesis: attributes, specifiers, the result type, the name.
        std::vector<std::string> head;
        for (size_t k = start; k < open; ++k) {
            const std::string& t = At(k);
            // Attributes such as [[nodiscard]] are dropped up to their closing "]]".
            if (t == "[[") {
                while (k < open && At(k) != "]]") ++k;
                continue;
            }
            if (t == "static" || t == "inline" || t == "extern" || t == "constexpr" || t == "noexcept") continue;
            head.push_back(t);
        }
        // At least a result type and a name are needed; a single word before '(' is not taken as a
        // command.
        if (head.size() < 2) return;
        std::string name = head.back();
        head.pop_back();
        // Qualified names such as "RtString::Size" are skipped, since the word before the name is
        // "::".
        if (!IsIdentifier(name) || name == "operator" || head.back() == "operator" || head.back() == "::") return;
        for (const std::string& t : head)
            if (t == "operator") return;  // operators: the language's own expressions reach them
        int line = tokens_[open].line;
        // Names on the ReachedOtherwise list are recorded with their reason and never become
        // commands, whatever their types.
        if (reached_.count(name)) {
            table_.reachedOtherwise.push_back({name, header_, line, reached_[name]});
            return;
        }
        CommandOverload command;
        command.name = name;
        command.header = header_;
        command.line = line;
        std::string reason;
        // The result type is every word left in head, joined. For example, {"int32_t"} gives
        // Integer, while "const RtString" fails and marks the command unsupported.
        if (!ResultOf(Join(head, start, open), command.result)) reason = "result type " + Join(head, start, open);
        // The parameters between the parentheses, split at commas outside brackets.
        size_t close = open;
        {
            // The matching ')' is found by depth, so parentheses inside default arguments do not
            // end the list early.
            int depth = 0;
            for (size_t k = open; k < end; ++k) {
                if (At(k) == "(") ++depth;
                if (At(k) == ")" && --depth == 0) {
                    close = k;
                    break;
                }
            }
        }
        // The parameters are split at commas outside angle brackets and parentheses. For example,
        // "RtArray<int32_t>& a, int32_t n = 0" gives two groups.
        std::vector<std::vector<std::string>> parameters(1);
        int angle = 0, paren = 0;
        for (size_t k = open + 1; k < close; ++k) {
            const std::string& t = At(k);
            if (t == "<") ++angle;
            if (t == ">") --angle;
            if (t == "(") ++paren;
            if (t == ")") --paren;
            if (t == "," && angle == 0 && paren == 0) {
                parameters.emplace_back();
                continue;
            }
            parameters.back().push_back(t);
        }
        // "()" and "(void)" both mean no parameters.
        if (parameters.size() == 1 && (parameters[0].empty() || (parameters[0].size() == 1 && parameters[0][0] == "void")))
            parameters.clear();
        for (const auto& words : parameters) {
            CommandParameter parameter;
            std::vector<std::string> type;
            for (size_t k = 0; k < words.size(); ++k) {
                // The words after '=' are dropped; only the fact that a default exists is kept,
                // not its value.
                if (words[k] == "=") {
                    parameter.hasDefault = true;
                    break;
                }
                type.push_back(words[k]);
            }
            // The last word is the parameter's name when another word comes before it.
            if (type.size() >= 2 && IsIdentifier(type.back()) && type.back() != "const") {
                parameter.name = type.back();
                type.pop_back();
            }
            std::string joined;
            // The words are joined without blanks into keys like "constRtString&" or "int32_t&",
            // the spellings ParameterOf compares against.
            for (const std::string& t : type) joined += t;
            // The first failing type wins, and a result-type reason comes before any parameter
            // reason. The remaining parameters are still parsed, but the whole overload is then
            // discarded.
            if (!ParameterOf(joined, templateParameters, parameter) && reason.empty())
                reason = "parameter type " + JoinWords(type);
            command.parameters.push_back(std::move(parameter));
        }
        if (!reason.empty()) {
            table_.unsupported.push_back({name, header_, line, reason});
            return;
        }
        table_.commands.push_back(std::move(command));
    }

    // The two index arguments are ignored; only the words are joined.
    std::string Join(const std::vector<std::string>& words, size_t, size_t) const { return JoinWords(words); }
    static std::string JoinWords(const std::vector<std::string>& words) {
        std::string out;
        for (const std::string& w : words) {
            // A blank goes only between two identifier-like words. For example, "const RtString &"
            // reads "const RtString&", while "unsigned int" keeps its blank.
            if (!out.empty() && IsIdentifier(w) && IsIdentifier(std::string(1, out.back()))) out += ' ';
            out += w;
        }
        return out;
    }

    static bool ResultOf(const std::string& type, ResultKind& result) {
        std::string t;
        for (char c : type)
            if (c != ' ') t += c;
        if (t == "void") result = ResultKind::Void;
        else if (t == "int32_t" || t == "int" || t == "uint32_t") result = ResultKind::Integer;
        else if (t == "double" || t == "float") result = ResultKind::Float;
        else if (t == "RtString") result = ResultKind::String;
        else if (t == "bool") result = ResultKind::Bool;
        else return false;
        return true;
    }

    static bool ParameterOf(const std::string& t, const std::set<std::string>& templateParameters,
                            CommandParameter& p) {
        if (t == "int32_t" || t == "int" || t == "uint32_t" || t == "constint32_t") p.kind = ParamKind::Integer;
        else if (t == "double" || t == "float" || t == "constdouble") p.kind = ParamKind::Float;
        else if (t == "bool") p.kind = ParamKind::Bool;
        else if (t == "constRtString&" || t == "RtString" || t == "RtStringconst&") p.kind = ParamKind::String;
        else if (t == "constchar*" || t == "charconst*") p.kind = ParamKind::CString;
        else if (t == "RtString&") p.kind = ParamKind::StringRef;
        else if (t == "int32_t&" || t == "int&") p.kind = ParamKind::IntegerRef;
        else if (t == "double&") p.kind = ParamKind::FloatRef;
        else {
            std::string a = t;
            // A leading const is removed, then the text must read "RtArray<" + element + ">&". For
            // example, "constRtArray<double>&" gives element "double"; an array passed by value is
            // rejected.
            if (a.rfind("const", 0) == 0) a = a.substr(5);
            if (a.rfind("RtArray<", 0) != 0 || a.size() < 10 || a.substr(a.size() - 2) != ">&") return false;
            std::string element = a.substr(8, a.size() - 10);
            if (element == "int32_t" || element == "double" || element == "RtString") p.element = element;
            else if (templateParameters.count(element)) p.element = "";
            else return false;
            p.kind = ParamKind::Array;
        }
        return true;
    }

    // The tokens of the whole header, with i_ as the only cursor into them.
    std::vector<CppToken> tokens_;
    size_t i_ = 0;
    std::string header_;
    // The table is borrowed and must outlive the scanner; many scanners may fill the same table.
    EngineTable& table_;
    // Copied from ReachedOtherwise, mapping each name to the reason it is not a command.
    std::map<std::string, std::string> reached_;
};

}  // namespace

const std::vector<std::pair<std::string, std::string>>& ReachedOtherwise() {
    // The list is built once, on the first call, and its order is kept.
    static const std::vector<std::pair<std::string, std::string>> list = {
        {"ProjectSettings", "made by the compiler from the SETTINGS block"},
        {"GameMain", "made by the compiler from the top-level statements"},
        {"SetFunctionTable", "made by the compiler from the program's functions"},
        {"SetSourceFiles", "made by the compiler from the program's source files"},
        {"RestoreData", "the RESTORE statement"},
        {"ReadData", "the READ statement"},
        {"FindFunction", "answers a machine address, which the language has no type for; CallByName calls by name"},
        {"Declare", "answers a machine address, which the language has no type for"},
        {"HexText", "reads raw memory, which the language has no type for"},
    };
    return list;
}

void ScanHeader(const std::string& text, const std::string& headerName, EngineTable& table) {
    // A temporary scanner is made per header, so the token state is fresh while results accumulate
    // in table.
    HeaderScanner(text, headerName, table).Run();
}

const EngineTable& BuiltInEngineTable() {
    // The table is built once, on the first call, from every embedded header in EmbeddedHeaders'
    // order. As a function-local static it lasts until the program ends, and C++11 makes its
    // initialization run once even across threads.
    static const EngineTable table = [] {
        EngineTable t;
        for (const auto& [name, text] : EmbeddedHeaders()) ScanHeader(text, name, t);
        return t;
    }();
    return table;
}

}  // namespace qndc
