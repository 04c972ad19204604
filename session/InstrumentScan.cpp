/*
 * Takes one look at the USB by counting. Start counts the interfaces present and has the manager
 * scan; a device added, failed, not identified or refused, or an error of the bus, is one answer.
 * When the answers reach the count, or the deadline passes first, Finish picks the instruments
 * from the manager's slots and hands the result to done. Answers queue Finish instead of calling
 * it, so done never runs inside a manager callback.
 */
#include "InstrumentScan.h"

#include "UserTexts.h"

#include "usb/identification/SupportedDrivers.h"
#include "usb/port/Factory.h"

namespace {

// Long enough for the manager to give up on a refused permission.
constexpr int kScanDeadlineMs = Dromund::USB::CUSBMan::kPermissionRetryMs + 1000;

}  // namespace

CInstrumentScan::CInstrumentScan(const TransportOptions& transport, Done done)
    : transport(transport), done(std::move(done))
{
    deadline.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Finish(); });
}

CInstrumentScan::~CInstrumentScan()
{
    deadline.Stop();
    // The manager goes before the backend whose host it was given, and while the members its
    // callbacks use, some declared after it, still exist.
    manager.reset();
    usbBackend.reset();
}

void CInstrumentScan::Start()
{
    usbBackend = std::make_unique<CUSBBackend>(transport);
    if (!usbBackend->StartError().empty()) {
        result.startError = usbBackend->StartError();
        // No manager exists on this path, so Finish skips the slots and delivers only the start
        // error.
        CallAfter(&CInstrumentScan::Finish);
        return;
    }
    usbBackend->PlugInNow();
    Dromund::USB::IFactoryCallback* listener = this;
    manager = std::make_unique<Dromund::USB::CUSBMan>(listener, Dromund::USB::CFactory::kSlotCount, usbBackend->Host(),
                                                      noSleepToFollow);
    // Counted before the scan: with expected still 0, the first answer would already end the look.
    expected = PresentInterfaceCount();
    deadline.StartOnce(kScanDeadlineMs);
    manager->Rescan();
    // With no interface present no device may ever answer, and 0 >= 0 ends the look at once
    // instead of at the deadline.
    if (answered >= expected)
        CallAfter(&CInstrumentScan::Finish);
}

size_t CInstrumentScan::PresentInterfaceCount()
{
    size_t count = 0;
    for (const Dromund::USB::SupportedDriver& driver : Dromund::USB::SupportedDrivers()) {
        std::vector<std::string> paths;
        // A class whose listing fails adds nothing to the count.
        if (usbBackend->Host().ListInterfaces(driver.interfaceClass.ToString(), &paths) == 0)
            count += paths.size();
    }
    return count;
}

Dromund::USB::DeviceFilter CInstrumentScan::Updatable() const
{
    // The serial number is compared apart, to name the instruments left out.
    TransportOptions anyOne = transport;
    anyOne.serialNumber.clear();
    return InstrumentFilter(anyOne);
}

void CInstrumentScan::OnDeviceAdded(uint8_t)
{
    Answered();
}

void CInstrumentScan::OnDeviceRemoved(uint8_t) {}

void CInstrumentScan::OnDeviceError(uint8_t slot, Dromund::USB::USBResult error)
{
    const std::string path = manager->GetDevicePath(slot);
    result.errors.push_back({path, "", path + ": " + Dromund::USB::CUSBMan::ResultText(error), error});
    unlistedSlots.insert(slot);
    Answered();
}

void CInstrumentScan::OnDeviceNotIdentified(uint8_t slot)
{
    unlistedSlots.insert(slot);
    const Dromund::USB::CUSBDeviceInfo* info = manager->GetDeviceInfo(slot);
    // Only a device an update would take is reported as an error; another one still counts as an
    // answer, or the look would last until the deadline.
    if (info != nullptr && info->Matches(Updatable())) {
        const std::string path = manager->GetDevicePath(slot);
        result.errors.push_back(
            {path, "", path + ": " + UserTexts::NotIdentifiedReason().utf8_string(), Dromund::USB::USBResult{}, true});
        result.notIdentified = true;
    }
    Answered();
}

void CInstrumentScan::OnError(Dromund::USB::USBResult error)
{
    // The result and the count have no lock, so both change on the GUI thread only.
    CallAfter([this, error] {
        result.errors.push_back({"", "", Dromund::USB::CUSBMan::ResultText(error), error});
        Answered();
    });
}

void CInstrumentScan::OnPermissionDenied(const std::string& path, const std::string& node,
                                         Dromund::USB::USBResult error)
{
    result.errors.push_back({path, node, Dromund::USB::PermissionDeniedText(path, node, error), error});
    result.permissionRefused = true;
    Answered();
}

void CInstrumentScan::Answered()
{
    // With 2 expected, the second answer queues Finish and a third queues it again.
    if (++answered >= expected)
        CallAfter(&CInstrumentScan::Finish);
}

void CInstrumentScan::Finish()
{
    // The timer and several queued calls can each get here; the first one delivers the result and
    // the rest do nothing.
    if (finished)
        return;
    finished = true;
    deadline.Stop();
    if (manager) {
        // Only what an update would take: another of the maker's devices
        // with a vendor interface is not one.
        const Dromund::USB::DeviceFilter updatable = Updatable();
        for (uint8_t slot = 0; slot < Dromund::USB::CFactory::kSlotCount; ++slot) {
            const Dromund::USB::CUSBDeviceInfo* info = manager->GetDeviceInfo(slot);
            // A refused device was not asked, one not identified told too
            // little; the error names each.
            if (info == nullptr || !manager->HasDevice(slot) || unlistedSlots.count(slot) != 0 ||
                !info->Matches(updatable))
                continue;
            if (!transport.serialNumber.empty() && info->GetSerialNumber() != transport.serialNumber) {
                result.otherSerialNumbers.push_back(info->GetSerialNumber());
                continue;
            }
            result.instruments.push_back({manager->GetDevicePath(slot), *info});
        }
    }
    done(result);
}
