// make_reference: writes the command reference, docs/commands.md, from the comments of
// the public headers; or checks that a written reference is still what the headers say.
//
//   make_reference INCLUDE_DIR OUTPUT          writes OUTPUT
//   make_reference --check INCLUDE_DIR FILE    fails (exit 1) when FILE is out of date
//
// The families are the headers that quendar.h includes, in its order. In a header, the
// comment that opens it describes the family. A comment block right above a declaration
// describes it, and the declarations that follow without a blank line or a comment of
// their own; a comment at the end of the declaration's line describes that one alone,
// and turns the block above it into a heading. Structs, enums, aliases, variables and
// runs of constants are listed as types and values; operators, class members and
// anything in a namespace are not commands and are left out.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    enum Kind { kCommand, kType, kHeading } kind = kCommand;
    std::string name;
    std::vector<std::string> signatures;
    std::string text;
    std::string summary;  // the cheatsheet's line: the first overload's description
};

struct Family {
    std::string header;
    std::string title;
    std::string intro;
    std::vector<Entry> entries;
};

std::string Trim(const std::string& s) {
    size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    size_t end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

std::string CollapseSpaces(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    out = Trim(out);
    // No space inside brackets left by line breaks.
    std::string tidy;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == ' ' && !tidy.empty() && tidy.back() == '(') continue;
        if (out[i] == ' ' && i + 1 < out.size() && out[i + 1] == ')') continue;
        tidy += out[i];
    }
    return tidy;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : " ") + line;
    return out;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The identifier right before the first "(" of a function declaration.
std::string FunctionName(const std::string& statement) {
    size_t paren = statement.find('(');
    size_t end = paren;
    while (end > 0 && statement[end - 1] == ' ') --end;
    size_t begin = end;
    while (begin > 0 && (std::isalnum(static_cast<unsigned char>(statement[begin - 1])) || statement[begin - 1] == '_'))
        --begin;
    return statement.substr(begin, end - begin);
}

// Splits a line into code and the comment at its end (outside string literals).
void SplitComment(const std::string& line, std::string& code, std::string& comment) {
    bool inString = false;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] == '"' && (i == 0 || line[i - 1] != '\\')) inString = !inString;
        if (!inString && line[i] == '/' && line[i + 1] == '/') {
            code = line.substr(0, i);
            comment = Trim(line.substr(i + 2));
            return;
        }
    }
    code = line;
    comment.clear();
}

