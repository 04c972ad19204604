#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Platform {

// How an elevated run ended.
struct ElevatedRun {
    enum class Outcome {
        Ended,          // the program ran and ended with exitStatus
        NoElevation,    // this system has no way to ask for the rights (no pkexec)
        NotAuthorized,  // the rights could not be had (no authentication agent, refused)
        Dismissed,      // the user closed the password prompt
        NotStarted,     // the program could not be started
    };
    Outcome outcome = Outcome::NotStarted;
    int exitStatus = 0;
    // What the program, or pkexec for it, wrote on its standard error.
    std::string errors;
};

// Starts a program with the superuser's rights and waits, without a time
// limit, for it to end. Blocks the calling thread: a window runs it on a
// worker thread of its own, so that it keeps drawing while the system asks
// for the password.
class IElevatedLauncher {
public:
    virtual ~IElevatedLauncher() = default;

    virtual ElevatedRun RunElevatedAndWait(const std::filesystem::path& program,
                                           const std::vector<std::string>& arguments,
                                           const std::filesystem::path& workingDirectory) = 0;
};

// The command line that starts program with the superuser's rights: the
// program itself when this process already has them, else through pkexec,
// which asks the user to authenticate. Empty when that is impossible (no
// pkexec) or program is not an absolute path, which pkexec insists on.
std::vector<std::string> ElevatedCommandLine(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments, bool runningAsRoot,
                                             const std::filesystem::path& pkexec);

// What pkexec's exit status (or the program's own, when it ran) means.
ElevatedRun::Outcome OutcomeOfExitStatus(int status, bool throughPkexec);

// The launcher of the running program: pkexec from the system's own
// directories when the effective user is not root, the program directly
// when it is.
class CElevatedLauncher : public IElevatedLauncher {
public:
    ElevatedRun RunElevatedAndWait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& workingDirectory) override;
};

}  // namespace Platform
