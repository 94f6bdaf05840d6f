// make_grammar: the editors' grammar of the language, made from the compiler's own word
// lists and its command table (the one scanned from the engine's headers), so the
// colours an editor shows are the names qndc knows.
//
//   make_grammar FOLDER            writes FOLDER/qnd.tmLanguage.json (VS Code and other
//                                  TextMate-grammar editors) and FOLDER/qnd.tmLanguage
//                                  (the same grammar as a property list, for Sublime Text)
//   make_grammar --check FOLDER    fails (exit 1) when either file is out of date
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/checker.h"
#include "compiler/engine_table.h"
#include "compiler/parser.h"

namespace {

// A grammar is nested dictionaries, lists and strings; both file forms write this tree.
struct Node {
    // One struct serves all three kinds. Only the member that matches kind is filled: text for
    // Text, items for List, entries for Dict.
    enum class Kind { Text, List, Dict } kind = Kind::Text;
    std::string text;
    std::vector<Node> items;                              // a list
    // A vector of pairs, rather than a map, keeps keys in the order they were written. That makes
    // both outputs stable enough for --check to compare them byte for byte.
    std::vector<std::pair<std::string, Node>> entries;    // a dictionary, in this order
};

Node Text(const std::string& text) {
    Node node;
    node.text = text;
    return node;
}

Node List(std::vector<Node> items) {
    Node node;
    node.kind = Node::Kind::List;
    node.items = std::move(items);
    return node;
}

Node Dict(std::vector<std::pair<std::string, Node>> entries) {
    Node node;
    node.kind = Node::Kind::Dict;
    node.entries = std::move(entries);
    return node;
}

// A rule that colours whole words of a list (case-insensitive, as the language is).
Node Words(const std::string& scope, const std::vector<std::string>& words, const std::string& suffix = "") {
    // Words are joined with '|' without escaping, inside case-insensitive whole-word guards. A
    // word must not follow a word character or '.', and must not be followed by one or by a
    // suffix. For example, IF and THEN give (?i)(?<![\w.])(IF|THEN)(?![\w$%#]), so "PRINT$" and
    // "obj.IF" stay uncoloured.
    std::string alternatives;
    for (const std::string& word : words) alternatives += (alternatives.empty() ? "" : "|") + word;
    return Dict({{"name", Text(scope)},
                 {"match", Text("(?i)(?<![\\w.])(" + alternatives + ")" + suffix + "(?![\\w$%#])")}});
}

// The input is a std::set, so the output is sorted by the original spelling and has no duplicates.
// leaveOut is checked before upper-casing, so it must hold the same spellings as words.
std::vector<std::string> Upper(const std::set<std::string>& words, const std::set<std::string>& leaveOut = {}) {
    std::vector<std::string> out;
    for (std::string word : words) {
        if (leaveOut.count(word)) continue;
        std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
        out.push_back(word);
    }
    return out;
}

Node Grammar() {
    // The parser's keyword set is split into colour groups. Operator words, TRUE/FALSE,
    // declaration words and REM are taken out, and whatever remains counts as control flow.
    const std::set<std::string>& keywords = qndc::Keywords();
    const std::set<std::string> operators = {"and", "or", "xor", "not", "mod"};
    const std::set<std::string> values = {"true", "false"};
    const std::set<std::string> declarations = {"dim", "redim", "const", "type", "as", "byref", "let", "data",
                                                "read", "restore", "include", "settings", "function"};
    std::set<std::string> control;
    for (const std::string& word : keywords)
        if (!operators.count(word) && !values.count(word) && !declarations.count(word) && word != "rem")
            control.insert(word);
    std::set<std::string> declared;
    // Keeps only the declaration words that Keywords() also holds, so a word listed above but not
    // a keyword would get no colour.
    for (const std::string& word : declarations)
        if (keywords.count(word)) declared.insert(word);

    // STR is written STR$; the others take no suffix.
    std::set<std::string> builtins = qndc::BuiltinNames();
    // erase returns how many entries it removed, so hasStr is true exactly when the builtins
    // included "str".
    bool hasStr = builtins.erase("str") != 0;

    std::set<std::string> commands, constants;
    const qndc::EngineTable& table = qndc::BuiltInEngineTable();
    // A set merges the overloads of one command into a single word, and keeps the list sorted.
    for (const qndc::CommandOverload& c : table.commands) commands.insert(c.name);
    for (const qndc::EngineConstant& c : table.constants) constants.insert(c.name);
    std::vector<std::string> commandList(commands.begin(), commands.end());
    std::vector<std::string> constantList(constants.begin(), constants.end());

    std::vector<Node> builtinRules = {Words("support.function.builtin.qnd", Upper(builtins))};
    // STR gets its own rule, with a required "\$" after the word, because it is written STR$.
    if (hasStr) builtinRules.push_back(Words("support.function.builtin.qnd", {"STR"}, "\\$"));

    // These named rules are referenced by "#name" from the top-level patterns. The order here only
    // fixes where they appear in the output files.
    std::vector<std::pair<std::string, Node>> repository = {
        {"comments",
         Dict({{"patterns",
                List({Dict({{"name", Text("comment.line.apostrophe.qnd")}, {"match", Text("'.*$")}}),
                      Dict({{"name", Text("comment.line.rem.qnd")},
                            {"match", Text("(?i)(?:^|(?<=:))\\s*REM(?![\\w$%#]).*$")}})})}})},
        {"strings",
         Dict({{"name", Text("string.quoted.double.qnd")},
               {"begin", Text("\"")},
               {"end", Text("\"(?!\")|$")},
               {"patterns", List({Dict({{"name", Text("constant.character.escape.qnd")}, {"match", Text("\"\"")}})})}})},
        {"numbers",
         Dict({{"patterns",
                List({Dict({{"name", Text("constant.numeric.hex.qnd")}, {"match", Text("(?i)\\b0x[0-9a-f]+\\b")}}),
                      Dict({{"name", Text("constant.numeric.qnd")},
                            {"match", Text("(?<![\\w$%#])(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?#?")}})})}})},
        {"keywords",
         Dict({{"patterns",
                List({Words("keyword.control.qnd", Upper(control)),
                      Words("storage.type.declaration.qnd", Upper(declared)),
                      Words("keyword.operator.word.qnd", Upper(operators)),
                      Words("constant.language.qnd", Upper(values)),
                      Words("storage.type.qnd", {"INTEGER", "FLOAT", "STRING"})})}})},
        {"builtins", Dict({{"patterns", List(builtinRules)}})},
        {"commands", Words("support.function.engine.qnd", commandList)},
        {"constants", Dict({{"name", Text("support.constant.engine.qnd")},
                            {"match", Text("(?i)(?<![\\w.])(" + [&] {
                                 // Builds the same '|' alternation as Words, from the engine's
                                 // constant names, without upper-casing them.
                                 std::string a;
                                 for (const std::string& c : constantList) a += (a.empty() ? "" : "|") + c;
                                 return a;
                             }() + ")(?![\\w$%#])")}})},
        {"labels", Dict({{"name", Text("entity.name.label.qnd")}, {"match", Text("(?i)^\\s*[a-z]\\w*(?=:\\s*(DATA\\b|$))")}})},
        {"operators", Dict({{"name", Text("keyword.operator.qnd")}, {"match", Text("<>|<=|>=|[-+*/\\\\^=<>]")}})},
    };

    // The order of this list is the order the editor tries the rules at a position. Comments and
    // strings come first, so words inside them are not coloured as keywords.
    std::vector<Node> patterns;
    for (const char* name : {"comments", "strings", "numbers", "labels", "keywords", "builtins", "commands",
                             "constants", "operators"})
        patterns.push_back(Dict({{"include", Text(std::string("#") + name)}}));

    // The "$comment" key appears only in the JSON form. WritePlist skips it, and the plist header
    // carries the same text as an XML comment.
    return Dict({
        {"$comment", Text("Made by make_grammar from qndc's word lists and the engine's commands; "
                          "run make grammar instead of editing it.")},
        {"name", Text("Quendar BASIC")},
        {"scopeName", Text("source.qnd")},
        {"fileTypes", List({Text("qnd")})},
        {"patterns", List(patterns)},
        {"repository", Dict(repository)},
    });
}

// ---- the two forms

std::string JsonString(const std::string& text) {
    // Only '"' and '\' are escaped. Each regex backslash is therefore doubled in the file: the
    // text \b is written as \\b.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Indents two spaces per level, and puts each item or entry on its own line. Closing brackets sit
// one level out. At depth 0 a dictionary key is written as '  "name": ' and the final '}' starts
// at column 0.
void WriteJson(const Node& node, int depth, std::string& out) {
    std::string indent(2 * (depth + 1), ' '), closing(2 * depth, ' ');
    switch (node.kind) {
        case Node::Kind::Text: out += JsonString(node.text); break;
        case Node::Kind::List:
            out += "[";
            for (size_t i = 0; i < node.items.size(); ++i) {
                out += (i ? ",\n" : "\n") + indent;
                WriteJson(node.items[i], depth + 1, out);
            }
            out += "\n" + closing + "]";
            break;
        case Node::Kind::Dict:
            out += "{";
            for (size_t i = 0; i < node.entries.size(); ++i) {
                out += (i ? ",\n" : "\n") + indent + JsonString(node.entries[i].first) + ": ";
                WriteJson(node.entries[i].second, depth + 1, out);
            }
            out += "\n" + closing + "}";
            break;
    }
}

// Only &, < and > are escaped, because quotes need no escaping in element text.
std::string XmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// Indents one tab per level. A dictionary is written as alternating <key> lines and value
// elements, with each value one level deeper than its <dict>.
void WritePlist(const Node& node, int depth, std::string& out) {
    std::string indent(depth, '\t');
    switch (node.kind) {
        case Node::Kind::Text: out += indent + "<string>" + XmlText(node.text) + "</string>\n"; break;
        case Node::Kind::List:
            out += indent + "<array>\n";
            for (const Node& item : node.items) WritePlist(item, depth + 1, out);
            out += indent + "</array>\n";
            break;
        case Node::Kind::Dict:
            out += indent + "<dict>\n";
            for (const auto& [key, value] : node.entries) {
                if (key == "$comment") continue;  // a plist has no comment key; XML has comments
                out += indent + "\t<key>" + XmlText(key) + "</key>\n";
                WritePlist(value, depth + 1, out);
            }
            out += indent + "</dict>\n";
            break;
    }
}

// Reads in binary mode so line endings compare exactly. A file that cannot be opened reads as
// empty text and so counts as out of date.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace

int main(int argc, char** argv) {
    // --check is recognised only as the first of exactly two arguments. Either way, the folder is
    // the last argument.
    bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (!(argc == 2 || check)) {
        std::fprintf(stderr, "usage: make_grammar [--check] FOLDER\n");
        return 2;
    }
    std::string folder = argv[argc - 1];
    Node grammar = Grammar();
    std::string json;
    WriteJson(grammar, 0, json);
    // The JSON writer ends without a newline, so one is added to end the file.
    json += "\n";
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<!-- Made by make_grammar from qndc's word lists and the engine's commands; run make grammar instead of "
        "editing it. -->\n"
        "<plist version=\"1.0\">\n";
    // Depth 0 puts the root <dict> at the left margin, directly inside <plist>.
    WritePlist(grammar, 0, plist);
    plist += "</plist>\n";

    const std::vector<std::pair<std::string, std::string>> files = {{folder + "/qnd.tmLanguage.json", json},
                                                                    {folder + "/qnd.tmLanguage", plist}};
    int status = 0;
    for (const auto& [path, text] : files) {
        // In check mode every stale file is reported before the exit status 1 is returned; nothing
        // is written.
        if (check) {
            if (ReadText(path) != text) {
                std::fprintf(stderr, "make_grammar: %s is out of date with qndc; run make grammar\n", path.c_str());
                status = 1;
            }
            continue;
        }
        // Binary mode writes "\n" unchanged on every platform, matching the binary read that
        // --check compares against.
        std::ofstream out(path, std::ios::binary);
        out << text;
        // A write failure stops at once with status 1, so the second file may be left unwritten.
        if (!out) {
            std::fprintf(stderr, "make_grammar: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return status;
}
