#include "SysfsDeviceTree.h"

#include "FileBytes.h"
#include "WideText.h"
#include "platform/process/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace Platform::Setup {

namespace {

constexpr const wchar_t* kSetupClass = L"USB";
constexpr size_t kMaxAttributeBytes = 4096;

// Gives nullopt for a failed read of whatever cause, including a value over kMaxAttributeBytes.
// The newline at the end of the value is dropped, so callers can check its length.
std::optional<std::string> ReadAttribute(const fs::path& device, const char* name)
{
    std::string value;
    if (ReadFileBytes(device / name, &value, kMaxAttributeBytes) != 0)
        return std::nullopt;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' '))
        value.pop_back();
    return value;
}

// A hexadecimal attribute of at most `digits` digits, as sysfs writes idVendor
// ("3a7e") or bDeviceClass ("ff").
std::optional<unsigned> ReadHexAttribute(const fs::path& device, const char* name, size_t digits)
{
    const auto text = ReadAttribute(device, name);
    if (!text || text->empty() || text->size() > digits ||
        text->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    // The checks above leave plain hex digits, so strtoul meets no sign, blank or 0x prefix, and
    // the few digits allowed cannot overflow.
    return static_cast<unsigned>(std::strtoul(text->c_str(), nullptr, 16));
}

// A serial number can stand in an instance ID only when it cannot be taken
// for a separator.
bool UsableSerial(const std::string& serial)
{
    // Bytes of 0x80 and above fail whether char is signed or not: they are negative in one case
    // and beyond 0x7F in the other.
    return !serial.empty() && std::all_of(serial.begin(), serial.end(),
                                          [](char c) { return c > ' ' && c < 0x7F && c != '\\' && c != ','; });
}

// The format may use up to three unsigned conversions; printf ignores arguments left over, so
// shorter formats can share this. Longer output would be cut at 63 characters.
std::wstring Format(const char* format, unsigned a, unsigned b, unsigned c = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return ToWide(text);
}

// Vendor and product are required, while the other numbers fall back to 0 when missing or
// malformed.
std::optional<CPresentDevice> ReadDevice(const fs::path& path, const std::string& name)
{
    const auto vendor = ReadHexAttribute(path, "idVendor", 4);
    const auto product = ReadHexAttribute(path, "idProduct", 4);
    if (!vendor || !product)
        return std::nullopt;
    const unsigned revision = ReadHexAttribute(path, "bcdDevice", 4).value_or(0);
    const unsigned deviceClass = ReadHexAttribute(path, "bDeviceClass", 2).value_or(0);
    const unsigned subClass = ReadHexAttribute(path, "bDeviceSubClass", 2).value_or(0);
    const unsigned protocol = ReadHexAttribute(path, "bDeviceProtocol", 2).value_or(0);
    const std::string serial = ReadAttribute(path, "serial").value_or("");

    CPresentDevice device;
    device.systemName = name;
    device.setupClass = kSetupClass;
    const std::wstring base = Format("USB\\VID_%04X&PID_%04X", *vendor, *product);
    // Without a usable serial the entry name takes its place: vendor 3a7e, product 0001 and entry
    // 1-1 give USB\VID_3A7E&PID_0001\1-1. Such an ID changes when the device moves to another
    // port.
    device.instanceId = base + L"\\" + ToWide(UsableSerial(serial) ? serial : name);
    // Both ID lists run from the most specific to the most general.
    device.hardwareIds = {Format("USB\\VID_%04X&PID_%04X&REV_%04X", *vendor, *product, revision), base};
    device.compatibleIds = {
        Format("USB\\Class_%02X&SubClass_%02X&Prot_%02X", deviceClass, subClass, protocol),
        Format("USB\\Class_%02X&SubClass_%02X", deviceClass, subClass),
        Format("USB\\Class_%02X", deviceClass, 0),
    };
    return device;
}

}  // namespace

CSysfsDeviceTree::CSysfsDeviceTree(fs::path root, fs::path udevadm, fs::path processes, fs::path deviceNodes)
    : root(std::move(root)),
      udevadm(std::move(udevadm)),
      processes(std::move(processes)),
      deviceNodes(std::move(deviceNodes))
{
}

// Built on root, so a directory with the same layout can stand in for the real sysfs.
fs::path CSysfsDeviceTree::DevicesDirectory() const
{
    return root / "bus" / "usb" / "devices";
}

