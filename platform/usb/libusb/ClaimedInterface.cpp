/*
 * Opens one interface of a libusb device, answers questions from its active configuration
 * descriptor and runs control, bulk and interrupt transfers on it. Each transfer becomes a list
 * entry that ties a libusb transfer to the caller's record; submission creates the entry, and the
 * callback on the event thread finishes the record and removes it. One mutex guards the entries,
 * the spare transfers and the per-pipe flags, and a condition variable announces each removal.
 * Aborting and closing cancel entries and then wait for their removal, so they rely on the event
 * thread still running.
 */
#include "ClaimedInterface.h"

#include "LibusbErrors.h"

#include "platform/threads/Transfer.h"

#include <libusb.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace Platform::USB {

namespace {

// Endpoint 0 answers within milliseconds; a device that does not answer in
// this time is not going to.
constexpr unsigned kControlTimeoutMs = 5000;

}  // namespace

int CClaimedInterface::Open(std::shared_ptr<CLibusbContext> context, libusb_device* device, uint8_t interfaceNumber,
                            std::unique_ptr<CClaimedInterface>* opened)
{
    // Taken before the device is opened and kept for the object's whole life, because the settings
    // and pipe queries read it without further device traffic. Each later failure has to free what
    // was obtained so far, in reverse order.
    libusb_config_descriptor* config = nullptr;
    if (int error = libusb_get_active_config_descriptor(device, &config))
        return ErrnoFromLibusbError(error);
    libusb_device_handle* handle = nullptr;
    if (int error = libusb_open(device, &handle)) {
        libusb_free_config_descriptor(config);
        return ErrnoFromLibusbError(error);
    }
    // No kernel driver is detached: a claimed interface is refused with
    // EBUSY, as an interface held by another program must be.
    if (int error = libusb_claim_interface(handle, interfaceNumber)) {
        libusb_close(handle);
        libusb_free_config_descriptor(config);
        return ErrnoFromLibusbError(error);
    }
    // From here the object owns the handle and the descriptor, and its destructor releases both.
    opened->reset(new CClaimedInterface(std::move(context), handle, config, interfaceNumber));
    return 0;
}

CClaimedInterface::CClaimedInterface(std::shared_ptr<CLibusbContext> context, libusb_device_handle* handle,
                                     libusb_config_descriptor* config, uint8_t interfaceNumber)
    : context(std::move(context)), handle(handle), config(config), interfaceNumber(interfaceNumber)
{
}

CClaimedInterface::~CClaimedInterface()
{
    // Must come first: running transfers still use the handle, and their callbacks use the list
    // and the lock. Once it returns, each transfer is among the spares, so the loop below frees
    // them all.
    CancelAndWait(true, 0);
    for (libusb_transfer* transfer : spareTransfers)
        libusb_free_transfer(transfer);
    libusb_release_interface(handle, interfaceNumber);
    libusb_close(handle);
    libusb_free_config_descriptor(config);
}

const libusb_interface_descriptor* CClaimedInterface::Setting(uint8_t alternateSetting) const
{
    // Matches by the number in the descriptor, not by array position, since the two need not
    // agree. Null when the interface lacks that alternate setting.
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& interface = config->interface[i];
        for (int s = 0; s < interface.num_altsetting; ++s) {
            const libusb_interface_descriptor& setting = interface.altsetting[s];
            if (setting.bInterfaceNumber == interfaceNumber && setting.bAlternateSetting == alternateSetting)
                return &setting;
        }
    }
    return nullptr;
}

int CClaimedInterface::QueryInterfaceSettings(uint8_t alternateSetting, InterfaceSettings* settings) const
{
    const libusb_interface_descriptor* setting = Setting(alternateSetting);
    if (!setting)
        return ENOENT;
    settings->interfaceNumber = setting->bInterfaceNumber;
    settings->alternateSetting = setting->bAlternateSetting;
    settings->endpointCount = setting->bNumEndpoints;
    return 0;
}

