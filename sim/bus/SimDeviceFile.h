/*
 * Gives host code two ways into one simulated device: a file for an open path, and a WinUSB handle
 * obtained from that file. Both share ownership of the device, but only the file's destruction
 * closes it. Neither copies a read buffer or a transfer object, so the caller must keep these
 * alive until the transfer has finished or been cancelled.
 */
#pragma once

#include "SimDevice.h"

#include "platform/usb/USBHost.h"

#include <memory>

namespace Sim {

// An open path of the simulated bus; closing it (destruction) cancels its
// transfers and frees the device for the next open.
class CSimDeviceFile : public Platform::USB::IDeviceFile {
public:
    CSimDeviceFile(std::shared_ptr<CSimDevice> device, Platform::USB::OpenAccess access);
    ~CSimDeviceFile() override;

    int OpenWinUSB(std::unique_ptr<Platform::USB::IWinUSBHandle>* handle) override;
    int IoControl(uint32_t code, const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputLength,
                  size_t* returned) override;
    int RegisterEvent(Platform::CEvent& event) override;
    int UnregisterEvent(Platform::CEvent& event) override;
    // A later call replaces the queue and key for the transfers started after it.
    int BindCompletionQueue(Platform::CCompletionQueue& queue, uintptr_t key) override;
    // Gives 0 when queued data finished the read at once, and kPending when the result comes
    // through the transfer.
    int Read(uint8_t* buffer, size_t length, Platform::CTransfer& transfer) override;
    int Write(const uint8_t* data, size_t length, Platform::CTransfer& transfer) override;
    int CancelIo() override;

private:
    const std::shared_ptr<CSimDevice> device;
    // Writing and OpenWinUSB need ReadWrite; reads and device controls do not check it.
    const Platform::USB::OpenAccess access;
    // Without a bound queue its pointer is null, and nothing is posted.
    SimCompletionTarget completionTarget;
};

// The WinUSB interface on an open simulated WinUSB device.
class CSimWinUSBHandle : public Platform::USB::IWinUSBHandle {
public:
    explicit CSimWinUSBHandle(std::shared_ptr<CSimDevice> device);

    int QueryInterfaceSettings(uint8_t alternateSetting, Platform::USB::InterfaceSettings* settings) override;
    int QueryPipe(uint8_t alternateSetting, uint8_t pipeIndex, Platform::USB::PipeInfo* pipe) override;
    int SetPipePolicy(uint8_t pipeId, Platform::USB::PipePolicy policy, bool enabled) override;
    int ControlTransfer(const Platform::USB::SetupPacket& setup, uint8_t* buffer, size_t* transferred) override;
    int ReadPipe(uint8_t pipeId, uint8_t* buffer, size_t length, Platform::CTransfer& transfer) override;
    int WritePipe(uint8_t pipeId, const uint8_t* data, size_t length, Platform::CTransfer& transfer) override;
    int WritePipeSync(uint8_t pipeId, const uint8_t* data, size_t length, size_t* written) override;
    int AbortPipe(uint8_t pipeId) override;

private:
    const std::shared_ptr<CSimDevice> device;
};

}  // namespace Sim
