/*
 * Moves transfers between the host-side callers and the instrument model. Data from the model
 * finishes the oldest waiting read or is queued for the next one; a host write is passed to the
 * model as a frame. One mutex guards the changing state, but it is released before the model's
 * Control and OnBulkOut run, because the model may queue data from inside them and that takes the
 * same mutex. Open has to succeed before transfers and controls are accepted, and Unplug ends that
 * for good.
 */
#include "SimDevice.h"

#include "platform/usb/LegacyControlCodes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Sim {

namespace {

using namespace Platform::USB;

// The top bit of a pipe id is the direction and the low bits the endpoint number, so these are
// endpoint 2 IN and endpoint 2 OUT. They stand in when the identity lists no bulk pipe of that
// direction.
constexpr uint8_t kDefaultBulkInPipe = 0x82;
constexpr uint8_t kDefaultBulkOutPipe = 0x02;

bool IsIn(uint8_t pipeId)
{
    return (pipeId & 0x80) != 0;
}

}  // namespace

CSimDevice::CSimDevice(std::shared_ptr<ISimDeviceBehaviour> behaviour, SimDriverFamily family,
                       std::string legacyDriverName)
    : behaviour(std::move(behaviour)), family(family), legacyDriverName(std::move(legacyDriverName))
{
}

// The transfer gets its result before the queue entry is posted, so a thread woken by the queue
// finds the transfer already finished. Failures are posted in the same way as successes.
void CSimDevice::Finish(const Pending& pending, size_t bytes, int error)
{
    pending.transfer->Finish(bytes, error);
    if (pending.target.queue)
        pending.target.queue->Post({pending.target.key, pending.transfer, bytes, error});
}

void CSimDevice::FinishWithData(const Pending& pending, const std::vector<uint8_t>& data)
{
    // With a 64-byte buffer and 100 bytes of data, 64 are copied, the transfer ends with 64 and
    // EOVERFLOW, and the other 36 are lost. Empty data finishes the read with 0 bytes and no
    // error.
    size_t count = std::min(pending.length, data.size());
    if (count > 0)
        std::memcpy(pending.buffer, data.data(), count);
    // A transfer longer than the host asked for is cut, as USB reports a babble.
    Finish(pending, count, data.size() > pending.length ? EOVERFLOW : 0);
}

// Finishes the matching entries, oldest first, with 0 bytes and the given error. Pipe id 0 matches
// every entry in the list.
void CSimDevice::FinishAll(std::deque<Pending>& list, int error, uint8_t pipeId)
{
    for (auto it = list.begin(); it != list.end();) {
        if (pipeId != 0 && it->pipeId != pipeId) {
            ++it;
            continue;
        }
        Finish(*it, 0, error);
        // The iterator to the erased entry is no longer valid, so the loop goes on from the one
        // erase returns.
        it = list.erase(it);
    }
}

// One block of data finishes exactly one read, however short it is. Reads wait only while the
// matching queue is empty, because ReadPipe takes queued data first; this keeps the data in order.
// Only attachment is checked, so data sent while the device is closed is queued too.
void CSimDevice::Deliver(std::vector<uint8_t> data, std::deque<Pending>& readers,
                         std::deque<std::vector<uint8_t>>& queued)
{
    if (!attached)
        return;
    if (readers.empty()) {
        queued.push_back(std::move(data));
        return;
    }
    FinishWithData(readers.front(), data);
    readers.pop_front();
}

void CSimDevice::QueueBulkIn(std::vector<uint8_t> data)
{
    Platform::CLockGuard guard(lock);
    Deliver(std::move(data), bulkReads, bulkIn);
}

void CSimDevice::QueueInterrupt(std::vector<uint8_t> data)
{
    Platform::CLockGuard guard(lock);
    Deliver(std::move(data), interruptReads, interruptIn);
}

void CSimDevice::QueueEventRecord(std::vector<uint8_t> record)
{
    Platform::CLockGuard guard(lock);
    if (!attached)
        return;
    eventRecords.push_back(std::move(record));
    // Signalled with the lock held, so UnregisterEvent or Close cannot drop the event between the
    // test and the call.
    if (registeredEvent)
        registeredEvent->Set();
}

void CSimDevice::SetOpenError(int error)
{
    Platform::CLockGuard guard(lock);
    openError = error;
}