int CClaimedInterface::QueryPipe(uint8_t alternateSetting, uint8_t pipeIndex, PipeInfo* pipe) const
{
    const libusb_interface_descriptor* setting = Setting(alternateSetting);
    if (!setting || pipeIndex >= setting->bNumEndpoints)
        return ENOENT;
    const libusb_endpoint_descriptor& endpoint = setting->endpoint[pipeIndex];
    // The low two bits hold the type, and the enum uses the same values: attributes 0x03 give 3,
    // Interrupt.
    pipe->type = static_cast<USB::PipeType>(endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK);
    pipe->pipeId = endpoint.bEndpointAddress;
    pipe->maximumPacketSize = endpoint.wMaxPacketSize;
    return 0;
}

// Looks only in alternate setting 0. The result is 0 to 3, or -1 for an unlisted address, which
// includes endpoint 0.
int CClaimedInterface::PipeType(uint8_t pipeId) const
{
    const libusb_interface_descriptor* setting = Setting(0);
    for (int i = 0; setting && i < setting->bNumEndpoints; ++i) {
        if (setting->endpoint[i].bEndpointAddress == pipeId)
            return setting->endpoint[i].bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
    }
    return -1;
}

int CClaimedInterface::SetShortPacketTerminate(uint8_t pipeId, bool enabled)
{
    // Only a listed OUT pipe can end with a zero-length packet; 0x81, for instance, has the IN bit
    // set and is refused.
    if (PipeType(pipeId) < 0 || (pipeId & LIBUSB_ENDPOINT_IN))
        return EINVAL;
    CLockGuard guard(lock);
    zeroPacketPipes[pipeId] = enabled;
    return 0;
}

// Through the same asynchronous path as the pipes rather than libusb's
// synchronous call: the record is finished under our lock, so the transfer
// is never released while the event thread may still touch it.
int CClaimedInterface::ControlTransfer(const SetupPacket& setup, uint8_t* buffer, size_t* transferred)
{
    *transferred = 0;
    // Setup packet and data stage share one buffer: a request for 18 bytes takes 8 + 18 = 26.
    std::vector<uint8_t> packet(LIBUSB_CONTROL_SETUP_SIZE + setup.length);
    libusb_fill_control_setup(packet.data(), setup.requestType, setup.request, setup.value, setup.index, setup.length);
    bool in = (setup.requestType & LIBUSB_ENDPOINT_IN) != 0;
    if (!in && setup.length > 0)
        std::memcpy(packet.data() + LIBUSB_CONTROL_SETUP_SIZE, buffer, setup.length);
    CTransfer record;
    // Both the record and the packet are locals, so this function may not return before a started
    // transfer has finished; the wait below ensures that, and the timeout bounds it.
    int error = Start(LIBUSB_TRANSFER_TYPE_CONTROL, 0, packet.data(), packet.size(), record, kControlTimeoutMs);
    if (error != kPending)
        return error;
    size_t bytes = 0;
    record.GetResult(true, &bytes, &error);
    if (error != 0)
        return error;
    bytes = std::min<size_t>(bytes, setup.length);
    if (in && bytes > 0)
        std::memcpy(buffer, packet.data() + LIBUSB_CONTROL_SETUP_SIZE, bytes);
    *transferred = bytes;
    return 0;
}

int CClaimedInterface::Submit(uint8_t pipeId, uint8_t* buffer, size_t length, CTransfer& record, unsigned timeoutMs)
{
    int type = PipeType(pipeId);
    // Also turns away unknown pipes, whose type is -1.
    if (type != LIBUSB_TRANSFER_TYPE_BULK && type != LIBUSB_TRANSFER_TYPE_INTERRUPT)
        return EINVAL;
    return Start(type, pipeId, buffer, length, record, timeoutMs);
}