Family ReadFamily(const std::string& path, const std::string& header) {
    Family family;
    family.header = header;
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    size_t i = 0;
    std::vector<std::string> intro;
    for (; i < lines.size() && StartsWith(Trim(lines[i]), "//"); ++i) intro.push_back(Trim(Trim(lines[i]).substr(2)));
    // The intro's paragraphs are separated by empty comment lines.
    for (const std::string& line : intro) family.intro += line.empty() ? "\n\n" : (family.intro.empty() || family.intro.back() == '\n' ? "" : " ") + line;
    size_t colon = family.intro.find(": "), stop = family.intro.find_first_of(".\n");
    family.title = colon != std::string::npos && colon < 70 ? family.intro.substr(0, colon)
                   : stop != std::string::npos && stop < 60 ? family.intro.substr(0, stop)
                                                            : header;

    std::vector<std::string> block;   // comment lines waiting for a declaration
    std::string groupText;            // the block that also describes the declarations that follow
    size_t groupFirst = 0;            // the first entry that took groupText
    int groupCount = 0;               // how many took it
    bool blockIsHeading = false;
    int depth = 0;
    std::string statement, trailing;
    std::vector<std::string> constants;
    std::string constantsText;

    // A block that more than two declarations share is a heading over them, not their description.
    auto closeGroup = [&]() {
        if (groupCount > 2) {
            for (size_t k = groupFirst; k < family.entries.size(); ++k)
                for (std::string* field : {&family.entries[k].text, &family.entries[k].summary})
                    if (*field == groupText) field->clear();
            family.entries.insert(family.entries.begin() + static_cast<long>(groupFirst), {Entry::kHeading, "", {}, groupText, ""});
        }
        groupText.clear();
        groupCount = 0;
    };
    auto flushConstants = [&]() {
        if (constants.empty()) return;
        Entry entry;
        entry.kind = Entry::kType;
        entry.name = "constants";
        entry.text = constantsText;
        entry.signatures = constants;
        family.entries.push_back(entry);
        constants.clear();
    };

    for (; i < lines.size(); ++i) {
        std::string code, comment;
        SplitComment(lines[i], code, comment);
        std::string trimmed = Trim(code);
        if (depth > 0) {
            for (char c : trimmed) depth += c == '{' ? 1 : (c == '}' ? -1 : 0);
            continue;
        }
        if (trimmed.empty() && statement.empty()) {
            if (!comment.empty()) {
                block.push_back(comment);
                continue;
            }
            // A blank line: a block nothing claimed is a heading of its own.
            closeGroup();
            if (!block.empty()) family.entries.push_back({Entry::kHeading, "", {}, Join(block), ""});
            block.clear();
            blockIsHeading = false;
            flushConstants();
            continue;
        }
        if (StartsWith(trimmed, "#")) continue;
        statement += (statement.empty() ? "" : " ") + trimmed;
        if (!comment.empty()) trailing += (trailing.empty() ? "" : " ") + comment;
        // A statement ends at ";" or at the "{" of a body.
        size_t brace = statement.find('{');
        bool ended = !statement.empty() && statement.back() == ';';
        if (brace != std::string::npos) {
            for (char c : statement.substr(brace)) depth += c == '{' ? 1 : (c == '}' ? -1 : 0);
            ended = true;
        }
        if (!ended) continue;

        std::string head = CollapseSpaces(brace != std::string::npos ? statement.substr(0, brace) : statement);
        if (!head.empty() && head.back() == ';') head.pop_back();
        std::string own = trailing;
        statement.clear();
        trailing.clear();

        if (!block.empty()) {
            closeGroup();
            if (!own.empty()) {
                family.entries.push_back({Entry::kHeading, "", {}, Join(block), ""});
                blockIsHeading = true;
                groupText.clear();
            } else {
                groupText = Join(block);
                groupFirst = family.entries.size();
                blockIsHeading = false;
            }
            block.clear();
        }
        if (!own.empty() && groupCount > 0) closeGroup();  // a comment of its own ends a shared block
        std::string text = !own.empty() ? own : (blockIsHeading ? "" : groupText);

        if (StartsWith(head, "namespace") || head.find("operator") != std::string::npos) continue;
        if (StartsWith(head, "inline constexpr")) {
            std::smatch m;
            if (std::regex_search(head, m, std::regex(R"((\w+) = (.+)$)"))) constants.push_back(m[1].str() + " = " + m[2].str());
            if (constantsText.empty() || constants.size() == 1) constantsText = text;
            continue;
        }
        flushConstants();
        std::smatch m;
        if (std::regex_search(head, m, std::regex(R"(^(?:template <[^>]*> )?(struct|class|enum|using) (\w+))"))) {
            family.entries.push_back({Entry::kType, m[2].str(), {head}, text, ""});
            continue;
        }
        if (StartsWith(head, "extern ")) {
            family.entries.push_back({Entry::kType, FunctionName(head + "("), {head}, text, ""});
            continue;
        }
        if (head.find('(') == std::string::npos) continue;
        std::string name = FunctionName(head);
        // Overloads gather under one entry.
        bool joined = false;
        for (Entry& entry : family.entries) {
            if (entry.kind == Entry::kCommand && entry.name == name) {
                entry.signatures.push_back(head);
                // An overload adds only a comment of its own; a shared block is already there.
                if (!own.empty() && own != entry.text) entry.text += (entry.text.empty() ? "" : "; ") + own;
                if (entry.text.empty()) entry.text = text;
                if (entry.summary.empty()) entry.summary = text;
                joined = true;
            }
        }
        if (!joined) family.entries.push_back({Entry::kCommand, name, {head}, text, text});
        if (!joined && !text.empty() && text == groupText) ++groupCount;
    }
    closeGroup();
    flushConstants();
    return family;
}

// The error numbers a description names ("error 3", "errors 3 and 7", "error 7").
std::string ErrorNumbers(const std::string& text) {
    std::set<int> numbers;
    std::regex pattern(R"(errors? (\d+)(?: (?:and|or) (\d+))?)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        numbers.insert(std::stoi((*it)[1].str()));
        if ((*it)[2].matched) numbers.insert(std::stoi((*it)[2].str()));
    }
    std::string out;
    for (int n : numbers) out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out;
}

std::string FirstSentence(const std::string& text) {
    size_t end = text.find(". ");
    std::string first = end == std::string::npos ? text : text.substr(0, end + 1);
    return first;
}

