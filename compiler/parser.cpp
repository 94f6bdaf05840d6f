/*
 * Builds the Program tree from one file's tokens by recursive descent. ParseTopLevel loops over
 * ParseBlock, which reads statements into a Block until it meets a block-closing word and returns
 * it without consuming it; the construct that owns the block decides what the word means. The
 * open_ stack holds the closing words each block being read is waiting for, so a closer meant for
 * an outer block ends the inner ones instead of being reported. Errors throw ParseError, which
 * statement-level code catches before skipping the rest of the line. INCLUDE parses the named file
 * with a nested Parser that shares the same Program and diagnostics.
 */
#include "compiler/parser.h"

#include <algorithm>
#include <set>

#include "compiler/lexer.h"

namespace qndc {

namespace {

// Stored in lowercase, so lookups must lower the name first. An unsuffixed keyword cannot be a
// name, while a suffixed one such as "if$" is an ordinary name.
const std::set<std::string> kKeywords = {
    "and", "as", "byref", "case", "const", "continue", "data", "dim", "do", "else", "elseif", "end",
    "endif", "exit", "false", "for", "function", "if", "include", "is", "let", "loop", "mod", "next",
    "not", "on", "or", "quit", "read", "redim", "rem", "restore", "return", "select", "settings",
    "step", "then", "to", "true", "type", "until", "wend", "while", "xor"};

// What each block-closing word closes, for "X without Y" messages.
std::string Opener(const std::string& key) {
    // Keys come from TerminatorHere, so two-word closers arrive as "end if" and so on. "eof" and
    // the top-level words map to "", but they are always in the bottom set of open_, so they never
    // reach the "without" message.
    if (key == "next") return "FOR";
    if (key == "wend") return "WHILE";
    if (key == "loop") return "DO";
    if (key == "else" || key == "elseif" || key == "end if") return "IF";
    if (key == "case" || key == "end select") return "SELECT CASE";
    if (key == "end function") return "FUNCTION";
    if (key == "end type") return "TYPE";
    if (key == "end settings") return "SETTINGS";
    return "";
}

// Spells keys in messages as they are written in the language: "end select" becomes "END SELECT".
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class Parser {
public:
    // The whole file is tokenized up front. depth_ is how many INCLUDEs deep this file sits, with
    // 0 for the main file.
    Parser(SourceSet& sources, int file, Diagnostics& diagnostics, Program& program, const IncludeLoader& loader,
           int depth)
        : sources_(sources), file_(file), diagnostics_(diagnostics), program_(program), loader_(loader),
          depth_(depth) {
        tokens_ = Tokenize(sources, file, diagnostics);
    }

    void ParseTopLevel() {
        // This bottom set stays on open_ for the whole file, so an unclosed block inside ends when
        // the next FUNCTION, TYPE, SETTINGS or INCLUDE comes, or at the end of the file.
        open_.push_back({"eof", "function", "type", "settings", "include"});
        for (;;) {
            // Main-program statements from every stretch between top-level constructs go into one
            // program_.main block, in source order. Each Parse* call below consumes its own
            // keyword before the loop resumes.
            std::string key = ParseBlock(program_.main, {"eof", "function", "type", "settings", "include"}, true);
            if (key == "eof" || diagnostics_.TooMany()) break;
            if (key == "function") ParseFunction();
            else if (key == "type") ParseType();
            else if (key == "settings") ParseSettings();
            else if (key == "include") ParseInclude();
        }
        open_.pop_back();
    }

private:
    // ---- tokens

    const Token& Peek(size_t ahead = 0) const {
        // Lookahead past the end is clamped to the last token. The lexer always makes that an
        // EndOfFile, so reads never go out of range.
        size_t i = std::min(index_ + ahead, tokens_.size() - 1);
        return tokens_[i];
    }
    // Never moves past the last token, so loops that call Next at the end keep getting EndOfFile
    // and stop. The returned reference stays valid because tokens_ is not changed after
    // construction.
    const Token& Next() {
        const Token& token = tokens_[index_];
        if (index_ + 1 < tokens_.size()) ++index_;
        return token;
    }
    // A suffixed name never matches a word, so "else$" is a name and not ELSE.
    bool IsWord(const Token& token, const char* word) const {
        return token.kind == TokenKind::Name && token.suffix == 0 && Lower(token.text) == word;
    }
    bool PeekWord(const char* word, size_t ahead = 0) const { return IsWord(Peek(ahead), word); }
    bool PeekOp(const char* op, size_t ahead = 0) const {
        return Peek(ahead).kind == TokenKind::Operator && Peek(ahead).text == op;
    }
    bool AcceptWord(const char* word) {
        if (!PeekWord(word)) return false;
        Next();
        return true;
    }
    bool AcceptOp(const char* op) {
        if (!PeekOp(op)) return false;
        Next();
        return true;
    }
    // Inside a one-line IF, ELSE also ends a statement. So "IF c THEN x = 1 ELSE x = 2" stops the
    // first assignment at ELSE.
    bool AtStatementEnd() const {
        TokenKind k = Peek().kind;
        return k == TokenKind::EndOfLine || k == TokenKind::Colon || k == TokenKind::EndOfFile ||
               (inSingleLineIf_ && PeekWord("else"));
    }

    static std::string Describe(const Token& token) {
        switch (token.kind) {
            case TokenKind::Name: return "'" + token.text + (token.suffix ? std::string(1, token.suffix) : "") + "'";
            case TokenKind::Integer:
            case TokenKind::Float: return "number " + token.text;
            case TokenKind::String: return "a string";
            case TokenKind::Operator: return "'" + token.text + "'";
            case TokenKind::Colon: return "':'";
            case TokenKind::EndOfLine: return "the end of the line";
            case TokenKind::EndOfFile: return "the end of the file";
        }
        return "?";
    }

    // Reports "expected X" at the current token; the statement is abandoned.
    struct ParseError {};
    // Reports at the current token and throws. The nearest catch, at statement, CASE, header or
    // field level, then skips the rest of the line.
    [[noreturn]] void Expected(const std::string& what) {
        diagnostics_.Error(Peek().position, "expected " + what + ", found " + Describe(Peek()));
        throw ParseError{};
    }
    void ExpectWord(const char* word) {
        if (!AcceptWord(word)) Expected(Upper(word));
    }
    void ExpectOp(const char* op) {
        if (!AcceptOp(op)) Expected(std::string("'") + op + "'");
    }
    std::string ExpectName(const char* what) {
        if (Peek().kind != TokenKind::Name) Expected(what);
        // Keywords are rejected as names only without a suffix, so "DIM next AS INTEGER" fails and
        // "DIM next$" is accepted.
        if (IsKeyword(Lower(Peek().text)) && Peek().suffix == 0) {
            diagnostics_.Error(Peek().position, "'" + Peek().text + "' is a keyword and cannot be a name");
            throw ParseError{};
        }
        return Next().text;
    }
    // Stops at the EndOfLine without consuming it. Colons are passed over, so every remaining
    // statement on the line is dropped as well.
    void SkipLine() {
        while (Peek().kind != TokenKind::EndOfLine && Peek().kind != TokenKind::EndOfFile) Next();
    }
    void ExpectStatementEnd() {
        if (!AtStatementEnd()) Expected("the end of the statement");
    }

    // ---- blocks

    // The block-closing word that starts at the current token, or "".
    std::string TerminatorHere() const {
        const Token& t = Peek();
        // The end of the file counts as a closer, so every block loop ends there even when its END
        // is missing.
        if (t.kind == TokenKind::EndOfFile) return "eof";
        if (t.kind != TokenKind::Name || t.suffix != 0) return "";
        std::string word = Lower(t.text);
        if (word == "next" || word == "wend" || word == "loop" || word == "else" || word == "elseif" ||
            word == "case")
            return word;
        // ENDIF is normalised to "end if", so both spellings share one key. ParseIf then consumes
        // one or two tokens depending on the spelling.
        if (word == "endif") return "end if";
        // The top-level words act as closers too, so a FUNCTION met inside an unclosed block ends
        // that block.
        if (word == "function" || word == "type" || word == "settings" || word == "include") return word;
        // END is a closer only before one of these words. A bare END, or END before anything else,
        // is left to ParseStatement as the END statement.
        if (word == "end" && Peek(1).kind == TokenKind::Name) {
            std::string what = Lower(Peek(1).text);
            if (what == "if" || what == "function" || what == "select" || what == "type" || what == "settings")
                return "end " + what;
        }
        return "";
    }

    bool SomeoneExpects(const std::string& key) const {
        for (const auto& set : open_)
            if (set.count(key)) return true;
        return false;
    }

    // Parses statements into block until one of the closing words (returned, not
    // consumed). A closing word that no open construct waits for is reported and skipped.
    std::string ParseBlock(Block& block, std::set<std::string> closers, bool topLevel = false) {
        // Counts open blocks on the open_ stack, so nesting is limited as well as expressions, and
        // deep input gives an error instead of deep recursion.
        if (!topLevel && open_.size() > 100) {
            diagnostics_.Error(Peek().position, "blocks nest more than 100 deep");
            throw ParseError{};
        }
        if (!topLevel) open_.push_back(closers);
        std::string result;
        for (;;) {
            if (diagnostics_.TooMany()) {
                result = "eof";
                break;
            }
            while (Peek().kind == TokenKind::EndOfLine || Peek().kind == TokenKind::Colon) Next();
            std::string key = TerminatorHere();
            if (!key.empty()) {
                // A closer wanted by this block or by any block around it ends this block
                // unconsumed. Example: a FOR body holding a block IF with no END IF ends at NEXT.
                // ParseIf reports "IF has no END IF", and the FOR then takes the NEXT.
                if (closers.count(key) || SomeoneExpects(key)) {
                    result = key;
                    break;
                }
                // No open construct wants this closer, so it is reported and its line skipped. A
                // stray WEND gives "WEND without WHILE".
                diagnostics_.Error(Peek().position, Upper(key) + " without " + Opener(key));
                SkipLine();
                continue;
            }
            ParseStatementInto(block, topLevel);
        }
        if (!topLevel) open_.pop_back();
        return result;
    }

    void ParseStatementInto(Block& block, bool topLevel) {
        try {
            // A DATA label: "name:" before DATA or at the end of a line.
            expressionDepth_ = 0;
            // Both limits count per statement and are reset here before each one.
            operatorsInStatement_ = 0;
            // "name:" is a label only when DATA follows, either on this line or on the next line
            // that has tokens. An unsuffixed keyword is never a label.
            if (Peek().kind == TokenKind::Name && Peek(1).kind == TokenKind::Colon && LabelFollows() &&
                !IsKeyword(Lower(Peek().text))) {
                const Token& label = Next();
                Next();
                // Labels are compared case-insensitively. A duplicate is reported against the
                // earlier one but still recorded.
                for (const DataLabel& other : program_.labels) {
                    if (Lower(other.name) == Lower(label.text)) {
                        diagnostics_.Error(label.position, "label '" + label.text + "' is already defined");
                        diagnostics_.Note(other.position, "'" + other.name + "' is defined here");
                    }
                }
                // Records how many DATA values come before the label, which is the index its first
                // value will get in program_.data.
                program_.labels.push_back({label.position, label.text, program_.data.size()});
                return;
            }
            StmtPtr statement = ParseStatement(topLevel);
            // DATA statements return null: their values go to program_.data and not into the
            // block.
            if (statement) block.push_back(std::move(statement));
            // A block that lost its end stops in front of an outer block's end.
            if (!AtStatementEnd() && TerminatorHere().empty()) Expected("the end of the statement");
        } catch (const ParseError&) {
            // Any ParseError in the statement drops the rest of its line. The EndOfLine is then
            // consumed by ParseBlock's blank-skipping.
            SkipLine();
        }
    }

    // After "name:", DATA follows on this line or on the next line that holds anything.
    bool LabelFollows() const {
        size_t i = 2;
        // The token after the colon sits at index 2. If the line goes on, it must be DATA;
        // otherwise EndOfLine tokens are skipped and the first token after them must be DATA.
        if (Peek(i).kind != TokenKind::EndOfLine) return IsWord(Peek(i), "data");
        while (Peek(i).kind == TokenKind::EndOfLine) ++i;
        return IsWord(Peek(i), "data");
    }

    StmtPtr NewStmt(StmtKind kind, Position at) {
        auto s = std::make_unique<Stmt>();
        s->kind = kind;
        s->position = at;
        return s;
    }

    StmtPtr ParseStatement(bool topLevel) {
        const Token& first = Peek();
        Position at = first.position;
        if (first.kind != TokenKind::Name) Expected("a statement");
        // A suffixed first name is never a keyword, so "if$ = 1" takes the assignment path.
        std::string word = first.suffix == 0 ? Lower(first.text) : "";
        if (word == "let") {
            Next();
            // LET is optional: "LET x = 1" and "x = 1" build the same Assign statement.
            return ParseAssignment();
        }
        if (word == "dim") return ParseDim();
        if (word == "redim") return ParseRedim();
        if (word == "const") return ParseConst();
        if (word == "if") return ParseIf();
        if (word == "select") return ParseSelect();
        if (word == "for") return ParseFor();
        if (word == "while") return ParseWhile();
        if (word == "do") return ParseDo();
        if (word == "exit" || word == "continue") {
            Next();
            auto s = NewStmt(word == "exit" ? StmtKind::Exit : StmtKind::Continue, at);
            // EXIT may also leave a FUNCTION, while CONTINUE works only on loops. loopKind stores
            // the lowercased word.
            if (PeekWord("for") || PeekWord("do") || PeekWord("while") || (word == "exit" && PeekWord("function"))) {
                s->loopKind = Lower(Next().text);
            } else {
                Expected(word == "exit" ? "FOR, DO, WHILE or FUNCTION after EXIT" : "FOR, DO or WHILE after CONTINUE");
            }
            return s;
        }
        if (word == "return") {
            Next();
            auto s = NewStmt(StmtKind::Return, at);
            // RETURN with nothing after it has no value; otherwise the rest of the statement is
            // the value.
            if (!AtStatementEnd()) s->value = ParseExpression();
            return s;
        }
        if (word == "end") {
            Next();
            return NewStmt(StmtKind::End, at);
        }
        if (word == "read") {
            Next();
            // Targets are parsed at postfix level, as names, elements or fields, so the commas in
            // "READ a, b[1], r.x" separate targets.
            auto s = NewStmt(StmtKind::Read, at);
            do {
                s->arguments.push_back(ParsePostfix());
            } while (AcceptOp(","));
            return s;
        }
        if (word == "restore") {
            Next();
            auto s = NewStmt(StmtKind::Restore, at);
            if (!AtStatementEnd()) {
                s->position = Peek().position;
                s->name = ExpectName("a DATA label");
            }
            return s;
        }
        if (word == "data") {
            Next();
            ParseData();
            return nullptr;
        }
        if (IsKeyword(word)) {
            // A top-level keyword nested inside a block gets its own message; every other keyword
            // at the start of a statement is rejected.
            if (!topLevel && (word == "function" || word == "type" || word == "settings" || word == "include"))
                diagnostics_.Error(at, Upper(word) + " is only allowed at the top level of a program");
            else
                diagnostics_.Error(at, "'" + first.text + "' cannot start a statement");
            throw ParseError{};
        }
        // An assignment or a call.
        if (PeekOp("=", 1) || PeekOp("[", 1) || PeekOp(".", 1)) return ParseAssignment();
        return ParseCallStatement();
    }

    StmtPtr ParseAssignment() {
        Position at = Peek().position;
        auto s = NewStmt(StmtKind::Assign, at);
        s->target = ParsePostfix();
        s->position = s->target->position;
        // A call written as "name = value" is reported here, with a hint that commands need no
        // '='.
        if (!PeekOp("=")) Expected("'=' after the name (a command call needs no '=')");
        Position equals = Peek().position;
        Next();
        s->value = ParseExpression();
        (void)equals;
        return s;
    }

    StmtPtr ParseCallStatement() {
        const Token& name = Next();
        auto s = NewStmt(StmtKind::Call, name.position);
        s->name = name.text;
        if (name.suffix) {
            diagnostics_.Error(name.position, "a command or function name takes no type suffix");
        }
        if (AtStatementEnd()) return s;
        // The tokens are scanned to the bracket that closes the first '(' on this line. If the
        // statement ends right after it, the parentheses are the argument list: "Move(1, 2)" has
        // two arguments. Otherwise the '(' starts the first argument: "Move (1 + 2) * 3, 4" has
        // the arguments (1 + 2) * 3 and 4.
        if (PeekOp("(")) {
            // "Name(a, b)" with nothing after the closing parenthesis is the argument list.
            size_t depth = 0, i = index_;
            for (; i < tokens_.size(); ++i) {
                const Token& t = tokens_[i];
                if (t.kind == TokenKind::EndOfLine || t.kind == TokenKind::EndOfFile) break;
                if (t.kind == TokenKind::Operator && (t.text == "(" || t.text == "[")) ++depth;
                if (t.kind == TokenKind::Operator && (t.text == ")" || t.text == "]") && --depth == 0) break;
            }
            if (i + 1 < tokens_.size()) {
                const Token& after = tokens_[i + 1];
                bool ends = after.kind == TokenKind::EndOfLine || after.kind == TokenKind::Colon ||
                            after.kind == TokenKind::EndOfFile || (inSingleLineIf_ && IsWord(after, "else"));
                // depth is not 0 when the '(' is never closed on this line. Such a case falls back
                // to plain arguments, and the missing bracket is reported there.
                if (ends && depth == 0) {
                    Next();
                    s->parenthesized = true;
                    if (!AcceptOp(")")) {
                        do {
                            s->arguments.push_back(ParseExpression());
                        } while (AcceptOp(","));
                        ExpectOp(")");
                    }
                    return s;
                }
            }
        }
        do {
            s->arguments.push_back(ParseExpression());
        } while (AcceptOp(","));
        return s;
    }

    // "name[sizes] AS type = value", "name$", "name[,] AS type".
    VarDecl ParseVarDecl(bool allowSizes, bool allowInitial) {
        VarDecl v;
        v.position = Peek().position;
        char suffix = Peek().suffix;
        v.name = ExpectName("a name");
        v.typeName.suffix = suffix;
        v.typeName.position = v.position;
        if (AcceptOp("[")) {
            // Each comma adds a rank, and sizes are optional as a whole. "g[,]" has rank 2 and no
            // sizes, "g[10, 20]" has rank 2 with two sizes, and "g[10,]" has rank 2 but only one
            // size, so it is an error.
            v.rank = 1;
            if (!PeekOp("]")) {
                for (;;) {
                    if (PeekOp(",")) {
                        Next();
                        ++v.rank;
                        continue;
                    }
                    if (PeekOp("]")) break;
                    // Only DIM and TYPE fields pass allowSizes. CONST and parameters may give the
                    // rank ("p[,]") but no sizes.
                    if (!allowSizes) Expected("']' (sizes are given by DIM, not here)");
                    v.sizes.push_back(ParseExpression());
                    if (!AcceptOp(",")) break;
                    ++v.rank;
                }
            }
            ExpectOp("]");
            if (!v.sizes.empty() && static_cast<int>(v.sizes.size()) != v.rank) {
                diagnostics_.Error(v.position, "give every dimension a size, or none");
            }
            // Both array errors are reported without throwing, so the rest of the declaration is
            // still read.
            if (v.rank > 4) diagnostics_.Error(v.position, "an array has at most 4 dimensions");
        }
        // The suffix was stored above; AS adds a type name next to it. The parser keeps both and
        // does not check them against each other.
        if (AcceptWord("as")) {
            v.typeName.position = Peek().position;
            if (Peek().kind != TokenKind::Name) Expected("a type name after AS");
            v.typeName.name = Next().text;
        }
        if (PeekOp("=")) {
            if (!allowInitial) Expected("the end of the declaration");
            Next();
            v.initial = ParseExpression();
        }
        return v;
    }

    StmtPtr ParseDim() {
        auto s = NewStmt(StmtKind::Dim, Next().position);
        do {
            s->variables.push_back(ParseVarDecl(true, true));
        } while (AcceptOp(","));
        return s;
    }

    StmtPtr ParseRedim() {
        auto s = NewStmt(StmtKind::Redim, Next().position);
        // The target is built by hand as a Name with a chain of Fields, rather than with
        // ParsePostfix, so the '[' that follows is read as the new sizes and not as an index.
        auto target = std::make_unique<Expr>();
        target->kind = ExprKind::Name;
        target->position = Peek().position;
        target->suffix = Peek().suffix;
        target->name = ExpectName("an array name");
        // REDIM of an array inside a record: "REDIM map.cells[40, 30]".
        while (AcceptOp(".")) {
            auto field = std::make_unique<Expr>();
            field->kind = ExprKind::Field;
            field->position = Peek().position;
            field->name = ExpectName("a field name");
            field->operands.push_back(std::move(target));
            target = std::move(field);
        }
        ExpectOp("[");
        do {
            s->arguments.push_back(ParseExpression());
        } while (AcceptOp(","));
        ExpectOp("]");
        s->target = std::move(target);
        return s;
    }

    StmtPtr ParseConst() {
        auto s = NewStmt(StmtKind::Const, Next().position);
        do {
            VarDecl v = ParseVarDecl(false, true);
            // Every constant needs "= value". A missing one abandons the whole CONST statement.
            if (!v.initial) {
                diagnostics_.Error(v.position, "a constant needs a value: CONST " + v.name + " = ...");
                throw ParseError{};
            }
            s->variables.push_back(std::move(v));
        } while (AcceptOp(","));
        return s;
    }

    void ParseData() {
        // Any expression is accepted as a value. Values from every file are added to one list in
        // source order, which is what labels index into.
        do {
            DataValue value;
            value.position = Peek().position;
            value.expr = ParseExpression();
            program_.data.push_back(std::move(value));
        } while (AcceptOp(","));
    }

    StmtPtr ParseIf() {
        DepthGuard guard(*this);  // IF x THEN IF y THEN ... nests on one line
        auto s = NewStmt(StmtKind::If, Next().position);
        IfBranch first;
        first.position = s->position;
        first.condition = ParseExpression();
        ExpectWord("then");
        // Anything after THEN on the same line makes a one-line IF. Comments leave no tokens, so
        // "IF c THEN ' note" is still a block IF.
        if (Peek().kind != TokenKind::EndOfLine && Peek().kind != TokenKind::EndOfFile) {
            // One line: IF c THEN a : b ELSE c : d
            bool outer = inSingleLineIf_;
            inSingleLineIf_ = true;
            ParseSingleLineStatements(first.body);
            s->branches.push_back(std::move(first));
            if (AcceptWord("else")) {
                s->hasElse = true;
                ParseSingleLineStatements(s->elseBody);
            }
            inSingleLineIf_ = outer;
            // A one-line IF begins and ends on its first line.
            s->endLine = s->position.line;
            return s;
        }
        std::string key = ParseBlock(first.body, {"elseif", "else", "end if"});
        s->branches.push_back(std::move(first));
        while (key == "elseif") {
            IfBranch branch;
            branch.position = Next().position;
            branch.condition = ParseExpression();
            ExpectWord("then");
            key = ParseBlock(branch.body, {"elseif", "else", "end if"});
            s->branches.push_back(std::move(branch));
        }
        if (key == "else") {
            Next();
            s->hasElse = true;
            key = ParseBlock(s->elseBody, {"end if"});
        }
        // The closer that ended the last branch belongs to an outer block, so it is left
        // unconsumed for that block.
        if (key != "end if") {
            diagnostics_.Error(s->position, "IF has no END IF");
            return s;
        }
        s->endLine = Peek().position.line;
        // ENDIF is one token, while END IF is two, hence the double Next.
        if (AcceptWord("endif")) return s;
        Next();
        Next();
        return s;
    }

    void ParseSingleLineStatements(Block& block) {
        for (;;) {
            if (PeekWord("else") || Peek().kind == TokenKind::EndOfLine || Peek().kind == TokenKind::EndOfFile) break;
            if (Peek().kind == TokenKind::Colon) {
                Next();
                continue;
            }
            // The end of an enclosing block ends the one-line IF: FOR ...: IF c THEN x = 1: NEXT
            std::string closer = TerminatorHere();
            // A closer that an enclosing block waits for ends the one-line IF: in "FOR ...: IF c
            // THEN x = 1: NEXT", the NEXT goes to the FOR.
            if (!closer.empty() && closer != "else" && SomeoneExpects(closer)) break;
            std::string word = Peek().kind == TokenKind::Name ? Lower(Peek().text) : "";
            // Words that open or close multi-line blocks cannot stand on one line and are
            // rejected.
            if (word == "for" || word == "while" || word == "do" || word == "select" || word == "next" ||
                word == "wend" || word == "loop" || word == "function") {
                diagnostics_.Error(Peek().position, Upper(word) + " cannot stand in a one-line IF; use a block IF");
                throw ParseError{};
            }
            // The nested IF is parsed with inSingleLineIf_ set, so it takes the next ELSE itself.
            // "IF a THEN IF b THEN x ELSE y" pairs ELSE with IF b.
            if (word == "if") {
                // IF x THEN IF y THEN z: a nested one-line IF.
                auto nested = ParseIf();
                block.push_back(std::move(nested));
                continue;
            }
            StmtPtr statement = ParseStatement(false);
            if (statement) block.push_back(std::move(statement));
            if (!AtStatementEnd()) Expected("the end of the statement");
        }
    }

    StmtPtr ParseSelect() {
        auto s = NewStmt(StmtKind::Select, Next().position);
        ExpectWord("case");
        s->value = ParseExpression();
        ExpectStatementEnd();
        Block before;
        // Anything before the first CASE is parsed only so it can be reported, and then it is
        // discarded.
        std::string key = ParseBlock(before, {"case", "end select"});
        if (!before.empty()) diagnostics_.Error(before.front()->position, "statements before the first CASE");
        while (key == "case") {
            CaseClause clause;
            clause.position = Next().position;
            // A second CASE ELSE, or a CASE after CASE ELSE, is reported. Its body is still
            // parsed, so later lines are not misread.
            if (AcceptWord("else")) {
                if (s->hasElse) diagnostics_.Error(clause.position, "SELECT CASE has two CASE ELSE");
                s->hasElse = true;
                key = ParseBlock(s->elseBody, {"case", "end select"});
                if (key == "case") diagnostics_.Error(Peek().position, "CASE after CASE ELSE");
                continue;
            }
            try {
                do {
                    CaseTest test;
                    test.position = Peek().position;
                    // The accepted forms are "CASE IS >= 10", "CASE 1 TO 5" and "CASE 3, 7".
                    // Values are parsed at the additive level, so in "CASE a = b" the '=' is left
                    // over and reported as not the end of the statement.
                    if (AcceptWord("is")) {
                        const Token& op = Peek();
                        static const std::set<std::string> kCompare = {"=", "<>", "<", ">", "<=", ">="};
                        if (op.kind != TokenKind::Operator || !kCompare.count(op.text))
                            Expected("a comparison after IS");
                        test.op = Next().text;
                        test.value = ParseAdditive();
                    } else {
                        test.value = ParseAdditive();
                        test.op = "=";
                        if (AcceptWord("to")) {
                            test.op = "to";
                            test.high = ParseAdditive();
                        }
                    }
                    clause.tests.push_back(std::move(test));
                } while (AcceptOp(","));
                ExpectStatementEnd();
            } catch (const ParseError&) {
                // A bad test list skips only the rest of the CASE line; the clause body is still
                // parsed and kept.
                SkipLine();
            }
            key = ParseBlock(clause.body, {"case", "end select"});
            s->cases.push_back(std::move(clause));
        }
        if (key != "end select") {
            diagnostics_.Error(s->position, "SELECT CASE has no END SELECT");
            return s;
        }
        // END SELECT is always two tokens.
        s->endLine = Peek().position.line;
        Next();
        Next();
        return s;
    }

    StmtPtr ParseFor() {
        auto s = NewStmt(StmtKind::For, Next().position);
        s->counter.position = Peek().position;
        s->counter.typeName.suffix = Peek().suffix;
        s->counter.name = ExpectName("a counter name after FOR");
        if (AcceptWord("as")) {
            s->counter.typeName.position = Peek().position;
            if (Peek().kind != TokenKind::Name) Expected("a type name after AS");
            s->counter.typeName.name = Next().text;
        }
        ExpectOp("=");
        s->from = ParseExpression();
        ExpectWord("to");
        s->to = ParseExpression();
        if (AcceptWord("step")) s->step = ParseExpression();
        ExpectStatementEnd();
        std::string key = ParseBlock(s->body, {"next"});
        if (key != "next") {
            diagnostics_.Error(s->position, "FOR has no NEXT");
            return s;
        }
        s->endLine = Peek().position.line;
        Next();
        // The name after NEXT is optional and compared without regard to case. ELSE is never taken
        // as that name.
        if (Peek().kind == TokenKind::Name && !PeekWord("else")) {
            const Token& name = Next();
            if (Lower(name.text) != Lower(s->counter.name))
                diagnostics_.Error(name.position, "NEXT " + name.text + " does not match FOR " + s->counter.name);
        }
        return s;
    }

    StmtPtr ParseWhile() {
        auto s = NewStmt(StmtKind::While, Next().position);
        s->value = ParseExpression();
        ExpectStatementEnd();
        std::string key = ParseBlock(s->body, {"wend"});
        if (key != "wend") {
            diagnostics_.Error(s->position, "WHILE has no WEND");
            return s;
        }
        s->endLine = Peek().position.line;
        Next();
        return s;
    }

    StmtPtr ParseDo() {
        auto s = NewStmt(StmtKind::Do, Next().position);
        // The condition may sit at the top, as in "DO WHILE c" or "DO UNTIL c", or at the bottom
        // after LOOP. until records which of the two words was used.
        if (PeekWord("while") || PeekWord("until")) {
            s->until = Lower(Next().text) == "until";
            s->conditionAtTop = true;
            s->value = ParseExpression();
        }
        ExpectStatementEnd();
        std::string key = ParseBlock(s->body, {"loop"});
        if (key != "loop") {
            diagnostics_.Error(s->position, "DO has no LOOP");
            return s;
        }
        s->endLine = Peek().position.line;
        Position loopAt = Next().position;
        if (PeekWord("while") || PeekWord("until")) {
            // Giving the condition at both ends is an error.
            if (s->conditionAtTop) {
                diagnostics_.Error(loopAt, "a DO loop has its condition at the top or at the bottom, not both");
                throw ParseError{};
            }
            s->until = Lower(Next().text) == "until";
            s->value = ParseExpression();
        }
        return s;
    }

    // ---- top-level constructs

    void ParseFunction() {
        // Errors in the header are caught here, so the body is still parsed and its END FUNCTION
        // found.
        FunctionDecl f;
        f.position = Next().position;
        try {
            if (Peek().suffix) {
                diagnostics_.Error(Peek().position, "give the result type with AS, not a suffix");
            }
            f.name = ExpectName("a function name");
            if (AcceptOp("(")) {
                if (!AcceptOp(")")) {
                    do {
                        bool byRef = AcceptWord("byref");
                        // Parameters may be BYREF and may give a rank, but they take no sizes and
                        // no default values.
                        VarDecl p = ParseVarDecl(false, false);
                        p.byRef = byRef;
                        f.parameters.push_back(std::move(p));
                    } while (AcceptOp(","));
                    ExpectOp(")");
                }
            }
            if (AcceptWord("as")) {
                f.resultName.position = Peek().position;
                if (Peek().kind != TokenKind::Name) Expected("a type name after AS");
                f.resultName.name = Next().text;
            }
            // "ON QUIT" after the header sets onQuit.
            if (AcceptWord("on")) {
                ExpectWord("quit");
                f.onQuit = true;
            }
            ExpectStatementEnd();
        } catch (const ParseError&) {
            SkipLine();
        }
        std::string key = ParseBlock(f.body, {"end function"});
        if (key != "end function") {
            diagnostics_.Error(f.position, "FUNCTION " + f.name + " has no END FUNCTION");
        } else {
            f.endLine = Peek().position.line;
            Next();
            Next();
        }
        // The function is kept even without END FUNCTION, so later stages still see its
        // declaration.
        program_.functions.push_back(std::move(f));
    }

    void ParseType() {
        TypeDecl t;
        t.position = Next().position;
        try {
            t.name = ExpectName("a type name");
            ExpectStatementEnd();
        } catch (const ParseError&) {
            SkipLine();
        }
        // Each line is one field declaration, which may have sizes and an initial value. Any
        // closer other than END TYPE ends the type and is reported.
        for (;;) {
            while (Peek().kind == TokenKind::EndOfLine || Peek().kind == TokenKind::Colon) Next();
            if (TerminatorHere() == "end type") {
                Next();
                Next();
                break;
            }
            if (!TerminatorHere().empty()) {
                diagnostics_.Error(t.position, "TYPE " + t.name + " has no END TYPE");
                break;
            }
            try {
                t.fields.push_back(ParseVarDecl(true, true));
                ExpectStatementEnd();
            } catch (const ParseError&) {
                SkipLine();
            }
        }
        program_.types.push_back(std::move(t));
    }

    void ParseSettings() {
        Position at = Next().position;
        // A second SETTINGS block is reported, but its settings are still added to the same list.
        if (program_.hasSettings) diagnostics_.Error(at, "a program has one SETTINGS block");
        program_.hasSettings = true;
        for (;;) {
            while (Peek().kind == TokenKind::EndOfLine || Peek().kind == TokenKind::Colon) Next();
            if (TerminatorHere() == "end settings") {
                Next();
                Next();
                break;
            }
            if (!TerminatorHere().empty()) {
                diagnostics_.Error(at, "SETTINGS has no END SETTINGS");
                break;
            }
            try {
                Setting setting;
                setting.position = Peek().position;
                // Each line has the form "name = expression". The name may be a keyword, because
                // only the token kind is checked.
                if (Peek().kind != TokenKind::Name) Expected("a setting name");
                setting.name = Next().text;
                ExpectOp("=");
                setting.value = ParseExpression();
                ExpectStatementEnd();
                program_.settings.push_back(std::move(setting));
            } catch (const ParseError&) {
                SkipLine();
            }
        }
    }

    void ParseInclude() {
        Position at = Next().position;
        if (Peek().kind != TokenKind::String) {
            diagnostics_.Error(Peek().position, "expected a file name in quotes after INCLUDE");
            SkipLine();
            return;
        }
        std::string name = Next().text;
        if (!AtStatementEnd()) {
            diagnostics_.Error(Peek().position, "expected the end of the line after the INCLUDE file name");
            SkipLine();
        }
        // Refused once the including file is itself 16 levels deep. The main file is at depth 0,
        // so 16 levels of INCLUDE are allowed.
        if (depth_ >= 16) {
            diagnostics_.Error(at, "INCLUDE files nest too deeply (more than 16)");
            return;
        }
        std::string error;
        // A negative file index means nothing is parsed. An empty error message adds no
        // diagnostic.
        int file = loader_(file_, name, error);
        if (file < 0) {
            if (!error.empty()) diagnostics_.Error(at, error);
            return;
        }
        // The inner parser shares program_, so the included file's top-level statements go into
        // program_.main at the point of the INCLUDE. Its functions, types and DATA are added to
        // the same lists.
        Parser inner(sources_, file, diagnostics_, program_, loader_, depth_ + 1);
        inner.ParseTopLevel();
    }

    // ---- expressions, lowest precedence first

    ExprPtr Make(ExprKind kind, Position at) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->position = at;
        return e;
    }
    ExprPtr MakeBinary(std::string op, Position at, ExprPtr left, ExprPtr right) {
        // Later stages walk the tree recursively: a statement's operators are limited so
        // that a machine-made chain of a million "+" is an error, never a stack overflow.
        if (++operatorsInStatement_ > 5000) {
            diagnostics_.Error(at, "this statement has more than 5000 operators; split it");
            throw ParseError{};
        }
        auto e = Make(ExprKind::Binary, at);
        e->op = std::move(op);
        e->operands.push_back(std::move(left));
        e->operands.push_back(std::move(right));
        return e;
    }

