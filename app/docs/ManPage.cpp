#include "ManPage.h"

#include "DocText.h"

#include <fstream>

namespace {

constexpr const char* kDirective = ".\\\" @";
constexpr int kMaxIncludeDepth = 4;

// "-q, --quiet" with each name in bold, a value's placeholder in italic.
std::string RoffNames(const CommandLineOption& option)
{
    std::string names;
    if (option.shortName)
        names += RoffUsage(std::string("-") + option.shortName) + ", ";
    return names + RoffUsage(std::string("--") + option.longName + option.value);
}

// The table's descriptions are written as the README's table cells are:
// the man page's sentences start with a capital and end with a stop.
std::string Sentence(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

bool Fill(const std::string& path, const DocumentedProgram& program, int depth, std::string* page, std::string* error)
{
    std::ifstream file(path);
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    const std::string directory = path.substr(0, path.rfind('/') + 1);
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(kDirective, 0) != 0) {
            *page += line + "\n";
            continue;
        }
        const std::string directive = line.substr(std::string(kDirective).size());
        if (directive == "synopsis") {
            *page += ManSynopsis(program);
        } else if (directive == "options") {
            *page += ManOptions(program);
        } else if (directive.rfind("include ", 0) == 0) {
            if (depth == kMaxIncludeDepth) {
                *error = path + ": includes nested more than " + std::to_string(kMaxIncludeDepth) + " deep";
                return false;
            }
            if (!Fill(directory + directive.substr(8), program, depth + 1, page, error))
                return false;
        } else {
            *error = path + ": unknown directive '" + line + "'";
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ManSynopsis(const DocumentedProgram& program)
{
    std::string roff;
    for (const DocumentedForm& form : DocumentedForms(program)) {
        roff += ".SY " + program.name + "\n";
        if (!form.action.empty())
            roff += RoffUsage(form.action.substr(1)) + "\n";
        for (const std::string& item : form.items)
            roff += RoffUsage(item) + "\n";
        roff += ".YS\n";
    }
    return roff;
}

std::string ManOptions(const DocumentedProgram& program)
{
    std::string roff;
    for (const CommandLineOption* option : DocumentedOptions(program))
        roff += ".TP\n" + RoffNames(*option) + "\n" + RoffText(Sentence(option->detail)) + "\n";
    return roff;
}

bool FillManPage(const std::string& templatePath, const DocumentedProgram& program, std::string* page,
                 std::string* error)
{
    page->clear();
    return Fill(templatePath, program, 0, page, error);
}
