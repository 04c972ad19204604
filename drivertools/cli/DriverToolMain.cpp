// korvel-drivertool: one subcommand per exported driver tool. Prints the
// tool's log lines and exits with its result code.
#include "drivertools/DriverResults.h"
#include "drivertools/SystemDriverTools.h"
#include "platform/process/Caller.h"
#include "platform/setup/WideText.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace Dromund::DriverTools;
using Platform::Setup::ToWide;

// A bare file name on the command line means a file here, not one in the
// driver store, so the INF argument is made absolute before it is handed on.
std::wstring InfArgument(const std::string& path)
{
    // The overload with an error code does not throw. If the working directory cannot be
    // determined, the path goes on as it was typed; otherwise "korvel.inf" given in /tmp becomes
    // "/tmp/korvel.inf".
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return ToWide(error ? path : absolute.string());
}

}  // namespace

// Parsing only chooses the tool: the callback of the chosen subcommand stores a function in
// `tool`, and that function runs in the last statement, after the check of --root. Nothing on the
// system is changed before then.
int main(int argc, char** argv)
{
    CLI::App app{
        "Checks, removes and installs the Korvel USB drivers.\n"
        "Exit codes: 0 success, 1 installed driver older or missing, 2 installed driver\n"
        "current (rescan: failure), 4 reboot needed, 5 dummy, 6 failure."};
    // Exactly one subcommand must be given, so `tool` is set whenever parsing succeeds.
    app.require_subcommand(1);
    std::string root;
    app.add_option("--root", root,
                   "act on the system below DIR instead of / (for tests; refused through pkexec or sudo)")
        ->type_name("DIR");
    // One variable serves the DATE and the INF argument alike, which works because only one
    // subcommand is accepted. The stored functions refer to it and read it when they run, so it
    // has to live until the end of main.
    std::string argument;
    std::function<int(CDriverTools&)> tool;

    // The callbacks run after this lambda has returned. Their reference to `generation` then still
    // leads to the object the caller passed, so that object must outlive the parse and the run; a
    // temporary would not do.
    auto versionCheck = [&](const char* name, const char* description, const DriverGeneration& generation) {
        app.add_subcommand(name, description)
            ->callback(
                [&] { tool = [&](CDriverTools& tools) { return tools.VersionCheck(generation, ToWide(argument)); }; })
            ->add_option("DATE", argument, "the packaged driver's date, month/day/year")
            ->required();
    };
    versionCheck("winusb-version-check", "Compare the installed WinUSB driver with DATE", WinUSBGeneration());
    versionCheck("usb64-version-check", "Compare the installed 64-bit USB driver with DATE", USB64Generation());
    versionCheck("cd-version-check", "Compare the installed composite-device driver with DATE",
                 CompositeDeviceGeneration());

    auto removal = [&](const char* name, const char* description, const DriverGeneration& generation) {
        app.add_subcommand(name, description)->callback([&] {
            tool = [&](CDriverTools& tools) { return tools.RemoveGeneration(generation); };
        });
    };
    removal("remove-winusb", "Remove the WinUSB driver's devices, packages and udev rules", WinUSBGeneration());
    removal("remove-usb64", "Remove the 64-bit USB driver's devices and packages", USB64Generation());
    removal("remove-cd", "Remove the composite-device driver's devices and packages", CompositeDeviceGeneration());
    app.add_subcommand("rescan", "Ask the system to enumerate its USB devices again")->callback([&] {
        tool = [](CDriverTools& tools) { return tools.RescanPlugAndPlayDevices(); };
    });
    app.add_subcommand("dummy", "Do nothing; exits with 5")->callback([&] {
        // Unlike the exported Dummy, this one runs through RunOnSystem, so the store and the
        // device tree are set up before it answers 5.
        tool = [](CDriverTools&) { return kDummyResult; };
    });
    app.add_subcommand("install-driver", "Add the driver package INF and make present devices take it")
        ->callback([&] { tool = [&](CDriverTools& tools) { return tools.InstallDriver(InfArgument(argument)); }; })
        ->add_option("INF", argument, "path of the package's INF file")
        ->required();

    // Leaves main at once for --help or a command line that does not parse, with CLI11's own exit
    // code instead of a tool's.
    CLI11_PARSE(app, argc, argv);
    // Whoever asked pkexec or sudo for the rights would choose which store
    // and which devices root changes.
    if (!root.empty() && Platform::ActsOnSomeoneElsesBehalf()) {
        std::fprintf(stderr,
                     "korvel-drivertool: --root is refused when the tool runs on someone else's behalf (through "
                     "pkexec or sudo, or with borrowed rights). Nothing was done.\n");
        return kFailure;
    }
    // An empty `root` stands for the running system. The tool's code becomes the exit code
    // unchanged.
    return RunOnSystem(Platform::Setup::CSystemPlaces::ForThisProcess(root), tool);
}
