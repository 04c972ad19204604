#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Platform {

// Starts a program with the superuser's rights and waits, without a time
// limit, for it to end. Blocks the calling thread; the program's exit
// status is not the caller's business.
class IElevatedLauncher {
public:
    virtual ~IElevatedLauncher() = default;

    // False when it could not be started at all.
    virtual bool RunElevatedAndWait(const std::filesystem::path& program,
                                    const std::filesystem::path& workingDirectory) = 0;
};

// The command line that starts program with the superuser's rights: the
// program itself when this process already has them, else through pkexec,
// which asks the user to authenticate. Empty when that is impossible (no
// pkexec) or program is not an absolute path, which pkexec insists on.
std::vector<std::string> ElevatedCommandLine(const std::filesystem::path& program, bool runningAsRoot,
                                             const std::filesystem::path& pkexec);

// The launcher of the running program: pkexec from the system's own
// directories when the effective user is not root, the program directly
// when it is.
class CElevatedLauncher : public IElevatedLauncher {
public:
    bool RunElevatedAndWait(const std::filesystem::path& program,
                            const std::filesystem::path& workingDirectory) override;
};

}  // namespace Platform
