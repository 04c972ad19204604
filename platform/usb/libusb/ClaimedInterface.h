#pragma once

#include "LibusbContext.h"

#include "platform/threads/Mutex.h"
#include "platform/usb/USBHost.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

struct libusb_config_descriptor;
struct libusb_device;
struct libusb_device_handle;
struct libusb_interface_descriptor;
struct libusb_transfer;

namespace Platform {
class CTransfer;
}

namespace Platform::USB {

// One device interface opened and claimed by this program alone, and the
// transfers running on it. Transfers are submitted from any thread and
// finish on the event thread of the context it was opened through, which
// signals their records and which it keeps running to its end.
// Thread-safe.
class CClaimedInterface {
public:
    // 0 or an errno value: EBUSY when another program (or another handle of
    // ours) holds the interface, EACCES when the user may not open the device.
    static int Open(std::shared_ptr<CLibusbContext> context, libusb_device* device, uint8_t interfaceNumber,
                    std::unique_ptr<CClaimedInterface>* opened);
    ~CClaimedInterface();
    CClaimedInterface(const CClaimedInterface&) = delete;
    CClaimedInterface& operator=(const CClaimedInterface&) = delete;

    int QueryInterfaceSettings(uint8_t alternateSetting, InterfaceSettings* settings) const;
    int QueryPipe(uint8_t alternateSetting, uint8_t pipeIndex, PipeInfo* pipe) const;
    int SetShortPacketTerminate(uint8_t pipeId, bool enabled);
    int ControlTransfer(const SetupPacket& setup, uint8_t* buffer, size_t* transferred);

    // Starts a bulk or interrupt transfer (the pipe's type decides); kPending
    // or an errno value. `timeoutMs` 0 waits without limit.
    int Submit(uint8_t pipeId, uint8_t* buffer, size_t length, CTransfer& transfer, unsigned timeoutMs);
    // Cancels the pipe's transfers and returns once they have all finished.
    int Abort(uint8_t pipeId);

private:
    struct Flight {
        CClaimedInterface* owner = nullptr;
        libusb_transfer* transfer = nullptr;
        CTransfer* record = nullptr;
        uint8_t pipeId = 0;
    };

    CClaimedInterface(std::shared_ptr<CLibusbContext> context, libusb_device_handle* handle,
                      libusb_config_descriptor* config, uint8_t interfaceNumber);
    const libusb_interface_descriptor* Setting(uint8_t alternateSetting) const;
    int PipeType(uint8_t pipeId) const;
    // Any transfer type (LIBUSB_TRANSFER_TYPE_*); a control transfer's buffer
    // starts with its setup packet.
    int Start(int type, uint8_t pipeId, uint8_t* buffer, size_t length, CTransfer& record, unsigned timeoutMs);
    void CancelAndWait(bool allPipes, uint8_t pipeId);
    static void OnTransferDone(libusb_transfer* transfer);
    // The flight's transfer back to the spares.
    void Release(Flight* flight) REQUIRES(lock);

    // The handle belongs to it, and its event thread finishes the
    // transfers cancelled on closing: released last.
    const std::shared_ptr<CLibusbContext> context;
    libusb_device_handle* const handle;
    libusb_config_descriptor* const config;
    const uint8_t interfaceNumber;

    CMutex lock;
    std::condition_variable_any flightEnded;
    std::list<Flight> flights GUARDED_BY(lock);
    std::vector<libusb_transfer*> spareTransfers GUARDED_BY(lock);  // reused, so steady traffic allocates nothing
    std::array<bool, 256> zeroPacketPipes GUARDED_BY(lock){};
};

}  // namespace Platform::USB