    // Deeply nested input ("((((...", "- - - ...") is an error, never a stack overflow.
    struct DepthGuard {
        Parser& parser;
        // The guard is RAII: the count also goes down when ParseError unwinds through it. The
        // limit covers entries into ParseExpression, ParseNot, ParseUnary and ParseIf together.
        // Each '(' passes three guards, so in "x = ((...1...))" 65 parentheses pass and 66 are
        // rejected.
        explicit DepthGuard(Parser& p) : parser(p) {
            if (++parser.expressionDepth_ > 200) {
                parser.diagnostics_.Error(parser.Peek().position, "expression nests too deeply");
                throw ParseError{};
            }
        }
        ~DepthGuard() { --parser.expressionDepth_; }
    };

    ExprPtr ParseExpression() {
        DepthGuard guard(*this);
        return ParseXor();
    }
    ExprPtr ParseXor() {
        ExprPtr left = ParseOr();
        while (PeekWord("xor")) {
            Position at = Next().position;
            left = MakeBinary("xor", at, std::move(left), ParseOr());
        }
        return left;
    }
    ExprPtr ParseOr() {
        ExprPtr left = ParseAnd();
        while (PeekWord("or")) {
            Position at = Next().position;
            left = MakeBinary("or", at, std::move(left), ParseAnd());
        }
        return left;
    }
    ExprPtr ParseAnd() {
        ExprPtr left = ParseNot();
        while (PeekWord("and")) {
            Position at = Next().position;
            left = MakeBinary("and", at, std::move(left), ParseNot());
        }
        return left;
    }
    ExprPtr ParseNot() {
        DepthGuard guard(*this);
        // NOT binds looser than comparisons, so "NOT a = b" means NOT (a = b).
        if (PeekWord("not")) {
            Position at = Next().position;
            auto e = Make(ExprKind::Unary, at);
            e->op = "not";
            e->operands.push_back(ParseNot());
            return e;
        }
        return ParseComparison();
    }
    ExprPtr ParseComparison() {
        ExprPtr left = ParseAdditive();
        static const std::set<std::string> kCompare = {"=", "<>", "<", ">", "<=", ">="};
        // Comparisons chain left to right: "a < b < c" compares the result of a < b with c.
        while (Peek().kind == TokenKind::Operator && kCompare.count(Peek().text)) {
            const Token& op = Next();
            left = MakeBinary(op.text, op.position, std::move(left), ParseAdditive());
        }
        return left;
    }
    ExprPtr ParseAdditive() {
        ExprPtr left = ParseMultiplicative();
        while (PeekOp("+") || PeekOp("-")) {
            const Token& op = Next();
            left = MakeBinary(op.text, op.position, std::move(left), ParseMultiplicative());
        }
        return left;
    }
    ExprPtr ParseMultiplicative() {
        ExprPtr left = ParseUnary();
        while (PeekOp("*") || PeekOp("/") || PeekOp("\\") || PeekWord("mod")) {
            const Token& op = Next();
            // MOD comes as a Name token, and Lower makes its op "mod" whatever its case.
            left = MakeBinary(Lower(op.text), op.position, std::move(left), ParseUnary());
        }
        return left;
    }
    ExprPtr ParseUnary() {
        DepthGuard guard(*this);
        // The sign binds looser than ^, so "-2 ^ 2" parses as -(2 ^ 2).
        if (PeekOp("-") || PeekOp("+")) {
            const Token& op = Next();
            auto e = Make(ExprKind::Unary, op.position);
            e->op = op.text;
            e->operands.push_back(ParseUnary());
            return e;
        }
        return ParsePower();
    }
    ExprPtr ParsePower() {
        // The loop makes ^ left-associative, so "2 ^ 3 ^ 2" is (2 ^ 3) ^ 2.
        ExprPtr left = ParsePostfix();
        while (PeekOp("^")) {
            const Token& op = Next();
            // The exponent may carry its own sign: 2 ^ -1.
            ExprPtr right;
            if (PeekOp("-") || PeekOp("+")) right = ParseUnary();
            else right = ParsePostfix();
            left = MakeBinary("^", op.position, std::move(left), std::move(right));
        }
        return left;
    }
    ExprPtr ParsePostfix() {
        ExprPtr e = ParsePrimary();
        // Index and field suffixes chain in any order: "a[1].b[2]" is an Index on a Field on an
        // Index.
        for (;;) {
            if (PeekOp("[")) {
                Position at = Next().position;
                auto index = Make(ExprKind::Index, at);
                index->operands.push_back(std::move(e));
                do {
                    index->operands.push_back(ParseExpression());
                } while (AcceptOp(","));
                ExpectOp("]");
                e = std::move(index);
            } else if (PeekOp(".")) {
                Next();
                // A field node takes the position of the field name after the dot, not of the dot.
                auto field = Make(ExprKind::Field, Peek().position);
                if (Peek().kind != TokenKind::Name) Expected("a field name after '.'");
                field->name = Next().text;
                field->operands.push_back(std::move(e));
                e = std::move(field);
            } else {
                return e;
            }
        }
    }
    ExprPtr ParsePrimary() {
        const Token& t = Peek();
        switch (t.kind) {
            case TokenKind::Integer: {
                auto e = Make(ExprKind::Integer, t.position);
                e->integerValue = t.integerValue;
                e->text = t.text;
                Next();
                return e;
            }
            case TokenKind::Float: {
                auto e = Make(ExprKind::Float, t.position);
                e->floatValue = t.floatValue;
                e->text = t.text;
                Next();
                return e;
            }
            case TokenKind::String: {
                auto e = Make(ExprKind::String, t.position);
                e->text = t.text;
                Next();
                return e;
            }
            case TokenKind::Operator:
                if (t.text == "(") {
                    Next();
                    ExprPtr inner = ParseExpression();
                    ExpectOp(")");
                    return inner;
                }
                break;
            case TokenKind::Name: {
                std::string word = Lower(t.text);
                // TRUE and FALSE become Integer literals 1 and 0, with matching text.
                if (t.suffix == 0 && (word == "true" || word == "false")) {
                    auto e = Make(ExprKind::Integer, t.position);
                    e->integerValue = word == "true" ? 1 : 0;
                    e->text = word == "true" ? "1" : "0";
                    Next();
                    return e;
                }
                // Any other unsuffixed keyword is not a value, and falls through to "expected a
                // value".
                if (t.suffix == 0 && IsKeyword(word)) break;
                const Token& name = Next();
                // A name directly followed by '(' is a call. Array elements use brackets, which
                // ParsePostfix handles.
                if (PeekOp("(")) {
                    auto call = Make(ExprKind::Call, name.position);
                    call->name = name.text;
                    call->suffix = name.suffix;
                    Next();
                    if (!AcceptOp(")")) {
                        do {
                            call->operands.push_back(ParseExpression());
                        } while (AcceptOp(","));
                        ExpectOp(")");
                    }
                    return call;
                }
                auto e = Make(ExprKind::Name, name.position);
                e->name = name.text;
                e->suffix = name.suffix;
                return e;
            }
            default: break;
        }
        Expected("a value");
    }

