#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Platform::Setup {

// One line of a section: an optional key before "=", then its comma-separated
// fields, with quotes removed, surrounding blanks trimmed and %strkey%
// replaced from [Strings].
struct CInfLine {
    int lineNumber = 0;  // the first physical line, 1-based
    bool hasKey = false;
    std::wstring key;
    std::vector<std::wstring> fields;

    // The fields joined by commas: how a line is searched for text.
    std::wstring Text() const;
};

struct CInfSection {
    std::wstring name;
    std::vector<CInfLine> lines;
};

// A parsed INF file. Sections keep the order in which their names first
// appear; a name that appears again adds its lines to the first section of
// that name (names compare without case).
class CInfFile {
public:
    // Decodes the file's bytes (UTF-16LE or UTF-8 after a byte-order mark,
    // UTF-8 without one) and parses them. False with `error` set, e.g.
    // "line 4: unterminated quoted string", when the file is malformed.
    static bool Load(std::string_view bytes, CInfFile* file, std::string* error);
    static bool Parse(std::wstring_view text, CInfFile* file, std::string* error);

    size_t SectionCount() const { return sections.size(); }
    const CInfSection& Section(size_t index) const { return sections[index]; }
    const CInfSection* FindSection(std::wstring_view name) const;

    // The text of the first line of `section` whose key is `key`.
    bool FindValue(std::wstring_view section, std::wstring_view key, std::wstring* text) const;

private:
    bool ApplyStrings(std::string* error);

    std::vector<CInfSection> sections;
};

}  // namespace Platform::Setup
