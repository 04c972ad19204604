#include "DocumentedProgram.h"

#include "session/ProgramInfo.h"

namespace {

constexpr const char* kTerminalProgram = "tessaly-os-update-cli";
constexpr const char* kCli = " --cli";

}  // namespace

bool FindDocumentedProgram(const std::string& name, DocumentedProgram* program)
{
    if (name != ProgramInfo::kCommandName && name != kTerminalProgram)
        return false;
    program->name = name;
    program->cliImplied = name == kTerminalProgram;
    return true;
}

std::vector<const CommandLineOption*> DocumentedOptions(const DocumentedProgram& program)
{
    size_t count = 0;
    const CommandLineOption* options = CommandLineOptions(&count);
    std::vector<const CommandLineOption*> documented;
    for (size_t i = 0; i < count; ++i) {
        if ((options[i].flags & wxCMD_LINE_HIDDEN) || (program.cliImplied && std::string(options[i].longName) == "cli"))
            continue;
        documented.push_back(&options[i]);
    }
    return documented;
}

std::vector<DocumentedForm> DocumentedForms(const DocumentedProgram& program)
{
    std::vector<DocumentedForm> forms;
    for (const UsageForm& form : UsageForms()) {
        std::string action = form.action;
        if (program.cliImplied) {
            // The window's form is not this program's; the terminal's forms
            // say --cli no more.
            if (form.where == kWindow)
                continue;
            if (action.rfind(kCli, 0) == 0)
                action = action.substr(std::string(kCli).size());
        }
        forms.push_back({action, form.where == 0 ? std::vector<std::string>() : UsageItems(form.where)});
    }
    return forms;
}