int CClaimedInterface::Start(int type, uint8_t pipeId, uint8_t* buffer, size_t length, CTransfer& record,
                             unsigned timeoutMs)
{
    // libusb counts lengths in int, so a larger value would not survive the casts below.
    if (length > INT_MAX)
        return EINVAL;
    libusb_transfer* transfer = nullptr;
    {
        CLockGuard guard(lock);
        if (!spareTransfers.empty()) {
            transfer = spareTransfers.back();
            spareTransfers.pop_back();
        } else if (!(transfer = libusb_alloc_transfer(0))) {
            return ENOMEM;
        }
        // A list keeps its elements in place, so the address handed to libusb as user data stays
        // valid while other flights come and go.
        flights.push_back({this, transfer, &record, pipeId});
        if (type == LIBUSB_TRANSFER_TYPE_CONTROL)
            libusb_fill_control_transfer(transfer, handle, buffer, OnTransferDone, &flights.back(), timeoutMs);
        else if (type == LIBUSB_TRANSFER_TYPE_BULK)
            libusb_fill_bulk_transfer(transfer, handle, pipeId, buffer, static_cast<int>(length), OnTransferDone,
                                      &flights.back(), timeoutMs);
        else
            libusb_fill_interrupt_transfer(transfer, handle, pipeId, buffer, static_cast<int>(length), OnTransferDone,
                                           &flights.back(), timeoutMs);
        // Assigned every time, because a reused transfer still carries the flags of its previous
        // flight.
        transfer->flags = zeroPacketPipes[pipeId] ? LIBUSB_TRANSFER_ADD_ZERO_PACKET : 0;
        // Marked running before submission, since the callback may finish the record before the
        // submit call even returns.
        record.Start();
    }
    // Submitted outside the lock: libusb takes locks of its own, and its
    // event thread calls OnTransferDone, which takes ours.
    int error = libusb_submit_transfer(transfer);
    if (error == 0)
        return kPending;
    // Never started, so the record is not signalled.
    CLockGuard guard(lock);
    // No callback follows a failed submission, so the flight is removed here. It is found through
    // the user data because the list's last element may by now belong to another thread.
    Release(static_cast<Flight*>(transfer->user_data));
    record.Abandon();
    return ErrnoFromLibusbError(error);
}

// Erasing destroys the flight, so its transfer is saved first and callers must not use the pointer
// afterwards.
void CClaimedInterface::Release(Flight* flight)
{
    spareTransfers.push_back(flight->transfer);
    for (auto it = flights.begin(); it != flights.end(); ++it) {
        if (&*it == flight) {
            flights.erase(it);
            break;
        }
    }
    flightEnded.notify_all();
}

// On the libusb event thread. The record is finished before the flight is
// released, so a caller of Abort never sees its records still running.
void CClaimedInterface::OnTransferDone(libusb_transfer* transfer)
{
    Flight* flight = static_cast<Flight*>(transfer->user_data);
    CClaimedInterface& owner = *flight->owner;
    CLockGuard guard(owner.lock);
    int error = ErrnoFromTransferStatus(transfer->status);
    flight->record->Finish(static_cast<size_t>(transfer->actual_length), error);
    owner.Release(flight);
}

int CClaimedInterface::Abort(uint8_t pipeId)
{
    CancelAndWait(false, pipeId);
    return 0;
}

// With `allPipes` set, `pipeId` is ignored. Must not run on the event thread, which would then
// wait for callbacks only it can deliver.
void CClaimedInterface::CancelAndWait(bool allPipes, uint8_t pipeId)
{
    CLockGuard guard(lock);
    auto mine = [&](const Flight& flight) { return allPipes || flight.pipeId == pipeId; };
    // Cancelled under the lock: a finished transfer goes back to the spares
    // and could otherwise be cancelled again as someone else's.
    for (const Flight& flight : flights) {
        // Only requests the cancellation; the flight stays listed until its callback runs.
        if (mine(flight))
            libusb_cancel_transfer(flight.transfer);
    }
    // Waiting gives up the lock, which OnTransferDone needs to remove flights. The whole list is
    // checked again on each wake-up, so a matching flight started meanwhile prolongs the wait.
    flightEnded.wait(lock, [&]() REQUIRES(lock) {
        for (const Flight& flight : flights) {
            if (mine(flight))
                return false;
        }
        return true;
    });
}

}  // namespace Platform::USB
