#include "InstrumentList.h"

#include "DriverCheck.h"
#include "UserTexts.h"
#include "engine/UpdateEngine.h"
#include "protocol/instrument/USBDeviceInfo.h"
#include "usb/identification/SupportedDrivers.h"
#include "usb/port/Factory.h"

namespace {

// Long enough for the manager to give up on a refused permission.
constexpr int kListDeadlineMs = Dromund::USB::CUSBMan::kPermissionRetryMs + 1000;

// Pads the indented name to 21 characters so that the values line up: "serial number" takes 15
// with its indent and gets 6 spaces. A name of more than 19 characters would be cut short by the
// resize.
std::string Field(const char* name, const std::string& value)
{
    std::string line = "  ";
    line += name;
    line.resize(21, ' ');
    return line + value + "\n";
}

// Both text forms get the program from here, so they cannot disagree. Vendor values 4 and 5 are
// what InstrumentJson writes as version and build.
std::string RunningProgram(const Dromund::USB::CUSBDeviceInfo& info)
{
    return (CUpdateEngine::ModeName(info.GetFirmwareKind()) + " " +
            CUpdateEngine::FormatVersion(info.GetVendorValue4(), info.GetVendorValue5()))
        .utf8_string();
}

}  // namespace

std::string DescribeInstrument(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info)
{
    const std::string running = RunningProgram(info);
    return "slot " + std::to_string(info.GetSlot()) + ": " + path + "\n" + Field("description", info.GetDescription()) +
           Field("serial number", info.GetSerialNumber()) + Field("product ID", std::to_string(info.GetProductId())) +
           Field("running program", running) + Field("hardware revision", std::to_string(info.GetHardwareRevision())) +
           Field("buffer size", std::to_string(info.GetBufferSize()) + " bytes");
}

std::string DescribeInstrumentInOneLine(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info)
{
    return info.GetDescription() + ", serial number " + info.GetSerialNumber() + ", product ID " +
           std::to_string(info.GetProductId()) + ", running " + RunningProgram(info) + ", hardware revision " +
           std::to_string(info.GetHardwareRevision()) + ", buffer size " + std::to_string(info.GetBufferSize()) +
           " bytes, at " + path;
}

nlohmann::ordered_json InstrumentJson(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info)
{
    // Braces holding only pairs that start with a string become a JSON object, and ordered_json
    // keeps the keys in the order written here.
    return {{"slot", info.GetSlot()},
            {"path", path},
            {"description", info.GetDescription()},
            {"serialNumber", info.GetSerialNumber()},
            {"productId", info.GetProductId()},
            {"runningProgram",
             {{"mode", info.GetFirmwareKind()},
              {"name", CUpdateEngine::ModeName(info.GetFirmwareKind()).utf8_string()},
              {"version", info.GetVendorValue4()},
              {"build", info.GetVendorValue5()}}},
            {"hardwareRevision", info.GetHardwareRevision()},
            {"bufferSize", info.GetBufferSize()}};
}

CInstrumentListApp::CInstrumentListApp(const TransportOptions& transport, const std::filesystem::path& systemRoot,
                                       bool json, std::FILE* output)
    : transport(transport), systemRoot(systemRoot), json(json), output(output)
{
}

bool CInstrumentListApp::OnInit()
{
    // The toolkit's own OnInit is not called: main() has read the command line.
    usbBackend = std::make_unique<CUSBBackend>(transport);
    // There is no main loop to leave yet, so the exit is queued for when it runs. OnInit still
    // returns true, because false would end the program before OnRun could return kExitNoUSB.
    if (!usbBackend->StartError().empty()) {
        if (json)
            std::fprintf(output, "%s\n", nlohmann::ordered_json{{"error", usbBackend->StartError()}}.dump().c_str());
        else
            std::fprintf(output, "%s\n", usbBackend->StartError().c_str());
        exitCode = kExitNoUSB;
        printed = true;
        CallAfter([this] { ExitMainLoop(); });
        return true;
    }
    usbBackend->PlugInNow();
    // The callback interface is a private base, so the conversion from `this` has to happen inside
    // the class; std::make_unique could not do it.
    Dromund::USB::IFactoryCallback* listener = this;
    manager = std::make_unique<Dromund::USB::CUSBMan>(listener, Dromund::USB::CFactory::kSlotCount, usbBackend->Host(),
                                                      noSleepToFollow);
    // Must be known before Rescan: with `expected` still 0, the first answer would give 1 >= 0 and
    // queue the printing too early.
    expected = PresentInterfaceCount();
    deadline.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PrintAndQuit(); });
    // Ends the listing when an interface does not answer; whatever has come in by then is printed.
    deadline.StartOnce(kListDeadlineMs);
    manager->Rescan();
    // With no interface present, 0 >= 0 ends the listing at once instead of at the deadline. If
    // the answers already came during Rescan, this queues a second PrintAndQuit, which `printed`
    // turns away.
    if (answered >= expected)
        CallAfter(&CInstrumentListApp::PrintAndQuit);
    return true;
}

int CInstrumentListApp::OnRun()
{
    // The main loop's own return value is dropped; the exit code was settled in OnInit.
    wxAppConsole::OnRun();
    return exitCode;
}

