#include "ElevatedLauncher.h"

#include "ChildProcess.h"

#include <unistd.h>

namespace Platform {

std::vector<std::string> ElevatedCommandLine(const std::filesystem::path& program, bool runningAsRoot,
                                             const std::filesystem::path& pkexec)
{
    if (!program.is_absolute())
        return {};
    if (runningAsRoot)
        return {program.string()};
    if (pkexec.empty())
        return {};
    return {pkexec.string(), program.string()};
}

bool CElevatedLauncher::RunElevatedAndWait(const std::filesystem::path& program,
                                           const std::filesystem::path& workingDirectory)
{
    const bool runningAsRoot = ::geteuid() == 0;
    const std::vector<std::string> command =
        ElevatedCommandLine(program, runningAsRoot, runningAsRoot ? std::filesystem::path() : FindSystemProgram("pkexec"));
    if (command.empty())
        return false;
    return RunAndWait(command, workingDirectory).startError == 0;
}

}  // namespace Platform
