#include "InstrumentList.h"

#include "DriverCheck.h"
#include "UserTexts.h"
#include "engine/UpdateEngine.h"
#include "usb/Factory.h"
#include "usb/SupportedDrivers.h"
#include "usb/USBDeviceInfo.h"

namespace {

// Long enough for the manager to give up on a refused permission.
constexpr int kListDeadlineMs = Dromund::USB::CUSBMan::kPermissionRetryMs + 1000;

std::string Field(const char* name, const std::string& value)
{
    std::string line = "  ";
    line += name;
    line.resize(21, ' ');
    return line + value + "\n";
}

}  // namespace

std::string DescribeInstrument(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info)
{
    const wxString running = CUpdateEngine::ModeName(info.GetFirmwareKind()) + " " +
                             CUpdateEngine::FormatVersion(info.GetVendorValue4(), info.GetVendorValue5());
    return "slot " + std::to_string(info.GetSlot()) + ": " + path + "\n" +
           Field("description", info.GetDescription()) + Field("serial number", info.GetSerialNumber()) +
           Field("product ID", std::to_string(info.GetProductId())) + Field("running program", running.utf8_string()) +
           Field("hardware revision", std::to_string(info.GetHardwareRevision())) +
           Field("buffer size", std::to_string(info.GetBufferSize()) + " bytes");
}

CInstrumentListApp::CInstrumentListApp(const TransportOptions& transport, const std::filesystem::path& systemRoot,
                                       std::FILE* output)
    : transport(transport), systemRoot(systemRoot), output(output)
{
}

bool CInstrumentListApp::OnInit()
{
    // The toolkit's own OnInit is not called: main() has read the command line.
    usbBackend = std::make_unique<CUSBBackend>(transport);
    if (!usbBackend->StartError().empty()) {
        std::fprintf(output, "%s\n", usbBackend->StartError().c_str());
        exitCode = kExitNoUSB;
        printed = true;
        CallAfter([this] { ExitMainLoop(); });
        return true;
    }
    usbBackend->PlugInNow();
    Dromund::USB::IFactoryCallback* listener = this;
    manager = std::make_unique<Dromund::USB::CUSBMan>(listener, Dromund::USB::CFactory::kSlotCount,
                                                      usbBackend->Host(), noSleepToFollow);
    expected = PresentInterfaceCount();
    deadline.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PrintAndQuit(); });
    deadline.StartOnce(kListDeadlineMs);
    manager->Rescan();
    if (answered >= expected)
        CallAfter(&CInstrumentListApp::PrintAndQuit);
    return true;
}

int CInstrumentListApp::OnRun()
{
    wxAppConsole::OnRun();
    return exitCode;
}

int CInstrumentListApp::OnExit()
{
    deadline.Stop();
    manager.reset();
    usbBackend.reset();
    return wxAppConsole::OnExit();
}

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

void CInstrumentListApp::OnDeviceRemoved(uint8_t) {}

void CInstrumentListApp::OnDeviceError(uint8_t slot, Dromund::USB::USBResult result)
{
    errors.push_back(manager->GetDevicePath(slot) + ": " + Dromund::USB::CUSBMan::ResultText(result));
    refusedSlots.insert(slot);
    Answered();
}

void CInstrumentListApp::OnError(Dromund::USB::USBResult result)
{
    CallAfter([this, result] {
        errors.push_back(Dromund::USB::CUSBMan::ResultText(result));
        Answered();
    });
}

void CInstrumentListApp::OnPermissionDenied(const std::string& path, const std::string& node,
                                            Dromund::USB::USBResult result)
{
    errors.push_back(Dromund::USB::PermissionDeniedText(path, node, result));
    permissionRefused = true;
    Answered();
}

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
    std::string text;
    size_t found = 0;
    for (uint8_t slot = 0; slot < Dromund::USB::CFactory::kSlotCount; ++slot) {
        const Dromund::USB::CUSBDeviceInfo* info = manager->GetDeviceInfo(slot);
        // A refused device was not asked; its error line names it.
        if (info == nullptr || !manager->HasDevice(slot) || refusedSlots.count(slot) != 0)
            continue;
        text += DescribeInstrument(manager->GetDevicePath(slot), *info);
        ++found;
    }
    for (const std::string& error : errors)
        text += error + "\n";
    if (permissionRefused)
        text += UserTexts::AccessRuleAdvice(DriverCheck::InstallRuleCommand(systemRoot)).utf8_string() + "\n";
    if (found == 0 && errors.empty())
        text += "No instrument found.\n";
    std::fputs(text.c_str(), output);
    std::fflush(output);
    ExitMainLoop();
}
