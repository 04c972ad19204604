/*
 * Parses INF text into sections of comma-separated lines and answers lookups on them. Load decodes
 * the bytes and hands the text to Parse, which cuts comments, joins continued lines and feeds the
 * result to CParser. CParser opens sections and has SplitLine break up the other lines. Once the
 * last line is in, ApplyStrings replaces the %key% marks, so lookups see substituted text. The
 * first error stops the work, and parse errors name the line.
 */
#include "InfFile.h"

#include "InfEncoding.h"
#include "WideText.h"

#include <unordered_map>

namespace Platform::Setup {

namespace {

const std::wstring_view kStringsSection = L"Strings";
// Substitution may make a file larger than it is, but a small file that
// expands into gigabytes is an attack, not a driver package.
constexpr size_t kMaxSubstitutedGrowth = 16 * 1024 * 1024;

// Carriage return counts as a blank, so the CR of a CRLF line end is trimmed away. Newline is
// absent because Parse splits on it.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f';
}

std::wstring_view TrimBlanks(std::wstring_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Gives hash maps a key without case, for section names and string keys alike; storing and looking
// up must both go through it.
std::wstring FoldKey(std::wstring_view key)
{
    std::wstring folded(key);
    for (wchar_t& c : folded)
        c = FoldCase(c);
    return folded;
}

std::string LineError(int lineNumber, const char* what)
{
    return "line " + std::to_string(lineNumber) + ": " + what;
}

// Cuts a physical line at its comment. Quotes cannot span lines, so an open
// quote at the end is an error.
bool StripComment(std::wstring_view line, std::wstring_view* content)
{
    bool inQuote = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == L'"')
            inQuote = !inQuote;  // "" inside quotes toggles twice: still inside
        else if (line[i] == L';' && !inQuote) {
            *content = line.substr(0, i);
            // The semicolon was met outside quotes, so no quote can be open here.
            return true;
        }
    }
    *content = line;
    return !inQuote;
}

// Splits a logical line into an optional key and its fields. Quoted text is
// kept as it stands ("" is one quote); unquoted blanks around a field go.
CInfLine SplitLine(std::wstring_view text, int lineNumber)
{
    CInfLine line;
    line.lineNumber = lineNumber;
    std::wstring current;
    size_t keptLength = 0;  // the part of `current` that trimming must not touch
    bool started = false;
    bool inQuote = false;
    auto finishField = [&]() {
        // Trims from the end down to keptLength. For a quoted "x " with one more blank before the
        // comma, current has 3 characters and keptLength is 2, so the quoted blank stays and the
        // outer one goes.
        size_t end = current.size();
        while (end > keptLength && IsBlank(current[end - 1]))
            --end;
        current.resize(end);
        std::wstring field = std::move(current);
        current.clear();
        keptLength = 0;
        started = false;
        return field;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (inQuote) {
            if (c != L'"') {
                current += c;
            } else if (i + 1 < text.size() && text[i + 1] == L'"') {
                current += L'"';
                ++i;
            } else {
                inQuote = false;
            }
            keptLength = current.size();
        } else if (c == L'"') {
            inQuote = true;
            started = true;
        } else if (c == L',') {
            line.fields.push_back(finishField());
        } else if (c == L'=' && !line.hasKey && line.fields.empty()) {
            // The first = ends a key if no comma came before it: a=b=c has the key a and the field
            // b=c, while a,b=c has no key and two fields.
            line.key = finishField();
            line.hasKey = true;
        } else if (started || !IsBlank(c)) {
            current += c;
            started = true;
        }
    }
    // A line key= gets no field, but key="" gets one empty field because the quote set started. A
    // trailing comma adds an empty last field, so "a," gives two.
    if (started || !line.fields.empty() || !line.hasKey)
        line.fields.push_back(finishField());
    return line;
}

// Makes one pass from left to right. Inserted text is not scanned again, so a string whose value
// holds %key% cannot recurse. %% gives one percent sign, and an unknown key stays with its signs.
std::wstring Substitute(std::wstring_view text, const std::unordered_map<std::wstring, std::wstring>& strings)
{
    std::wstring out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find(L'%', pos);
        const size_t close = open == std::wstring_view::npos ? open : text.find(L'%', open + 1);
        // No pair is left: a lone percent sign and what follows it are copied unchanged.
        if (close == std::wstring_view::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, open - pos);
        const std::wstring_view key = text.substr(open + 1, close - open - 1);
        const auto found = key.empty() ? strings.end() : strings.find(FoldKey(key));
        if (key.empty())
            out += L'%';
        else if (found != strings.end())
            out += found->second;
        else
            out += text.substr(open, close - open + 1);
        // The closing sign is used up even when the key is unknown, so in %a%b% the second sign
        // does not open another key.
        pos = close + 1;
    }
    return out;
}

// Collects logical lines into the caller's vector, which must outlive the parser. Between calls it
// remembers the open section and a map from folded name to index. The map holds indexes, not
// pointers, because adding a section can move the others in memory.
class CParser {
public:
    explicit CParser(std::vector<CInfSection>& sections) : sections(sections) {}