// The parameter names of a signature: "LoadSprite(fileName, sprite)".
std::string ShortCall(const Entry& entry) {
    const std::string& s = entry.signatures.front();
    size_t open = s.find('(', s.find(entry.name));
    size_t close = s.rfind(')');
    std::string params = s.substr(open + 1, close - open - 1), out;
    std::stringstream in(params);
    for (std::string part; std::getline(in, part, ',');) {
        part = Trim(part);
        size_t eq = part.find('=');
        if (eq != std::string::npos) part = Trim(part.substr(0, eq));
        size_t begin = part.find_last_of(" &*");
        out += (out.empty() ? "" : ", ") + (begin == std::string::npos ? part : part.substr(begin + 1));
    }
    return entry.name + "(" + out + ")";
}

std::string Anchor(const std::string& header) {
    std::string out = header.substr(0, header.find('.'));
    for (char& c : out)
        if (c == '_') c = '-';
    return out;
}

std::string Render(const std::vector<Family>& families) {
    std::ostringstream out;
    out << "# Command reference\n\n"
           "Every public command of the engine, by family. Written by `tools/make_reference` from the\n"
           "comments of `include/quendar/*.h` (`make reference` writes it again; `make test` fails when\n"
           "it is out of date). A program includes only `quendar.h`, which includes every family.\n"
           "Colours are red + green * 256 + blue * 65536; angles are degrees.\n\n"
           "## Cheatsheet\n";
    for (const Family& family : families) {
        out << "\n**" << family.title << "** ([" << family.header << "](#" << Anchor(family.header) << "))\n\n";
        for (const Entry& entry : family.entries) {
            if (entry.kind != Entry::kCommand) continue;
            out << "- `" << ShortCall(entry) << "`" << (entry.summary.empty() ? "" : " " + FirstSentence(entry.summary)) << "\n";
        }
    }
    out << "\n## Families\n";
    for (const Family& family : families) {
        out << "\n### " << Anchor(family.header) << "\n\n`#include \"quendar/" << family.header << "\"`: " << family.intro << "\n";
        std::string familyErrors = ErrorNumbers(family.intro);
        if (!familyErrors.empty()) out << "\n*Error numbers of the family's rules above: " << familyErrors << ".*\n";
        bool listing = false;
        for (const Entry& entry : family.entries) {
            if (entry.kind == Entry::kHeading) {
                out << "\n*" << entry.text << "*\n";
                listing = false;
                continue;
            }
            if (!listing) out << "\n";
            listing = true;
            out << "- **" << (entry.kind == Entry::kType && entry.name == "constants" ? "constants" : entry.name) << "**";
            if (entry.kind == Entry::kType && entry.name == "constants") {
                out << (entry.text.empty() ? "" : ": " + entry.text) << "\n  ";
                for (size_t k = 0; k < entry.signatures.size(); ++k) out << (k ? ", " : "") << "`" << entry.signatures[k] << "`";
                out << "\n";
                continue;
            }
            // Two spaces before a line end keep the lines of an entry apart.
            for (const std::string& signature : entry.signatures) out << "  \n  `" << signature << "`";
            if (!entry.text.empty()) out << "  \n  " << entry.text;
            std::string errors = ErrorNumbers(entry.text);
            if (!errors.empty()) out << " *Error numbers: " << errors << ".*";
            out << "\n";
        }
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (argc != 3 && !check) {
        std::fprintf(stderr, "usage: make_reference INCLUDE_DIR OUTPUT\n       make_reference --check INCLUDE_DIR FILE\n");
        return 2;
    }
    std::string includeDir = argv[check ? 2 : 1], output = argv[check ? 3 : 2];
    std::ifstream umbrella(includeDir + "/quendar.h");
    if (!umbrella) {
        std::fprintf(stderr, "make_reference: no %s/quendar.h\n", includeDir.c_str());
        return 1;
    }
    std::vector<Family> families;
    std::regex include(R"re(#include "quendar/([\w.]+)")re");
    for (std::string line; std::getline(umbrella, line);) {
        std::smatch m;
        if (std::regex_search(line, m, include)) families.push_back(ReadFamily(includeDir + "/quendar/" + m[1].str(), m[1].str()));
    }
    std::string text = Render(families);
    if (check) {
        std::ifstream written(output, std::ios::binary);
        std::string current((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        if (current != text) {
            std::fprintf(stderr, "make_reference: %s is out of date with the headers; run make reference\n", output.c_str());
            return 1;
        }
        return 0;
    }
    std::ofstream out(output, std::ios::binary);
    out << text;
    return out ? 0 : 1;
}
