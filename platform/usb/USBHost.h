#pragma once

#include "SetupPacket.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {
class CCompletionQueue;
class CEvent;
class CTransfer;
}  // namespace Platform

// The operating system's USB services in our own terms. One backend fills
// these interfaces in (the simulated bus, a libusb backend); nothing above
// them knows which one runs. Every operation returns 0 or an errno value.
// Asynchronous operations return 0 when they finished at once, kPending when
// they run on, or an errno value when they could not start; either way a
// finished transfer signals its record's event and, for a file bound to a
// completion queue, posts a packet, exactly once.
namespace Platform::USB {

constexpr int kPending = EINPROGRESS;

enum class PipeType : uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

struct PipeInfo {
    PipeType type = PipeType::Control;
    uint8_t pipeId = 0;  // endpoint address: bit 7 set for IN
    uint16_t maximumPacketSize = 0;
};

struct InterfaceSettings {
    uint8_t interfaceNumber = 0;
    uint8_t alternateSetting = 0;
    uint8_t endpointCount = 0;
};

enum class PipePolicy : uint8_t {
    // A write whose length is a multiple of the packet size ends with a
    // zero-length packet, so the device sees where the transfer ends.
    ShortPacketTerminate,
};

// The WinUSB-like interface of an open device. Thread-safe: the pipe reader
// thread reads the interrupt pipe while the GUI thread writes.
class IWinUSBHandle {
public:
    virtual ~IWinUSBHandle() = default;

    virtual int QueryInterfaceSettings(uint8_t alternateSetting, InterfaceSettings* settings) = 0;
    virtual int QueryPipe(uint8_t alternateSetting, uint8_t pipeIndex, PipeInfo* pipe) = 0;
    virtual int SetPipePolicy(uint8_t pipeId, PipePolicy policy, bool enabled) = 0;

    // Synchronous; `buffer` holds setup.length bytes (the data stage).
    virtual int ControlTransfer(const SetupPacket& setup, uint8_t* buffer, size_t* transferred) = 0;

    virtual int ReadPipe(uint8_t pipeId, uint8_t* buffer, size_t length, CTransfer& transfer) = 0;
    virtual int WritePipe(uint8_t pipeId, const uint8_t* data, size_t length, CTransfer& transfer) = 0;
    virtual int WritePipeSync(uint8_t pipeId, const uint8_t* data, size_t length, size_t* written) = 0;

    // Ends every transfer of the pipe with ECANCELED; returns once they have
    // finished, so their records may be reused or destroyed.
    virtual int AbortPipe(uint8_t pipeId) = 0;
};

// An open device interface path: plain reads and writes, the legacy drivers'
// controls and event queue, and the WinUSB interface on top of it.
// Thread-safe, like the handle.
class IDeviceFile {
public:
    virtual ~IDeviceFile() = default;

    virtual int OpenWinUSB(std::unique_ptr<IWinUSBHandle>* handle) = 0;

    // Legacy driver controls (LegacyControlCodes.h); `returned` is the
    // number of output bytes written.
    virtual int IoControl(uint32_t code, const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputLength,
                          size_t* returned) = 0;
    // The driver signals the event whenever it queues event records.
    virtual int RegisterEvent(CEvent& event) = 0;
    virtual int UnregisterEvent(CEvent& event) = 0;

    // Every later transfer of this file also posts its completion, with `key`.
    virtual int BindCompletionQueue(CCompletionQueue& queue, uintptr_t key) = 0;
    virtual int Read(uint8_t* buffer, size_t length, CTransfer& transfer) = 0;
    virtual int Write(const uint8_t* data, size_t length, CTransfer& transfer) = 0;
    // Ends every transfer of the file with ECANCELED.
    virtual int CancelIo() = 0;
};

enum class OpenAccess { ReadOnly, ReadWrite };

// Refused because another program holds the device: EBUSY.
bool IsAccessDenied(int error);

// Refused because the user may not open the device (EACCES, EPERM). Right
// after an arrival this can pass once the system has set the device's
// permissions.
bool IsPermissionDenied(int error);

// Told whenever a device interface arrives or goes. Called on any thread.
class IDeviceNoticeSink {
public:
    virtual ~IDeviceNoticeSink() = default;
    virtual void OnDeviceChange() = 0;
};

class IUSBHost {
public:
    virtual ~IUSBHost() = default;

    // Paths of the present device interfaces of a class ("{XXXXXXXX-...}").
    virtual int ListInterfaces(const std::string& interfaceClass, std::vector<std::string>* paths) = 0;

    // Opens a path for this program alone; a path that is gone gives ENOENT.
    virtual int Open(const std::string& path, OpenAccess access, std::unique_ptr<IDeviceFile>* file) = 0;

    // The sink to tell, or null; once this returns with null, the old sink is
    // no longer called.
    virtual void SetDeviceNoticeSink(IDeviceNoticeSink* sink) = 0;

    // The file whose permissions decide whether a path may be opened (on
    // Linux its usbfs node), to name it to the user; empty when the host
    // has none.
    virtual std::string DeviceNode(const std::string& path) const
    {
        (void)path;
        return {};
    }
};

}  // namespace Platform::USB
