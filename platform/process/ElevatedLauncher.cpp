/*
 * Runs a program as root, directly or through pkexec, and turns the way it ended into an Outcome.
 * RunElevatedAndWait looks at the effective user once and lets that decide both the command line
 * and how the exit status is read. ElevatedCommandLine and OutcomeOfExitStatus take the answer as
 * a parameter and ask the system nothing themselves.
 */
#include "ElevatedLauncher.h"

#include "ChildProcess.h"

#include <unistd.h>

namespace Platform {

namespace {

// pkexec's own exit statuses; the programs it starts use neither.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

}  // namespace

std::vector<std::string> ElevatedCommandLine(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments, bool runningAsRoot,
                                             const std::filesystem::path& pkexec)
{
    if (!program.is_absolute())
        return {};
    std::vector<std::string> command;
    if (!runningAsRoot) {
        if (pkexec.empty())
            return {};
        command.push_back(pkexec.string());
    }
    command.push_back(program.string());
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// Without pkexec in between, 126 and 127 are the program's own statuses: 127 gives NotAuthorized
// through pkexec but Ended when run directly.
ElevatedRun::Outcome OutcomeOfExitStatus(int status, bool throughPkexec)
{
    if (throughPkexec && status == kPkexecDismissed)
        return ElevatedRun::Outcome::Dismissed;
    if (throughPkexec && status == kPkexecNotAuthorized)
        return ElevatedRun::Outcome::NotAuthorized;
    return ElevatedRun::Outcome::Ended;
}

ElevatedRun CElevatedLauncher::RunElevatedAndWait(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::filesystem::path& workingDirectory)
{
    const bool runningAsRoot = ::geteuid() == 0;
    const std::filesystem::path pkexec = runningAsRoot ? std::filesystem::path() : FindSystemProgram("pkexec");
    ElevatedRun run;
    const std::vector<std::string> command = ElevatedCommandLine(program, arguments, runningAsRoot, pkexec);
    if (command.empty()) {
        // An empty command has two causes: with an absolute program pkexec was not found, while a
        // relative one is refused whoever runs it.
        run.outcome = program.is_absolute() ? ElevatedRun::Outcome::NoElevation : ElevatedRun::Outcome::NotStarted;
        return run;
    }
    const ChildExit child = RunAndWaitCapturingErrors(command, workingDirectory);
    run.errors = child.errors;
    if (child.startError != 0) {
        run.outcome = ElevatedRun::Outcome::NotStarted;
        return run;
    }
    // Follows the shell's convention: SIGKILL, signal 9, becomes 137. Signals start at 1, so the
    // sum is at least 129 and cannot be taken for one of pkexec's two statuses.
    run.exitStatus = child.exited ? child.status : 128 + child.status;
    run.outcome = OutcomeOfExitStatus(run.exitStatus, !runningAsRoot);
    return run;
}

}  // namespace Platform
