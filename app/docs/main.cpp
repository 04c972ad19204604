// tessaly-docs: the texts made from the program's option table. The build
// writes the man pages and the bash completions with it; the README's
// usage lines and table of options are written in place with it, and a test
// checks that they are as it writes them.
//
//   tessaly-docs man PROGRAM TEMPLATE OUTPUT
//   tessaly-docs bash-completion PROGRAM OUTPUT
//   tessaly-docs readme [--check] README
#include "BashCompletion.h"
#include "ManPage.h"
#include "ReadmeBlocks.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int kExitUsage = 2;

int Usage()
{
    std::fputs(
        "Usage: tessaly-docs man PROGRAM TEMPLATE OUTPUT\n"
        "       tessaly-docs bash-completion PROGRAM OUTPUT\n"
        "       tessaly-docs readme [--check] README\n",
        stderr);
    return kExitUsage;
}

int Failed(const std::string& text)
{
    std::fprintf(stderr, "tessaly-docs: %s\n", text.c_str());
    return 1;
}

bool Write(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return !file.fail();
}

bool Program(const std::string& name, DocumentedProgram* program)
{
    if (FindDocumentedProgram(name, program))
        return true;
    std::fprintf(stderr, "tessaly-docs: no program is called '%s'\n", name.c_str());
    return false;
}

int Readme(const std::string& path, bool check)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Failed("cannot read " + path);
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string filled;
    std::string error;
    if (!FillReadme(readme, &filled, &error))
        return Failed(path + ": " + error);
    if (filled == readme)
        return 0;
    if (check)
        return Failed(path + " differs from the option table: run tessaly-docs readme " + path);
    return Write(path, filled) ? 0 : Failed("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    DocumentedProgram program;
    if (command == "man" && argc == 5) {
        if (!Program(argv[2], &program))
            return kExitUsage;
        std::string page;
        std::string error;
        if (!FillManPage(argv[3], program, &page, &error))
            return Failed(error);
        return Write(argv[4], page) ? 0 : Failed(std::string("cannot write ") + argv[4]);
    }
    if (command == "bash-completion" && argc == 4) {
        if (!Program(argv[2], &program))
            return kExitUsage;
        return Write(argv[3], BashCompletion(program)) ? 0 : Failed(std::string("cannot write ") + argv[3]);
    }
    if (command == "readme" && argc == 3)
        return Readme(argv[2], false);
    if (command == "readme" && argc == 4 && std::string(argv[2]) == "--check")
        return Readme(argv[3], true);
    return Usage();
}
