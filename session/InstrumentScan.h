#pragma once

#include "USBBackend.h"
#include "platform/power/NoPowerNotices.h"
#include "protocol/instrument/USBDeviceInfo.h"
#include "usb/manager/USBMan.h"
#include "usb/manager/USBResult.h"
#include "usb/port/FactoryCallback.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// One look at the USB for instruments, as --list takes it: every device the
// USB manager identified that an update would take (InstrumentFilter; only
// the one with the serial number asked for, if any) and every error it
// reported. A device refused for lack of permission
// is waited for while the manager asks again, so that it is found or its
// error reported instead of silently missing. GUI thread only; the manager's
// OnError may come from its listener thread and is handed over.
class CInstrumentScan : public wxEvtHandler, private Dromund::USB::IFactoryCallback {
public:
    struct Found {
        std::string path;
        Dromund::USB::CUSBDeviceInfo info;
    };
    // A device that could not be asked, or an instrument that did not
    // identify itself: its path (empty for the bus as a whole), its device
    // node when known, the line that names it and why (no USB result for
    // one not identified).
    struct Error {
        std::string path;
        std::string node;
        std::string line;
        Dromund::USB::USBResult result;
        bool notIdentified = false;
    };
    struct Result {
        // Why the computer's USB cannot be reached; empty when it could look.
        std::string startError;
        std::vector<Found> instruments;
        // The serial numbers of the instruments left out because another
        // one was asked for.
        std::vector<std::string> otherSerialNumbers;
        std::vector<Error> errors;
        bool permissionRefused = false;
        bool notIdentified = false;
    };
    using Done = std::function<void(const Result& result)>;

    CInstrumentScan(const TransportOptions& transport, Done done);
    ~CInstrumentScan() override;

    // Looks; done is called once, from the event loop.
    void Start();

private:
    void OnDeviceAdded(uint8_t slot) override;
    void OnDeviceRemoved(uint8_t slot) override;
    void OnDeviceError(uint8_t slot, Dromund::USB::USBResult result) override;
    void OnDeviceNotIdentified(uint8_t slot) override;
    void OnError(Dromund::USB::USBResult result) override;
    void OnPermissionDenied(const std::string& path, const std::string& node, Dromund::USB::USBResult result) override;

    size_t PresentInterfaceCount();
    // What an update would take, whatever its serial number.
    Dromund::USB::DeviceFilter Updatable() const;
    void Answered();
    void Finish();

    const TransportOptions transport;
    Done done;
    std::unique_ptr<CUSBBackend> usbBackend;
    // A look is over in a moment: the system's sleep does not concern it.
    Platform::CNoPowerNotices noSleepToFollow;
    std::unique_ptr<Dromund::USB::CUSBMan> manager;
    wxTimer deadline;
    size_t expected = 0;
    size_t answered = 0;
    Result result;
    // Not listed: refused, or not identified.
    std::set<uint8_t> unlistedSlots;
    bool finished = false;
};
