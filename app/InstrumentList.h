#pragma once

#include "Transport.h"
#include "platform/power/NoPowerNotices.h"
#include "usb/FactoryCallback.h"
#include "usb/USBMan.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Dromund::USB {
class CUSBDeviceInfo;
}

// --list: scans once, prints every instrument the USB manager identified
// and every error it reported, and exits: 0 when it could look (even when it
// found none), 1 when the computer's USB cannot be reached. A device refused
// for lack of permission is waited for while the manager asks again, so that
// it is listed or its error printed instead of silently missing.
// GUI thread only (the thread of the console event loop); the manager's
// OnError may come from its listener thread and is handed over.
class CInstrumentListApp : public wxAppConsole, private Dromund::USB::IFactoryCallback {
public:
    static constexpr int kExitListed = 0;
    static constexpr int kExitNoUSB = 1;

    // systemRoot: where the installed driver installer is looked for, to
    // name it when a device is refused; empty for the system itself.
    CInstrumentListApp(const TransportOptions& transport, const std::filesystem::path& systemRoot, std::FILE* output);

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

private:
    void OnDeviceAdded(uint8_t slot) override;
    void OnDeviceRemoved(uint8_t slot) override;
    void OnDeviceError(uint8_t slot, Dromund::USB::USBResult result) override;
    void OnError(Dromund::USB::USBResult result) override;
    void OnPermissionDenied(const std::string& path, const std::string& node,
                            Dromund::USB::USBResult result) override;

    size_t PresentInterfaceCount();
    void Answered();
    void PrintAndQuit();

    const TransportOptions transport;
    const std::filesystem::path systemRoot;
    std::FILE* const output;
    std::unique_ptr<CUSBBackend> usbBackend;
    // A listing is over in a moment: the system's sleep does not concern it.
    Platform::CNoPowerNotices noSleepToFollow;
    std::unique_ptr<Dromund::USB::CUSBMan> manager;
    wxTimer deadline;
    size_t expected = 0;
    size_t answered = 0;
    std::vector<std::string> errors;
    std::set<uint8_t> refusedSlots;
    bool permissionRefused = false;
    bool printed = false;
    int exitCode = kExitListed;
};

// The lines --list prints for one identified instrument.
std::string DescribeInstrument(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info);