int CInstrumentListApp::OnExit()
{
    // The manager works on the host that belongs to usbBackend, so it has to be destroyed first.
    // The timer is stopped before either, as its handler uses the manager.
    deadline.Stop();
    manager.reset();
    usbBackend.reset();
    return wxAppConsole::OnExit();
}

// Adds up the paths of every supported driver's interface class: two paths for one and one for
// another make 3 answers to wait for. A class whose listing fails adds nothing.
size_t CInstrumentListApp::PresentInterfaceCount()
{
    size_t count = 0;
    for (const Dromund::USB::SupportedDriver& driver : Dromund::USB::SupportedDrivers()) {
        std::vector<std::string> paths;
        if (usbBackend->Host().ListInterfaces(driver.interfaceClass.ToString(), &paths) == 0)
            count += paths.size();
    }
    return count;
}

void CInstrumentListApp::OnDeviceAdded(uint8_t)
{
    Answered();
}

// Neither counts as an answer nor lowers `expected`; PrintAndQuit asks HasDevice and leaves the
// slot out if its device has gone.
void CInstrumentListApp::OnDeviceRemoved(uint8_t) {}

void CInstrumentListApp::OnDeviceError(uint8_t slot, Dromund::USB::USBResult result)
{
    const std::string path = manager->GetDevicePath(slot);
    errors.push_back({path, "", path + ": " + Dromund::USB::CUSBMan::ResultText(result), result});
    refusedSlots.insert(slot);
    Answered();
}

void CInstrumentListApp::OnError(Dromund::USB::USBResult result)
{
    // `errors` and `answered` have no lock, so both are touched only after the call has reached
    // the GUI thread. The result is captured by value because it must outlast this call.
    CallAfter([this, result] {
        errors.push_back({"", "", Dromund::USB::CUSBMan::ResultText(result), result});
        Answered();
    });
}

void CInstrumentListApp::OnPermissionDenied(const std::string& path, const std::string& node,
                                            Dromund::USB::USBResult result)
{
    // No slot comes with this report, so nothing is added to refusedSlots. The flag makes the
    // advice appear once, however many devices were refused.
    errors.push_back({path, node, Dromund::USB::PermissionDeniedText(path, node, result), result});
    permissionRefused = true;
    Answered();
}

// Queues the printing rather than calling it, so that the manager's callback returns before its
// slots are read. Answers beyond the expected number queue further calls, which do nothing once
// `printed` is set.
void CInstrumentListApp::Answered()
{
    if (++answered >= expected)
        CallAfter(&CInstrumentListApp::PrintAndQuit);
}

void CInstrumentListApp::PrintAndQuit()
{
    if (printed)
        return;
    printed = true;
    deadline.Stop();
    std::vector<uint8_t> slots;
    for (uint8_t slot = 0; slot < Dromund::USB::CFactory::kSlotCount; ++slot) {
        const Dromund::USB::CUSBDeviceInfo* info = manager->GetDeviceInfo(slot);
        // A refused device was not asked; its error line names it.
        if (info == nullptr || !manager->HasDevice(slot) || refusedSlots.count(slot) != 0)
            continue;
        // The filter applies to identified instruments only; errors are printed whatever serial
        // number was asked for, as ListError carries none.
        if (!transport.serialNumber.empty() && info->GetSerialNumber() != transport.serialNumber)
            continue;
        slots.push_back(slot);
    }
    std::fputs((json ? Json(slots) : Text(slots)).c_str(), output);
    std::fflush(output);
    ExitMainLoop();
}

std::string CInstrumentListApp::Text(const std::vector<uint8_t>& slots) const
{
    std::string text;
    for (const uint8_t slot : slots)
        text += DescribeInstrument(manager->GetDevicePath(slot), *manager->GetDeviceInfo(slot));
    for (const ListError& error : errors)
        text += error.line + "\n";
    if (permissionRefused)
        text += AccessRuleAdvice() + "\n";
    // Also printed when instruments are connected but none has the serial number asked for. Any
    // recorded error suppresses it.
    if (slots.empty() && errors.empty())
        text += "No instrument found.\n";
    return text;
}

std::string CInstrumentListApp::AccessRuleAdvice() const
{
    return UserTexts::AccessRuleAdvice(DriverCheck::InstallRuleCommand(systemRoot)).utf8_string();
}

std::string CInstrumentListApp::Json(const std::vector<uint8_t>& slots) const
{
    // Both arrays are there even when empty, so a reader can loop over them without testing for
    // the keys; "advice" appears only after a refused permission.
    nlohmann::ordered_json document = {{"instruments", nlohmann::ordered_json::array()},
                                       {"errors", nlohmann::ordered_json::array()}};
    for (const uint8_t slot : slots)
        document["instruments"].push_back(InstrumentJson(manager->GetDevicePath(slot), *manager->GetDeviceInfo(slot)));
    for (const ListError& error : errors) {
        nlohmann::ordered_json entry;
        // An error of the bus as a whole has neither path nor node, and the keys are then left out
        // instead of being written as empty strings.
        if (!error.path.empty())
            entry["path"] = error.path;
        if (!error.node.empty())
            entry["node"] = error.node;
        entry["code"] = error.result.code;
        entry["systemError"] = error.result.systemError;
        entry["text"] = Dromund::USB::CUSBMan::ResultText(error.result);
        document["errors"].push_back(entry);
    }
    if (permissionRefused)
        document["advice"] = AccessRuleAdvice();
    return document.dump(2) + "\n";
}
