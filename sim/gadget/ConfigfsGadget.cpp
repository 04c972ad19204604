/*
 * Builds a USB gadget by making directories, attributes and a link under configfs, mounts its
 * FunctionFS function, and ties it to a device controller by writing the controller's name to the
 * UDC attribute. Create comes first and enters each configfs directory or link in made once it
 * exists; Bind and Unbind may then alternate. A step that fails in Create throws and leaves the
 * earlier ones in place, and the destructor's Remove takes those back, guided by made, mounted and
 * bound.
 */
#include "ConfigfsGadget.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace Sim::Gadget {

namespace {

constexpr const char* kGadgets = "/sys/kernel/config/usb_gadget";
constexpr const char* kControllers = "/sys/class/udc";
constexpr const char* kMounts = "/run/tessaly-gadget";
constexpr const char* kFunctionFs = "ffs";

// digits is a least width, padded with zeros: Hex(0x5a, 4) gives "0x005a".
std::string Hex(uint32_t value, int digits)
{
    std::ostringstream text;
    text << "0x" << std::hex << std::setw(digits) << std::setfill('0') << value;
    return text.str();
}

std::string Failure(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// One write of the whole value, as configfs and sysfs want it; errno kept.
bool WriteFile(const std::string& path, const std::string& value)
{
    // Without O_CREAT a missing attribute is an error rather than a new file.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t written = write(fd, value.data(), value.size());
    // close may change errno, and the callers build their message from the value write left.
    const int error = errno;
    close(fd);
    errno = error;
    return written == static_cast<ssize_t>(value.size());
}

}  // namespace

std::vector<std::string> DeviceControllers()
{
    std::vector<std::string> names;
    DIR* directory = opendir(kControllers);
    if (directory == nullptr)
        return names;
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    closedir(directory);
    // readdir promises no order; sorting keeps Create's default, the front of this list, the same
    // as long as the controllers are the same.
    std::sort(names.begin(), names.end());
    return names;
}

CConfigfsGadget::CConfigfsGadget(std::string name, const SimIdentity& identity, std::string udc)
    : name(std::move(name)), identity(identity), udc(std::move(udc))
{
}

CConfigfsGadget::~CConfigfsGadget()
{
    Remove();
}

// A directory that exists already is an error here too. It is not entered in made, so Remove
// leaves a gadget set up by someone else alone.
void CConfigfsGadget::MakeDirectory(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) != 0)
        throw std::runtime_error(Failure("cannot make " + path, errno));
    made.push_back(path);
}

void CConfigfsGadget::WriteAttribute(const std::string& path, const std::string& value)
{
    if (!WriteFile(path, value))
        throw std::runtime_error(Failure("cannot write '" + value + "' to " + path, errno));
}

void CConfigfsGadget::Create()
{
    struct stat status {};
    if (stat(kGadgets, &status) != 0)
        throw std::runtime_error(std::string("no ") + kGadgets +
                                 ": configfs must be mounted on /sys/kernel/config and the module libcomposite loaded");
    if (udc.empty()) {
        const std::vector<std::string> controllers = DeviceControllers();
        if (controllers.empty())
            throw std::runtime_error(std::string("no USB device controller in ") + kControllers +
                                     ": load the board's controller driver (or dummy_hcd to try it on this computer)");
        udc = controllers.front();
    }

    gadgetDirectory = std::string(kGadgets) + "/" + name;
    MakeDirectory(gadgetDirectory);
    WriteAttribute(gadgetDirectory + "/idVendor", Hex(identity.vendorId, 4));
    WriteAttribute(gadgetDirectory + "/idProduct", Hex(identity.productId, 4));
    WriteAttribute(gadgetDirectory + "/bcdDevice", Hex(identity.deviceRelease, 4));
    WriteAttribute(gadgetDirectory + "/bcdUSB", "0x0200");
    WriteAttribute(gadgetDirectory + "/bDeviceClass", "0xff");
    // The directory's name is the language, 0x409 for US English. Its attributes appear only when
    // it has been made, so the writes must follow.
    const std::string strings = gadgetDirectory + "/strings/0x409";
    MakeDirectory(strings);
    WriteAttribute(strings + "/manufacturer", identity.manufacturer);
    WriteAttribute(strings + "/product", identity.product);
    WriteAttribute(strings + "/serialnumber", identity.serialNumber);

    const std::string configuration = gadgetDirectory + "/configs/c.1";
    MakeDirectory(configuration);
    WriteAttribute(configuration + "/MaxPower", "100");
    MakeDirectory(configuration + "/strings/0x409");
    WriteAttribute(configuration + "/strings/0x409/configuration", identity.product);
    // configfs reads the function's type before the dot and its instance after it. With the name
    // "tessaly" this is functions/ffs.tessaly, and the mount below must give the same instance,
    // tessaly, as its source.
    const std::string function = gadgetDirectory + "/functions/" + kFunctionFs + "." + name;
    MakeDirectory(function);
    const std::string link = configuration + "/" + kFunctionFs + "." + name;
    // The link puts the function into the configuration. It enters made after both directories, so
    // Remove, going backwards, drops it before them.
    if (symlink(function.c_str(), link.c_str()) != 0)
        throw std::runtime_error(Failure("cannot link " + function + " into " + configuration, errno));
    made.push_back(link);

    // The result is not checked: the directory may be there already, and if it cannot be made, the
    // next mkdir fails and reports it.
    mkdir(kMounts, 0755);
    functionDirectory = std::string(kMounts) + "/" + name;
    // An ordinary directory outside configfs, so one left by an earlier run is used again. It
    // stays out of made because Remove takes it down together with the mount.
    if (mkdir(functionDirectory.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error(Failure("cannot make " + functionDirectory, errno));
    if (mount(name.c_str(), functionDirectory.c_str(), "functionfs", 0, nullptr) != 0)
        throw std::runtime_error(
            Failure("cannot mount the function on " + functionDirectory + " (is the module usb_f_fs loaded?)", errno));
    mounted = true;
}

bool CConfigfsGadget::Bind()
{
    if (!WriteFile(gadgetDirectory + "/UDC", udc)) {
        std::cerr << "tessaly-gadget: " << Failure("cannot bind to " + udc, errno) << std::endl;
        return false;
    }
    bound = true;
    return true;
}

bool CConfigfsGadget::Unbind()
{
    // A lone newline is an empty controller name, which unbinds the gadget; a write of no bytes
    // would not reach the attribute. On failure bound stays true, so Remove tries once more.
    if (!WriteFile(gadgetDirectory + "/UDC", "\n")) {
        std::cerr << "tessaly-gadget: " << Failure("cannot unbind from " + udc, errno) << std::endl;
        return false;
    }
    bound = false;
    return true;
}

void CConfigfsGadget::Remove()
{
    if (bound)
        Unbind();
    if (mounted) {
        // MNT_DETACH takes the mount out of the tree even while an endpoint file is open, where a
        // plain unmount would fail as busy.
        umount2(functionDirectory.c_str(), MNT_DETACH);
        rmdir(functionDirectory.c_str());
        mounted = false;
    }
    // Links and directories go newest first; the strings directories
    // configfs made itself go with their parents.
    for (auto path = made.rbegin(); path != made.rend(); ++path) {
        // unlink removes the function's link but fails on a directory, which is then left to
        // rmdir.
        if (unlink(path->c_str()) != 0)
            rmdir(path->c_str());
    }
    made.clear();
}

}  // namespace Sim::Gadget
