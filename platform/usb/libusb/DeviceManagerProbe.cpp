#include "DeviceManagerProbe.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Platform::USB {

namespace {

// The flag the kernel shows for a socket that accepts connections.
constexpr unsigned long kListening = 0x10000;

}  // namespace

// Each line after the heading: "Num RefCount Protocol Flags Type St Inode
// Path", the numbers but the inode in hexadecimal, the path last when bound.
bool DeviceManagerIsRunning(const std::string& socketTable, const std::string& controlSocket)
{
    std::ifstream table(socketTable);
    std::string line;
    if (!table || !std::getline(table, line))
        return true;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string number, references, protocol, flags, type, state, inode, path;
        if (!(fields >> number >> references >> protocol >> flags >> type >> state >> inode >> path) ||
            path != controlSocket)
            continue;
        char* end = nullptr;
        const unsigned long value = std::strtoul(flags.c_str(), &end, 16);
        if (*end == '\0' && (value & kListening) != 0)
            return true;
    }
    return false;
}

}  // namespace Platform::USB
