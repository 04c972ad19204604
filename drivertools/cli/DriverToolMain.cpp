// korvel-drivertool: one subcommand per exported driver tool. Prints the
// tool's log lines and exits with its result code.
#include "drivertools/KorvelDriverTools.h"
#include "platform/setup/WideText.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using Dromund::Setup::ToWide;

// A bare file name on the command line means a file here, not one in the
// driver store, so the INF argument is made absolute before it is handed on.
std::wstring InfArgument(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return ToWide(error ? path : absolute.string());
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Checks, removes and installs the Korvel USB drivers.\n"
                 "Exit codes: 0 success, 1 installed driver older or missing, 2 installed driver\n"
                 "current (rescan: failure), 4 reboot needed, 5 dummy, 6 failure."};
    app.require_subcommand(1);
    std::string argument;
    std::function<int()> tool;

    auto versionCheck = [&](const char* name, const char* description, int32_t (*check)(const wchar_t*)) {
        app.add_subcommand(name, description)
            ->callback([&, check] { tool = [&, check] { return check(ToWide(argument).c_str()); }; })
            ->add_option("DATE", argument, "the packaged driver's date, month/day/year")
            ->required();
    };
    versionCheck("winusb-version-check", "Compare the installed WinUSB driver with DATE", KorvelWinUSBVersionCheck);
    versionCheck("usb64-version-check", "Compare the installed 64-bit USB driver with DATE", KorvelUSB64VersionCheck);
    versionCheck("cd-version-check", "Compare the installed composite-device driver with DATE", KorvelCDVersionCheck);

    auto simple = [&](const char* name, const char* description, int32_t (*run)()) {
        app.add_subcommand(name, description)->callback([&, run] { tool = run; });
    };
    simple("remove-winusb", "Remove the WinUSB driver's devices and packages", RemoveKorvelWinUSB);
    simple("remove-usb64", "Remove the 64-bit USB driver's devices and packages", RemoveKorvelUSB64);
    simple("remove-cd", "Remove the composite-device driver's devices and packages", RemoveKorvelCD);
    simple("rescan", "Ask the system to enumerate its USB devices again", RescanPlugAndPlayDevices);
    simple("dummy", "Do nothing; exits with 5", Dummy);

    app.add_subcommand("install-driver", "Add the driver package INF and make present devices take it")
        ->callback([&] { tool = [&] { return InstallDriver(InfArgument(argument).c_str()); }; })
        ->add_option("INF", argument, "path of the package's INF file")
        ->required();

    CLI11_PARSE(app, argc, argv);
    return tool();
}
