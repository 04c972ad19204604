/*
 * Adapts a claimed interface to the device file and WinUSB handle interfaces. The device file's
 * one working call is OpenWinUSB; the handle it makes checks pipe directions, picks timeouts and
 * forwards to CClaimedInterface. Asynchronous calls return kPending once started, and their
 * outcome arrives in the caller's CTransfer.
 */
#include "LibusbDeviceFile.h"

#include "platform/threads/Transfer.h"

#include <cerrno>

namespace Platform::USB {

CLibusbDeviceFile::CLibusbDeviceFile(std::shared_ptr<CClaimedInterface> interface) : interface(std::move(interface)) {}

// Each call makes a new handle on the same claimed interface. Handles therefore share pipe
// policies, and AbortPipe on one also cancels transfers started through another.
int CLibusbDeviceFile::OpenWinUSB(std::unique_ptr<IWinUSBHandle>* handle)
{
    *handle = std::make_unique<CLibusbWinUSBHandle>(interface);
    return 0;
}

int CLibusbDeviceFile::IoControl(uint32_t, const uint8_t*, size_t, uint8_t*, size_t, size_t* returned)
{
    *returned = 0;
    return ENOTSUP;
}

int CLibusbDeviceFile::RegisterEvent(CEvent&)
{
    return ENOTSUP;
}

int CLibusbDeviceFile::UnregisterEvent(CEvent&)
{
    return ENOTSUP;
}

int CLibusbDeviceFile::BindCompletionQueue(CCompletionQueue&, uintptr_t)
{
    return ENOTSUP;
}

int CLibusbDeviceFile::Read(uint8_t*, size_t, CTransfer&)
{
    // The record is not started, so there is no completion to wait for.
    return ENOTSUP;
}

int CLibusbDeviceFile::Write(const uint8_t*, size_t, CTransfer&)
{
    return ENOTSUP;
}

int CLibusbDeviceFile::CancelIo()
{
    return ENOTSUP;
}

CLibusbWinUSBHandle::CLibusbWinUSBHandle(std::shared_ptr<CClaimedInterface> interface) : interface(std::move(interface))
{
}

int CLibusbWinUSBHandle::QueryInterfaceSettings(uint8_t alternateSetting, InterfaceSettings* settings)
{
    return interface->QueryInterfaceSettings(alternateSetting, settings);
}

int CLibusbWinUSBHandle::QueryPipe(uint8_t alternateSetting, uint8_t pipeIndex, PipeInfo* pipe)
{
    return interface->QueryPipe(alternateSetting, pipeIndex, pipe);
}

int CLibusbWinUSBHandle::SetPipePolicy(uint8_t pipeId, PipePolicy policy, bool enabled)
{
    switch (policy) {
    case PipePolicy::ShortPacketTerminate:
        return interface->SetShortPacketTerminate(pipeId, enabled);
    }
    return EINVAL;
}

int CLibusbWinUSBHandle::ControlTransfer(const SetupPacket& setup, uint8_t* buffer, size_t* transferred)
{
    return interface->ControlTransfer(setup, buffer, transferred);
}

int CLibusbWinUSBHandle::ReadPipe(uint8_t pipeId, uint8_t* buffer, size_t length, CTransfer& transfer)
{
    // Bit 7 of an endpoint address is the direction: 0x81 is an IN pipe, 0x01 an OUT pipe.
    if (!(pipeId & 0x80))
        return EINVAL;
    // Without a timeout, a read stays pending while the device has nothing to send; AbortPipe ends
    // it.
    return interface->Submit(pipeId, buffer, length, transfer, 0);
}

// libusb only reads from the buffer of an OUT transfer.
int CLibusbWinUSBHandle::WritePipe(uint8_t pipeId, const uint8_t* data, size_t length, CTransfer& transfer)
{
    if (pipeId & 0x80)
        return EINVAL;
    return interface->Submit(pipeId, const_cast<uint8_t*>(data), length, transfer, kWriteTimeoutMs);
}

// The same asynchronous transfer, waited for: the zero-length packet policy
// applies to it as to every other write of the pipe.
int CLibusbWinUSBHandle::WritePipeSync(uint8_t pipeId, const uint8_t* data, size_t length, size_t* written)
{
    *written = 0;
    if (pipeId & 0x80)
        return EINVAL;
    // A local record, so once the transfer is pending the function has to wait for its end before
    // returning. The caller's data must stay valid just as long.
    CTransfer transfer;
    int error = interface->Submit(pipeId, const_cast<uint8_t*>(data), length, transfer, kWriteTimeoutMs);
    // Anything but kPending means that nothing was started, so there is no result to wait for.
    if (error != kPending)
        return error;
    transfer.GetResult(true, written, &error);
    return error;
}

int CLibusbWinUSBHandle::AbortPipe(uint8_t pipeId)
{
    return interface->Abort(pipeId);
}

}  // namespace Platform::USB