void CSimDevice::FailDriverName(int error)
{
    Platform::CLockGuard guard(lock);
    driverNameError = error;
}

void CSimDevice::FailEventRecords(int error)
{
    Platform::CLockGuard guard(lock);
    eventRecordError = error;
}

// Sets the number of coming bulk reads to fail, replacing what is left of an earlier count. Reads
// already waiting and interrupt reads are not affected.
void CSimDevice::FailNextBulkReads(int error, int count)
{
    Platform::CLockGuard guard(lock);
    bulkReadError = error;
    failingBulkReads = count;
}

// Turning the hold off does not finish writes already held; that takes ReleaseHeldWrites.
// WritePipeSync ignores the hold.
void CSimDevice::HoldWrites(bool hold)
{
    Platform::CLockGuard guard(lock);
    holdWrites = hold;
}

// Takes the held writes out and finishes them under the lock, then gives their frames to the
// model, in the order written, once the lock is free. With an error each write ends with 0 bytes
// and the model never sees its frame.
void CSimDevice::ReleaseHeldWrites(int error)
{
    std::deque<Pending> released;
    {
        Platform::CLockGuard guard(lock);
        released.swap(heldWrites);
        for (const Pending& write : released)
            Finish(write, error == 0 ? write.data.size() : 0, error);
    }
    if (error != 0)
        return;
    for (const Pending& write : released)
        behaviour->OnBulkOut(*this, write.data.data(), write.data.size());
}

size_t CSimDevice::BulkReadsStarted() const
{
    Platform::CLockGuard guard(lock);
    return bulkReadsStarted;
}

bool CSimDevice::IsBulkReadPending() const
{
    Platform::CLockGuard guard(lock);
    return !bulkReads.empty();
}

bool CSimDevice::IsOpen() const
{
    Platform::CLockGuard guard(lock);
    return open;
}

bool CSimDevice::HasRegisteredEvent() const
{
    Platform::CLockGuard guard(lock);
    return registeredEvent != nullptr;
}

int CSimDevice::Open()
{
    Platform::CLockGuard guard(lock);
    if (!attached)
        return ENOENT;
    // The injected error stays until SetOpenError(0). It is tested after attachment and before
    // sharing, so it hides EBUSY but not ENOENT.
    if (openError != 0)
        return openError;
    if (open)
        return EBUSY;  // opened without sharing by someone else
    open = true;
    return 0;
}

// Needs no usability check, so it also works after Unplug. Queued input and event records are kept
// and reach whoever opens the device next.
void CSimDevice::Close()
{
    Platform::CLockGuard guard(lock);
    FinishAll(bulkReads, ECANCELED);
    FinishAll(interruptReads, ECANCELED);
    FinishAll(heldWrites, ECANCELED);
    registeredEvent = nullptr;
    open = false;
}

void CSimDevice::Unplug()
{
    Platform::CLockGuard guard(lock);
    // Nothing sets this back to true. The open flag is left alone, so the host's later calls fail
    // with ENODEV until it closes the file.
    attached = false;
    FinishAll(bulkReads, ENODEV);
    FinishAll(interruptReads, ENODEV);
    FinishAll(heldWrites, ENODEV);
    bulkIn.clear();
    interruptIn.clear();
    eventRecords.clear();
}

int CSimDevice::CheckUsable() const
{
    // Attachment is tested first, so a device that is both unplugged and closed reports ENODEV.
    if (!attached)
        return ENODEV;
    return open ? 0 : EBADF;
}

// Holds the lock only for the usability check, then asks the model. A long answer is cut without
// an error, unlike a bulk read: 18 bytes for a request of length 8 give 8. The buffer must have
// room for setup.length bytes.
int CSimDevice::Control(const SetupPacket& setup, uint8_t* buffer, size_t* transferred)
{
    *transferred = 0;
    {
        Platform::CLockGuard guard(lock);
        if (int error = CheckUsable())
            return error;
    }
    std::vector<uint8_t> answer;
    if (int error = behaviour->Control(setup, &answer))
        return error;
    *transferred = std::min<size_t>(answer.size(), setup.length);
    if (*transferred > 0)
        std::memcpy(buffer, answer.data(), *transferred);
    return 0;
}

