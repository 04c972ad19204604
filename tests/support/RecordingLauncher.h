#pragma once

#include "platform/process/ChildProcess.h"
#include "platform/process/ElevatedLauncher.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

// Stands in for the elevated launcher: records each call, lets the test look
// at the world while the program would run (onLaunch), then, when told to,
// runs the program without any elevation and waits for it; otherwise it
// answers with `answer`. Called on the window's installer thread: the test
// reads `calls` once the window has the result.
class RecordingLauncher : public Platform::IElevatedLauncher {
public:
    struct Call {
        std::filesystem::path program;
        std::vector<std::string> arguments;
        std::filesystem::path workingDirectory;
        Platform::ChildExit exit;  // when it was run
    };

    Platform::ElevatedRun RunElevatedAndWait(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments,
                                             const std::filesystem::path& workingDirectory) override
    {
        calls.push_back({program, arguments, workingDirectory, {}});
        if (onLaunch)
            onLaunch(program);
        if (!runProgram)
            return answer;
        std::vector<std::string> command{program.string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Call& call = calls.back();
        call.exit = Platform::RunAndWaitCapturingErrors(command, workingDirectory);
        Platform::ElevatedRun run;
        run.outcome = call.exit.startError == 0 ? Platform::ElevatedRun::Outcome::Ended
                                                : Platform::ElevatedRun::Outcome::NotStarted;
        run.exitStatus = call.exit.status;
        run.errors = call.exit.errors;
        return run;
    }

    std::function<void(const std::filesystem::path& program)> onLaunch;
    bool runProgram = false;
    Platform::ElevatedRun answer{Platform::ElevatedRun::Outcome::Ended, 0, {}};
    std::vector<Call> calls;
};

}  // namespace TestSupport
