/*
 * Forwards the host's calls on an open path to the shared device, adding only checks of access
 * mode, driver family and setting number. Plain file reads and writes go to the device's bulk
 * pipes and carry the file's completion target. Calls through the WinUSB handle name their own
 * pipe and carry no target, so their results appear only in the transfer.
 */
#include "SimDeviceFile.h"

#include <cerrno>

namespace Sim {

using namespace Platform::USB;

// Does not call Open itself, while the destructor always calls Close. The device must have been
// opened for this file beforehand; otherwise its destruction would close the device under another
// user.
CSimDeviceFile::CSimDeviceFile(std::shared_ptr<CSimDevice> device, OpenAccess access)
    : device(std::move(device)), access(access)
{
}

CSimDeviceFile::~CSimDeviceFile()
{
    device->Close();
}

// The new handle shares the device but does not keep it open: after this file is destroyed, the
// handle's transfers fail with EBADF until the device is opened again.
int CSimDeviceFile::OpenWinUSB(std::unique_ptr<IWinUSBHandle>* handle)
{
    if (device->Family() != SimDriverFamily::WinUSB || access != OpenAccess::ReadWrite)
        return EINVAL;
    *handle = std::make_unique<CSimWinUSBHandle>(device);
    return 0;
}

int CSimDeviceFile::IoControl(uint32_t code, const uint8_t* input, size_t inputLength, uint8_t* output,
                              size_t outputLength, size_t* returned)
{
    return device->IoControl(code, input, inputLength, output, outputLength, returned);
}

int CSimDeviceFile::RegisterEvent(Platform::CEvent& event)
{
    return device->RegisterEvent(event);
}

int CSimDeviceFile::UnregisterEvent(Platform::CEvent& event)
{
    return device->UnregisterEvent(event);
}

int CSimDeviceFile::BindCompletionQueue(Platform::CCompletionQueue& queue, uintptr_t key)
{
    // Each transfer copies this target when it starts, so binding does not change transfers
    // already pending.
    completionTarget = {&queue, key};
    return 0;
}

int CSimDeviceFile::Read(uint8_t* buffer, size_t length, Platform::CTransfer& transfer)
{
    return device->ReadPipe(device->BulkInPipe(), buffer, length, transfer, completionTarget);
}

int CSimDeviceFile::Write(const uint8_t* data, size_t length, Platform::CTransfer& transfer)
{
    // Refused before the transfer starts, so no completion follows.
    if (access != OpenAccess::ReadWrite)
        return EBADF;
    return device->WritePipe(device->BulkOutPipe(), data, length, transfer, completionTarget);
}

int CSimDeviceFile::CancelIo()
{
    device->CancelAll();
    return 0;
}

CSimWinUSBHandle::CSimWinUSBHandle(std::shared_ptr<CSimDevice> device) : device(std::move(device)) {}

int CSimWinUSBHandle::QueryInterfaceSettings(uint8_t alternateSetting, InterfaceSettings* settings)
{
    if (alternateSetting != 0)
        return EINVAL;
    const SimDeviceIdentity& identity = device->Behaviour().Identity();
    settings->interfaceNumber = static_cast<uint8_t>(identity.interfaceNumber);
    settings->alternateSetting = 0;
    settings->endpointCount = static_cast<uint8_t>(identity.pipes.size());
    return 0;
}

int CSimWinUSBHandle::QueryPipe(uint8_t alternateSetting, uint8_t pipeIndex, PipeInfo* pipe)
{
    const std::vector<PipeInfo>& pipes = device->Behaviour().Identity().pipes;
    // Indexes count from 0: with three pipes, 0 to 2 are valid and 3 gives EINVAL.
    if (alternateSetting != 0 || pipeIndex >= pipes.size())
        return EINVAL;
    *pipe = pipes[pipeIndex];
    return 0;
}

// The policy and its value have no effect; the call only tells whether the pipe is one of the two
// bulk pipes, so an interrupt pipe gives EINVAL.
int CSimWinUSBHandle::SetPipePolicy(uint8_t pipeId, PipePolicy, bool)
{
    return pipeId == device->BulkOutPipe() || pipeId == device->BulkInPipe() ? 0 : EINVAL;
}

int CSimWinUSBHandle::ControlTransfer(const SetupPacket& setup, uint8_t* buffer, size_t* transferred)
{
    return device->Control(setup, buffer, transferred);
}

int CSimWinUSBHandle::ReadPipe(uint8_t pipeId, uint8_t* buffer, size_t length, Platform::CTransfer& transfer)
{
    return device->ReadPipe(pipeId, buffer, length, transfer, {});
}

int CSimWinUSBHandle::WritePipe(uint8_t pipeId, const uint8_t* data, size_t length, Platform::CTransfer& transfer)
{
    return device->WritePipe(pipeId, data, length, transfer, {});
}

int CSimWinUSBHandle::WritePipeSync(uint8_t pipeId, const uint8_t* data, size_t length, size_t* written)
{
    return device->WritePipeSync(pipeId, data, length, written);
}

int CSimWinUSBHandle::AbortPipe(uint8_t pipeId)
{
    return device->AbortPipe(pipeId);
}

}  // namespace Sim
