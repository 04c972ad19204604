#pragma once

#include "sim/instrument/SimIdentity.h"

#include <string>
#include <vector>

namespace Sim::Gadget {

// The USB device the kernel's gadget framework makes from configfs: the
// instrument's device descriptor values and strings, one configuration
// holding one FunctionFS function, mounted where this program serves it,
// and the device controller it is bound to. Binding the gadget is plugging
// the instrument in as the host sees it; unbinding it, pulling it out.
// Setting up throws std::runtime_error naming the file or call that failed.
// Called on one thread at a time.
class CConfigfsGadget {
public:
    // name: the gadget's directory and the FunctionFS instance; udc: the
    // device controller (empty: the first the kernel lists).
    CConfigfsGadget(std::string name, const SimIdentity& identity, std::string udc);
    ~CConfigfsGadget();
    CConfigfsGadget(const CConfigfsGadget&) = delete;
    CConfigfsGadget& operator=(const CConfigfsGadget&) = delete;

    // Makes the gadget and mounts its function; not yet bound.
    void Create();
    // Where the function's ep0 and endpoint files are.
    const std::string& FunctionDirectory() const { return functionDirectory; }
    const std::string& Controller() const { return udc; }

    // False with the reason on standard error.
    bool Bind();
    bool Unbind();

private:
    void MakeDirectory(const std::string& path);
    void WriteAttribute(const std::string& path, const std::string& value);
    // Takes down what Create made, newest first; quiet, as it runs on the way out.
    void Remove();

    const std::string name;
    const SimIdentity identity;
    std::string udc;
    std::string gadgetDirectory;
    std::string functionDirectory;
    std::vector<std::string> made;  // directories and links, in the order made
    bool mounted = false;
    bool bound = false;
};

// The device controllers the kernel lists, in its order.
std::vector<std::string> DeviceControllers();

}  // namespace Sim::Gadget