int CSimDevice::TakeEventRecord(uint8_t* output, size_t outputLength, size_t* returned)
{
    // An injected failure leaves the records in the queue.
    if (eventRecordError != 0)
        return eventRecordError;
    // An empty queue counts as success with 0 bytes returned, the value IoControl has already set.
    if (eventRecords.empty())
        return 0;
    const std::vector<uint8_t>& record = eventRecords.front();
    *returned = std::min(record.size(), outputLength);
    if (*returned > 0)
        std::memcpy(output, record.data(), *returned);
    // The whole record goes even when the output was too small, so the part that did not fit
    // cannot be fetched later.
    eventRecords.pop_front();
    return 0;
}

int CSimDevice::StringIndexControl(uint8_t index, uint8_t* output, size_t outputLength, size_t* returned) const
{
    if (outputLength < 1)
        return EINVAL;
    output[0] = index;
    *returned = 1;
    return 0;
}

int CSimDevice::IoControl(uint32_t code, const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputLength,
                          size_t* returned)
{
    *returned = 0;
    {
        Platform::CLockGuard guard(lock);
        if (int error = CheckUsable())
            return error;
        if (family != SimDriverFamily::Legacy)
            return ENOTTY;
    }
    // Handled before the lock is taken below, because Control takes it itself and must call the
    // model without it.
    if (code == kControlTransfer) {
        if (inputLength < SetupPacket::kSize)
            return EINVAL;
        SetupPacket setup = SetupPacket::FromBytes(input);
        // Limits the data stage to the caller's buffer, since Control copies up to setup.length
        // bytes: a length of 255 with a 64-byte output becomes 64.
        setup.length = static_cast<uint16_t>(std::min<size_t>(setup.length, outputLength));
        return Control(setup, output, returned);
    }
    Platform::CLockGuard guard(lock);
    switch (code) {
    case kControlTakeEventRecord:
        return TakeEventRecord(output, outputLength, returned);
    case kControlDriverName:
        if (driverNameError != 0)
            return driverNameError;
        *returned = std::min(legacyDriverName.size(), outputLength);
        std::memcpy(output, legacyDriverName.data(), *returned);
        return 0;
    case kControlManufacturerIndex:
        return StringIndexControl(SimDeviceIdentity::kManufacturerIndex, output, outputLength, returned);
    case kControlProductIndex:
        return StringIndexControl(SimDeviceIdentity::kProductIndex, output, outputLength, returned);
    case kControlSerialNumberIndex:
        return StringIndexControl(SimDeviceIdentity::kSerialNumberIndex, output, outputLength, returned);
    case kControlInterfaceIndex:
        return StringIndexControl(SimDeviceIdentity::kInterfaceIndex, output, outputLength, returned);
    case kControlInterfaceNumber: {
        if (outputLength < 2)
            return EINVAL;
        // Sent low byte first, so interface 0x0102 becomes 0x02, 0x01.
        uint16_t number = behaviour->Identity().interfaceNumber;
        output[0] = static_cast<uint8_t>(number & 0xFF);
        output[1] = static_cast<uint8_t>(number >> 8);
        *returned = 2;
        return 0;
    }
    default:
        return EINVAL;
    }
}

// Keeps a plain pointer to the event, which must therefore live until UnregisterEvent or Close. A
// second registration replaces the first.
int CSimDevice::RegisterEvent(Platform::CEvent& event)
{
    Platform::CLockGuard guard(lock);
    if (int error = CheckUsable())
        return error;
    if (family != SimDriverFamily::Legacy)
        return ENOTTY;
    registeredEvent = &event;
    // Records that arrived before the registration signalled nothing, so the host would otherwise
    // sleep until the next one.
    if (!eventRecords.empty())
        event.Set();
    return 0;
}

int CSimDevice::UnregisterEvent(Platform::CEvent& event)
{
    Platform::CLockGuard guard(lock);
    if (int error = CheckUsable())
        return error;
    if (registeredEvent != &event)
        return EINVAL;
    registeredEvent = nullptr;
    return 0;
}

const PipeInfo* CSimDevice::FindPipe(uint8_t pipeId) const
{
    for (const PipeInfo& pipe : behaviour->Identity().pipes) {
        if (pipe.pipeId == pipeId)
            return &pipe;
    }
    return nullptr;
}

uint8_t CSimDevice::BulkInPipe() const
{
    for (const PipeInfo& pipe : behaviour->Identity().pipes) {
        if (pipe.type == PipeType::Bulk && IsIn(pipe.pipeId))
            return pipe.pipeId;
    }
    return kDefaultBulkInPipe;
}

