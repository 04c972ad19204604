#pragma once

#include "platform/process/ChildProcess.h"
#include "platform/process/ElevatedLauncher.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace TestSupport {

// Stands in for the elevated launcher: records each call, lets the test look
// at the world while the program would run (onLaunch), then, when told to,
// runs the program without any elevation and waits for it.
class RecordingLauncher : public Platform::IElevatedLauncher {
public:
    struct Call {
        std::filesystem::path program;
        std::filesystem::path workingDirectory;
        Platform::ChildExit exit;  // when it was run
    };

    bool RunElevatedAndWait(const std::filesystem::path& program,
                            const std::filesystem::path& workingDirectory) override
    {
        calls.push_back({program, workingDirectory, {}});
        if (onLaunch)
            onLaunch(program);
        if (runProgram)
            calls.back().exit = Platform::RunAndWait({program.string()}, workingDirectory);
        return startSucceeds;
    }

    std::function<void(const std::filesystem::path& program)> onLaunch;
    bool runProgram = false;
    bool startSucceeds = true;
    std::vector<Call> calls;
};

}  // namespace TestSupport
