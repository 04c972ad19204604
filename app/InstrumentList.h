#pragma once

#include "Transport.h"
#include "platform/power/NoPowerNotices.h"
#include "usb/manager/USBMan.h"
#include "usb/manager/USBResult.h"
#include "usb/port/FactoryCallback.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <nlohmann/json.hpp>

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
// (only the one with the serial number asked for, if any) and every error it
// reported, as text or as one JSON document, and exits: 0 when it could look
// (even when it found none), 1 when the computer's USB cannot be reached. A
// device refused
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
    CInstrumentListApp(const TransportOptions& transport, const std::filesystem::path& systemRoot, bool json,
                       std::FILE* output);

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

private:
    void OnDeviceAdded(uint8_t slot) override;
    void OnDeviceRemoved(uint8_t slot) override;
    void OnDeviceError(uint8_t slot, Dromund::USB::USBResult result) override;
    void OnError(Dromund::USB::USBResult result) override;
    void OnPermissionDenied(const std::string& path, const std::string& node, Dromund::USB::USBResult result) override;

    size_t PresentInterfaceCount();
    void Answered();
    void PrintAndQuit();
    std::string Text(const std::vector<uint8_t>& slots) const;
    std::string Json(const std::vector<uint8_t>& slots) const;
    std::string AccessRuleAdvice() const;

    // A device that could not be asked: its path (empty for the bus as a
    // whole), its device node when known, the line --list prints and why.
    struct ListError {
        std::string path;
        std::string node;
        std::string line;
        Dromund::USB::USBResult result;
    };

    const TransportOptions transport;
    const std::filesystem::path systemRoot;
    const bool json;
    std::FILE* const output;
    std::unique_ptr<CUSBBackend> usbBackend;
    // A listing is over in a moment: the system's sleep does not concern it.
    Platform::CNoPowerNotices noSleepToFollow;
    std::unique_ptr<Dromund::USB::CUSBMan> manager;
    wxTimer deadline;
    size_t expected = 0;
    size_t answered = 0;
    std::vector<ListError> errors;
    std::set<uint8_t> refusedSlots;
    bool permissionRefused = false;
    bool printed = false;
    int exitCode = kExitListed;
};

// The lines --list prints for one identified instrument.
std::string DescribeInstrument(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info);
// The same in one line, for logs and time-stamped output.
std::string DescribeInstrumentInOneLine(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info);
// The same as JSON: slot, path, description, serialNumber, productId,
// runningProgram {mode, name, version, build}, hardwareRevision, bufferSize.
nlohmann::ordered_json InstrumentJson(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info);