uint8_t CSimDevice::BulkOutPipe() const
{
    for (const PipeInfo& pipe : behaviour->Identity().pipes) {
        if (pipe.type == PipeType::Bulk && !IsIn(pipe.pipeId))
            return pipe.pipeId;
    }
    return kDefaultBulkOutPipe;
}

int CSimDevice::ReadPipe(uint8_t pipeId, uint8_t* buffer, size_t length, Platform::CTransfer& transfer,
                         SimCompletionTarget target)
{
    Platform::CLockGuard guard(lock);
    if (int error = CheckUsable())
        return error;
    const PipeInfo* pipe = FindPipe(pipeId);
    bool interrupt = pipe && pipe->type == PipeType::Interrupt;
    // Accepts interrupt IN pipes from the identity and the one bulk IN pipe. The lookup may find
    // nothing, and the default bulk pipe is still accepted then.
    if (!IsIn(pipeId) || (!interrupt && pipeId != BulkInPipe()))
        return EINVAL;

    Pending read{&transfer, buffer, length, target, pipeId, {}};
    // Refused calls return before this point, so their transfer is neither started nor finished.
    transfer.Start();
    std::deque<std::vector<uint8_t>>& queued = interrupt ? interruptIn : bulkIn;
    if (!interrupt) {
        ++bulkReadsStarted;
        // The read has already finished when this returns kPending; the host learns of the error
        // from the transfer or its completion, as with a real asynchronous failure.
        if (failingBulkReads > 0) {
            --failingBulkReads;
            Finish(read, 0, bulkReadError);
            return kPending;
        }
    }
    if (!queued.empty()) {
        // Returns 0 even when the data was too long; EOVERFLOW shows only in the transfer and its
        // completion.
        FinishWithData(read, queued.front());
        queued.pop_front();
        return 0;
    }
    (interrupt ? interruptReads : bulkReads).push_back(read);
    return kPending;
}

int CSimDevice::WritePipe(uint8_t pipeId, const uint8_t* data, size_t length, Platform::CTransfer& transfer,
                          SimCompletionTarget target)
{
    // The bytes are copied at once, so the caller's buffer is not needed after the return, even
    // for a held write.
    Pending write{&transfer, nullptr, length, target, pipeId, std::vector<uint8_t>(data, data + length)};
    {
        Platform::CLockGuard guard(lock);
        if (int error = CheckUsable())
            return error;
        if (pipeId != BulkOutPipe())
            return EINVAL;
        transfer.Start();
        if (holdWrites) {
            heldWrites.push_back(std::move(write));
            return kPending;
        }
        // Finished before the model sees the frame, so the completion of the write is posted ahead
        // of any reply the model queues from OnBulkOut.
        Finish(write, length, 0);
    }
    behaviour->OnBulkOut(*this, write.data.data(), write.data.size());
    return 0;
}

int CSimDevice::WritePipeSync(uint8_t pipeId, const uint8_t* data, size_t length, size_t* written)
{
    *written = 0;
    std::vector<uint8_t> frame(data, data + length);
    {
        Platform::CLockGuard guard(lock);
        if (int error = CheckUsable())
            return error;
        if (pipeId != BulkOutPipe())
            return EINVAL;
    }
    // The model runs to its end before the call returns, so a reply it queues can finish a waiting
    // read before the writer goes on.
    behaviour->OnBulkOut(*this, frame.data(), frame.size());
    *written = length;
    return 0;
}

// Cancels waiting transfers only; input already queued stays for the next read.
int CSimDevice::AbortPipe(uint8_t pipeId)
{
    Platform::CLockGuard guard(lock);
    if (int error = CheckUsable())
        return error;
    FinishAll(bulkReads, ECANCELED, pipeId);
    FinishAll(interruptReads, ECANCELED, pipeId);
    FinishAll(heldWrites, ECANCELED, pipeId);
    return 0;
}

// Unlike Close, leaves the device open and the event registered.
void CSimDevice::CancelAll()
{
    Platform::CLockGuard guard(lock);
    FinishAll(bulkReads, ECANCELED);
    FinishAll(interruptReads, ECANCELED);
    FinishAll(heldWrites, ECANCELED);
}

}  // namespace Sim