    SourceSet& sources_;
    int file_;
    Diagnostics& diagnostics_;
    Program& program_;
    const IncludeLoader& loader_;
    int depth_;
    std::vector<Token> tokens_;
    // index_ is the position of the next token in tokens_, and it never passes the final
    // EndOfFile.
    size_t index_ = 0;
    bool inSingleLineIf_ = false;
    // expressionDepth_ is the DepthGuard count, and operatorsInStatement_ is MakeBinary's count.
    // Both are reset at each statement start.
    int expressionDepth_ = 0;
    int operatorsInStatement_ = 0;
    // Holds one set per block being read, innermost last, with the top-level set at the bottom.
    // SomeoneExpects searches all of them.
    std::vector<std::set<std::string>> open_;
};

}  // namespace

// Expects a lowercase name; a mixed-case spelling is not found.
bool IsKeyword(const std::string& lowerName) { return kKeywords.count(lowerName) != 0; }

// Gives the same lowercase set the parser checks against, which make_grammar uses to build its
// word lists.
const std::set<std::string>& Keywords() { return kKeywords; }

void ParseFile(SourceSet& sources, int file, Diagnostics& diagnostics, Program& program,
               const IncludeLoader& loadInclude) {
    // The main file starts at include depth 0.
    Parser parser(sources, file, diagnostics, program, loadInclude, 0);
    parser.ParseTopLevel();
}

}  // namespace qndc