// Entries with a colon are interfaces ("1-1:1.0"); the others are devices,
// root hubs ("usb1") included.
int CSysfsDeviceTree::ListPresentDevices(std::vector<CPresentDevice>* devices)
{
    devices->clear();
    std::error_code error;
    fs::directory_iterator entry(DevicesDirectory(), error);
    if (error == std::errc::no_such_file_or_directory)
        return 0;  // no USB subsystem: nothing is plugged in
    if (error)
        return error.value();
    // A failed increment sets error and turns the iterator into the end one, so the loop stops and
    // the check after it reports the failure.
    for (; entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.find(':') != std::string::npos)
            continue;
        if (auto device = ReadDevice(entry->path(), name))
            devices->push_back(std::move(*device));
    }
    if (error)
        return error.value();
    // Directory order is unspecified, so sorting gives a stable result. Names compare as text:
    // 1-10 comes before 1-2.
    std::sort(devices->begin(), devices->end(),
              [](const CPresentDevice& a, const CPresentDevice& b) { return a.systemName < b.systemName; });
    return 0;
}

bool CSysfsDeviceTree::HasSetupClass(std::wstring_view name)
{
    // The answer does not depend on which devices are plugged in.
    return EqualsIgnoringCase(name, kSetupClass);
}

// The device itself stays in the tree; its interfaces lose their drivers and get them back.
CDeviceChange CSysfsDeviceTree::RemoveDevice(const CPresentDevice& device)
{
    return Rebind(device);
}

CDeviceChange CSysfsDeviceTree::ChangeProperties(const CPresentDevice& device)
{
    return Rebind(device);
}

// Every interface is tried even when one fails, so one stuck interface does
// not leave the others without their driver.
CDeviceChange CSysfsDeviceTree::Rebind(const CPresentDevice& device)
{
    CDeviceChange change;
    std::error_code error;
    std::vector<std::string> interfaces;
    const std::string prefix = device.systemName + ":";
    for (fs::directory_iterator entry(DevicesDirectory(), error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            interfaces.push_back(name);
    }
    if (error) {
        change.error = error.value();
        return change;
    }
    std::sort(interfaces.begin(), interfaces.end());
    change.heldBy = HolderOf(device, interfaces);
    if (!change.heldBy.empty())
        return change;
    for (const std::string& name : interfaces) {
        std::error_code unbound;
        const fs::path driver = fs::canonical(DevicesDirectory() / name / "driver", unbound);
        if (unbound)
            continue;  // no driver bound to this interface
        int result = AppendToFile(driver / "unbind", name);
        if (result == 0)
            result = AppendToFile(driver / "bind", name);
        if (result != 0 && change.error == 0)
            change.error = result;
    }
    return change;
}

std::string CSysfsDeviceTree::HolderOf(const CPresentDevice& device, const std::vector<std::string>& interfaces) const
{
    const fs::path directory = DevicesDirectory() / device.systemName;
    const auto bus = ReadAttribute(directory, "busnum");
    const auto address = ReadAttribute(directory, "devnum");
    if (bus && address) {
        char node[32];
        std::snprintf(node, sizeof node, "bus/usb/%03lu/%03lu", std::strtoul(bus->c_str(), nullptr, 10),
                      std::strtoul(address->c_str(), nullptr, 10));
        const std::string holder = ProcessWithOpen(deviceNodes / node);
        if (!holder.empty())
            return holder;
    }
    for (const std::string& name : interfaces) {
        std::error_code error;
        const fs::path driver = fs::read_symlink(DevicesDirectory() / name / "driver", error);
        if (!error && driver.filename() == "usbfs")
            return "a program that claimed its interface " + name;
    }
    return {};
}

// Processes that end during the walk, or whose files cannot be read, are
// passed over.
std::string CSysfsDeviceTree::ProcessWithOpen(const fs::path& node) const
{
    std::error_code error;
    for (fs::directory_iterator process(processes, error), end; !error && process != end; process.increment(error)) {
        const std::string pid = process->path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code unreadable;
        for (fs::directory_iterator file(process->path() / "fd", unreadable); !unreadable && file != end;
             file.increment(unreadable)) {
            std::error_code notLink;
            const fs::path target = fs::read_symlink(file->path(), notLink);
            if (notLink || target != node)
                continue;
            const std::string name = ReadAttribute(process->path(), "comm").value_or("");
            return "process " + pid + (name.empty() ? "" : " (" + name + ")");
        }
    }
    return {};
}

int CSysfsDeviceTree::Reenumerate()
{
    // Without a udevadm path there is nothing to run, and that counts as success.
    if (udevadm.empty())
        return 0;
    const Platform::ChildExit child =
        Platform::RunAndWait({udevadm.string(), "trigger", "--subsystem-match=usb", "--action=add"});
    if (child.startError != 0)
        return child.startError;
    // A child that ran to its end passes on its own exit status, which is not an errno value; one
    // that ended otherwise gives ECHILD.
    return child.exited ? child.status : ECHILD;
}

}  // namespace Platform::Setup