    bool AddLogicalLine(std::wstring_view text, int lineNumber, std::string* error)
    {
        text = TrimBlanks(text);
        if (text.empty())
            return true;
        // The test sees the text before quotes are removed, so a line that starts with a quoted
        // bracket is an ordinary line.
        if (text.front() == L'[')
            return OpenSection(text, lineNumber, error);
        if (!current) {
            *error = LineError(lineNumber, "line outside any section");
            return false;
        }
        current->lines.push_back(SplitLine(text, lineNumber));
        return true;
    }

private:
    bool OpenSection(std::wstring_view text, int lineNumber, std::string* error)
    {
        const size_t close = text.find(L']');
        if (close == std::wstring_view::npos) {
            *error = LineError(lineNumber, "section name without ']'");
            return false;
        }
        if (close + 1 != text.size()) {
            *error = LineError(lineNumber, "text after the section name");
            return false;
        }
        // For [Foo], close is 4, and the 3 characters from position 1 are the name.
        const std::wstring_view name = TrimBlanks(text.substr(1, close - 1));
        if (name.empty()) {
            *error = LineError(lineNumber, "empty section name");
            return false;
        }
        const auto known = indexByName.find(FoldKey(name));
        if (known != indexByName.end()) {
            current = &sections[known->second];
            return true;
        }
        indexByName.emplace(FoldKey(name), sections.size());
        sections.push_back(CInfSection{std::wstring(name), {}});
        // push_back may have reallocated the vector and left the old pointer dangling, so current
        // is set again.
        current = &sections.back();
        return true;
    }

    std::vector<CInfSection>& sections;
    std::unordered_map<std::wstring, size_t> indexByName;
    CInfSection* current = nullptr;
};

}  // namespace

// Quotes are gone by now, so a comma from inside a quoted field looks the same as a separator.
std::wstring CInfLine::Text() const
{
    std::wstring text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            text += L',';
        text += fields[i];
    }
    return text;
}

bool CInfFile::Load(std::string_view bytes, CInfFile* file, std::string* error)
{
    std::wstring text;
    return DecodeInfText(bytes, &text, error) && Parse(text, file, error);
}

// Collects into a local vector, so a syntax error leaves file as it was. Later, when strings
// expand too far, file already holds the new sections, partly substituted.
bool CInfFile::Parse(std::wstring_view text, CInfFile* file, std::string* error)
{
    std::vector<CInfSection> sections;
    CParser parser(sections);
    std::wstring logical;
    bool continued = false;
    int logicalStart = 0;
    int lineNumber = 0;
    size_t pos = 0;
    // The bound is inclusive: when the text ends in a backslash and a newline, one more round with
    // an empty line hands over the joined text. Other texts ending in a newline just get an empty
    // line, which is ignored.
    while (pos <= text.size()) {
        const size_t end = std::min(text.find(L'\n', pos), text.size());
        ++lineNumber;
        std::wstring_view content;
        if (!StripComment(text.substr(pos, end - pos), &content)) {
            *error = LineError(lineNumber, "unterminated quoted string");
            return false;
        }
        if (!continued)
            logicalStart = lineNumber;
        // A backslash as the last character outside a comment continues the
        // line on the next one.
        const std::wstring_view trimmed = TrimBlanks(content);
        // A backslash at the very end of the text has no next line to join and stays part of the
        // content.
        continued = !trimmed.empty() && trimmed.back() == L'\\' && end < text.size();
        if (continued) {
            logical += trimmed.substr(0, trimmed.size() - 1);
        } else {
            logical += content;
            if (!parser.AddLogicalLine(logical, logicalStart, error))
                return false;
            logical.clear();
        }
        pos = end + 1;
    }
    file->sections = std::move(sections);
    return file->ApplyStrings(error);
}

// [Strings] may come after the lines that use it, so substitution waits for
// the whole file. Its own values are taken as they stand.
bool CInfFile::ApplyStrings(std::string* error)
{
    std::unordered_map<std::wstring, std::wstring> strings;
    const CInfSection* table = FindSection(kStringsSection);
    if (table) {
        for (const CInfLine& line : table->lines) {
            // emplace keeps the first definition of a repeated key. Just the first field is taken,
            // so a value with a comma needs quotes.
            if (line.hasKey && !line.fields.empty())
                strings.emplace(FoldKey(line.key), line.fields.front());
        }
    }
    size_t growth = 0;
    auto substitute = [&](std::wstring& text) {
        std::wstring substituted = Substitute(text, strings);
        // Adds up over the whole file; text that shrinks does not earn room back.
        growth += substituted.size() > text.size() ? substituted.size() - text.size() : 0;
        text = std::move(substituted);
        return growth <= kMaxSubstitutedGrowth;
    };
    for (CInfSection& section : sections) {
        if (&section == table)
            continue;
        for (CInfLine& line : section.lines) {
            // A line without a key has an empty one, which passes through unchanged.
            bool withinLimit = substitute(line.key);
            for (std::wstring& field : line.fields)
                withinLimit = withinLimit && substitute(field);
            if (!withinLimit) {
                *error = LineError(line.lineNumber, "strings expand beyond 16M characters");
                return false;
            }
        }
    }
    return true;
}

// Gives nullptr when no name matches. The pointer leads into sections, so it must not be used
// after the file is parsed into again or destroyed.
const CInfSection* CInfFile::FindSection(std::wstring_view name) const
{
    for (const CInfSection& section : sections) {
        if (EqualsIgnoringCase(section.name, name))
            return &section;
    }
    return nullptr;
}

// Keys are compared after substitution. text is left alone when the section or key is missing; a
// key without fields gives true and an empty text.
bool CInfFile::FindValue(std::wstring_view section, std::wstring_view key, std::wstring* text) const
{
    const CInfSection* found = FindSection(section);
    if (!found)
        return false;
    for (const CInfLine& line : found->lines) {
        if (line.hasKey && EqualsIgnoringCase(line.key, key)) {
            *text = line.Text();
            return true;
        }
    }
    return false;
}

}  // namespace Platform::Setup
