#pragma once

#include "ClaimedInterface.h"

#include "platform/usb/USBHost.h"

#include <memory>

namespace Platform::USB {

// An open interface path of the libusb host. Only the WinUSB interface is
// served: Linux has no legacy kernel drivers, so their controls, event
// queue and plain file I/O answer ENOTSUP.
class CLibusbDeviceFile : public IDeviceFile {
public:
    explicit CLibusbDeviceFile(std::shared_ptr<CClaimedInterface> interface);

    int OpenWinUSB(std::unique_ptr<IWinUSBHandle>* handle) override;
    int IoControl(uint32_t code, const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputLength,
                  size_t* returned) override;
    int RegisterEvent(CEvent& event) override;
    int UnregisterEvent(CEvent& event) override;
    int BindCompletionQueue(CCompletionQueue& queue, uintptr_t key) override;
    int Read(uint8_t* buffer, size_t length, CTransfer& transfer) override;
    int Write(const uint8_t* data, size_t length, CTransfer& transfer) override;
    int CancelIo() override;

private:
    // Shared with the WinUSB handle: whichever is released last closes it.
    const std::shared_ptr<CClaimedInterface> interface;
};

// The WinUSB interface on a claimed libusb interface: pipes from its
// endpoint descriptors, transfers finished on the libusb event thread.
class CLibusbWinUSBHandle : public IWinUSBHandle {
public:
    // A write, asynchronous or not, that has not finished in this time is
    // cancelled and fails with ETIMEDOUT: the device stopped taking data,
    // and nothing may wait for it for ever.
    static constexpr unsigned kWriteTimeoutMs = 5000;

    explicit CLibusbWinUSBHandle(std::shared_ptr<CClaimedInterface> interface);

    int QueryInterfaceSettings(uint8_t alternateSetting, InterfaceSettings* settings) override;
    int QueryPipe(uint8_t alternateSetting, uint8_t pipeIndex, PipeInfo* pipe) override;
    int SetPipePolicy(uint8_t pipeId, PipePolicy policy, bool enabled) override;
    int ControlTransfer(const SetupPacket& setup, uint8_t* buffer, size_t* transferred) override;
    int ReadPipe(uint8_t pipeId, uint8_t* buffer, size_t length, CTransfer& transfer) override;
    int WritePipe(uint8_t pipeId, const uint8_t* data, size_t length, CTransfer& transfer) override;
    int WritePipeSync(uint8_t pipeId, const uint8_t* data, size_t length, size_t* written) override;
    int AbortPipe(uint8_t pipeId) override;

private:
    const std::shared_ptr<CClaimedInterface> interface;
};

}  // namespace Platform::USB
