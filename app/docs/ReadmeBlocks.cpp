#include "ReadmeBlocks.h"

#include "DocText.h"
#include "DocumentedProgram.h"
#include "session/ProgramInfo.h"

#include <sstream>

namespace {

constexpr const char* kStart = "<!-- generated ";
constexpr const char* kEnd = "<!-- end generated ";

std::string Code(const std::string& text)
{
    return "`" + text + "`";
}

bool Generated(const std::string& name, std::string* text)
{
    if (name == "usage")
        *text = ReadmeUsage();
    else if (name == "options")
        *text = ReadmeOptions();
    else
        return false;
    return true;
}

}  // namespace

std::string ReadmeUsage()
{
    return "```text\n" + UsageLines() + "```\n";
}

std::string ReadmeOptions()
{
    DocumentedProgram program;
    FindDocumentedProgram(ProgramInfo::kCommandName, &program);
    std::string table = "| option | meaning |\n|---|---|\n";
    for (const CommandLineOption* option : DocumentedOptions(program)) {
        std::string names = Code(std::string("--") + option->longName + option->value);
        if (option->shortName)
            names = Code(std::string("-") + option->shortName) + ", " + names;
        table += "| " + names + " | " + MarkdownText(option->detail) + " |\n";
    }
    return table;
}

bool FillReadme(const std::string& readme, std::string* filled, std::string* error)
{
    filled->clear();
    std::istringstream lines(readme);
    std::string open;
    for (std::string line; std::getline(lines, line);) {
        if (open.empty()) {
            *filled += line + "\n";
            if (line.rfind(kStart, 0) != 0)
                continue;
            const std::string rest = line.substr(std::string(kStart).size());
            open = rest.substr(0, rest.find_first_of(" :-"));
            std::string text;
            if (!Generated(open, &text)) {
                *error = "no generated part is called '" + open + "'";
                return false;
            }
            *filled += text;
        } else if (line == kEnd + open + " -->") {
            *filled += line + "\n";
            open.clear();
        }
    }
    if (!open.empty()) {
        *error = "the generated part '" + open + "' has no line '" + kEnd + open + " -->'";
        return false;
    }
    return true;
}
