/*
 * Turns the documentation's small markup into roff for manual pages and into Markdown. Backticks
 * mark literal text and braces name a heading; RoffText and MarkdownText scan for them from left
 * to right, while RoffLiteral and RoffUsage take text without markup. The roff functions escape
 * piece by piece and guard the start of the finished result last.
 */
#include "DocText.h"

#include <cctype>

namespace {

std::string Upper(std::string text)
{
    // The cast is needed because toupper is undefined for negative char values, which bytes beyond
    // ASCII can be.
    for (char& character : text)
        character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    return text;
}

// The anchor a Markdown renderer gives a heading: lower case, blanks as
// hyphens, other punctuation left out.
std::string Anchor(const std::string& heading)
{
    // For example, "Exit codes: all" becomes "exit-codes-all".
    std::string anchor;
    for (const char character : heading) {
        const unsigned char byte = static_cast<unsigned char>(character);
        if (std::isalnum(byte) || character == '-')
            anchor += static_cast<char>(std::tolower(byte));
        else if (character == ' ')
            anchor += '-';
    }
    return anchor;
}

// A backslash would start a roff escape, so it is written as \e. With minusSigns a hyphen becomes
// \-, which keeps it a real minus sign that can be copied into a shell; prose keeps the plain
// hyphen.
std::string Escaped(const std::string& text, bool minusSigns)
{
    std::string escaped;
    for (const char character : text) {
        if (character == '\\')
            escaped += "\\e";
        else if (character == '-' && minusSigns)
            escaped += "\\-";
        else
            escaped += character;
    }
    return escaped;
}

// A line that starts with a dot or an apostrophe would be a request.
std::string Guarded(const std::string& text)
{
    // \& prints nothing but takes the first column, so the dot or apostrophe is read as text.
    return !text.empty() && (text[0] == '.' || text[0] == '\'') ? "\\&" + text : text;
}

bool IsWordCharacter(char character)
{
    return std::isalnum(static_cast<unsigned char>(character)) || character == '-';
}

}  // namespace

// Literals come out bold with minus signs, headings bold in capitals: "{Exit codes} and `--log`"
// becomes "\fBEXIT CODES\fR and \fB\-\-log\fR".
std::string RoffText(const std::string& text)
{
    std::string roff;
    size_t position = 0;
    while (position < text.size()) {
        const char character = text[position];
        const size_t close = character == '`' || character == '{'
                                 ? text.find(character == '`' ? '`' : '}', position + 1)
                                 : std::string::npos;
        // An ordinary character and an opening mark that is never closed both end up here and are
        // copied as text.
        if (close == std::string::npos) {
            roff += Escaped(std::string(1, character), false);
            ++position;
            continue;
        }
        const std::string inner = text.substr(position + 1, close - position - 1);
        roff += "\\fB" + (character == '`' ? Escaped(inner, true) : Escaped(Upper(inner), false)) + "\\fR";
        position = close + 1;
    }
    return Guarded(roff);
}

std::string RoffLiteral(const std::string& text)
{
    return Guarded(Escaped(text, true));
}

std::string RoffUsage(const std::string& text)
{
    std::string roff;
    size_t position = 0;
    while (position < text.size()) {
        if (!IsWordCharacter(text[position])) {
            // An option and its value, or two that exclude each other, stay
            // on one line.
            roff += text[position] == ' ' ? "\\ " : Escaped(std::string(1, text[position]), false);
            ++position;
            continue;
        }
        size_t end = position;
        while (end < text.size() && IsWordCharacter(text[end]))
            ++end;
        const std::string word = text.substr(position, end - position);
        // A placeholder has no lower-case letters and starts with a letter, so a number such as 10
        // is set in bold.
        const bool placeholder = word == Upper(word) && std::isalpha(static_cast<unsigned char>(word[0]));
        roff += (word[0] == '-' || !placeholder ? "\\fB" : "\\fI") + Escaped(word, true) + "\\fR";
        position = end;
    }
    return Guarded(roff);
}

std::string MarkdownText(const std::string& text)
{
    std::string markdown;
    size_t position = 0;
    while (position < text.size()) {
        const char character = text[position];
        if (character == '`') {
            // A code span stays as it is, braces and all.
            const size_t close = text.find('`', position + 1);
            // Without a closing backtick the rest of the text is copied as it stands.
            const size_t end = close == std::string::npos ? text.size() : close + 1;
            markdown += text.substr(position, end - position);
            position = end;
            continue;
        }
        const size_t close = character == '{' ? text.find('}', position + 1) : std::string::npos;
        if (close != std::string::npos) {
            const std::string heading = text.substr(position + 1, close - position - 1);
            // The heading becomes a link to its own section: "{Exit codes}" gives "[Exit
            // codes](#exit-codes)". This works only while Anchor follows the renderer's rule.
            markdown += "[" + heading + "](#" + Anchor(heading) + ")";
            position = close + 1;
            continue;
        }
        // A bare pipe would end the cell when the text stands in a Markdown table.
        markdown += character == '|' ? std::string("\\|") : std::string(1, character);
        ++position;
    }
    return markdown;
}
