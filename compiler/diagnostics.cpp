/*
 * Keeps the text of each source file with the byte offset of every line start, so a diagnostic can
 * quote its line. It collects errors, warnings and notes until the error cap is reached, then
 * renders them sorted by position, each followed by the source line and a caret. Notes are grouped
 * with the diagnostic before them, so sorting never separates them. It also offers
 * case-insensitive lowering and a closest-name search by edit distance.
 */
#include "compiler/diagnostics.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace qndc {

int SourceSet::Add(std::string path, std::string text) {
    SourceFile file;
    file.path = std::move(path);
    file.text = std::move(text);
    file.lineStarts.push_back(0);
    for (size_t i = 0; i < file.text.size(); ++i)
        if (file.text[i] == '\n') file.lineStarts.push_back(i + 1);
    files_.push_back(std::move(file));
    return static_cast<int>(files_.size()) - 1;
}

std::string SourceSet::LineText(int file, int line) const {
    if (file < 0 || file >= Count()) return "";
    const SourceFile& source = File(file);
    // Lines are 1-based and must not exceed the number of recorded starts. An unknown file or an
    // out-of-range line gives "".
    if (line < 1 || static_cast<size_t>(line) > source.lineStarts.size()) return "";
    size_t start = source.lineStarts[static_cast<size_t>(line) - 1];
    size_t end = source.text.find('\n', start);
    if (end == std::string::npos) end = source.text.size();
    std::string text = source.text.substr(start, end - start);
    // Dropping the CR of a CRLF line keeps the printed line and its caret free of a carriage
    // return.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

void Diagnostics::Error(Position position, std::string message) {
    // Once the cap is reached, every later error, warning and note is dropped, so errorCount_
    // never passes kErrorLimit.
    if (errorCount_ >= kErrorLimit) return;
    items_.push_back({Severity::Error, position, std::move(message)});
    ++errorCount_;
}

void Diagnostics::Warning(Position position, std::string message) {
    if (errorCount_ >= kErrorLimit) return;
    items_.push_back({Severity::Warning, position, std::move(message)});
}

void Diagnostics::Note(Position position, std::string message) {
    if (errorCount_ >= kErrorLimit) return;
    items_.push_back({Severity::Note, position, std::move(message)});
}

std::string Diagnostics::Format(const SourceSet& sources) const {
    // In source order; a note stays behind the diagnostic it belongs to.
    std::vector<std::vector<const Diagnostic*>> groups;
    for (const Diagnostic& d : items_) {
        // A note joins the group of the last diagnostic. A note that comes first, with nothing
        // before it, starts its own group.
        if (d.severity == Severity::Note && !groups.empty()) groups.back().push_back(&d);
        else groups.push_back({&d});
    }
    // Only each group's head position is compared. The stable sort keeps groups at equal positions
    // in the order they were found.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        const Position& p = a.front()->position;
        const Position& q = b.front()->position;
        return std::tie(p.file, p.line, p.column) < std::tie(q.file, q.line, q.column);
    });
    std::vector<const Diagnostic*> ordered;
    for (const auto& group : groups) ordered.insert(ordered.end(), group.begin(), group.end());
    std::string out;
    for (const Diagnostic* item : ordered) {
        const Diagnostic& d = *item;
        const char* kind = d.severity == Severity::Error ? "error" : d.severity == Severity::Warning ? "warning" : "note";
        // A file index outside the set, such as a negative one, prints as "<command line>".
        std::string path = d.position.file >= 0 && d.position.file < sources.Count()
                               ? sources.File(d.position.file).path
                               : std::string("<command line>");
        out += path + ":" + std::to_string(d.position.line) + ":" + std::to_string(d.position.column) + ": " +
               kind + ": " + d.message + "\n";
        std::string line = sources.LineText(d.position.file, d.position.line);
        if (d.position.line > 0) {
            out += line + "\n";
            std::string caret;
            // The padding copies tabs and turns every other byte into a space, so the caret stays
            // under the column on tab-indented lines. For "\tab" at column 3 the padding is "\t "
            // and the caret falls under 'b'. Padding stops at the end of the line.
            for (int i = 1; i < d.position.column && static_cast<size_t>(i) <= line.size(); ++i)
                caret += line[static_cast<size_t>(i) - 1] == '\t' ? '\t' : ' ';
            out += caret + "^\n";
        }
    }
    if (errorCount_ >= kErrorLimit) out += "too many errors; stopped after " + std::to_string(kErrorLimit) + "\n";
    return out;
}

std::string Lower(const std::string& text) {
    std::string out = text;
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values other than EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

namespace {
// Edits between two names; swapping two neighbouring letters counts as one edit.
size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j letters of b. The
    // transposition step counts "form" against "from" as 1 instead of 2.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0u : 1u)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}
}  // namespace

std::string ClosestName(const std::string& name, const std::vector<std::string>& candidates) {
    std::string lowered = Lower(name);
    std::string best;
    size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        std::string other = Lower(candidate);
        size_t distance = EditDistance(lowered, other);
        // A close name: a third of the letters may differ, at least one, at most three.
        size_t allowed = std::clamp<size_t>(std::max(lowered.size(), other.size()) / 3, 1, 3);
        // The strict less-than keeps the earliest candidate when distances tie.
        if (distance <= allowed && (best.empty() || distance < bestDistance)) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace qndc
