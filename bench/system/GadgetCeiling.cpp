// bench_gadget_ceiling: the most that the path from libusb through the
// kernel's USB stack to the instrument's gadget carries, for the program's
// sending phase to be measured against. A plain libusb writer: it claims
// the instrument's interface and keeps four bulk OUT transfers of one
// whole frame each in flight until the megabytes asked for are out, then
// prints `ceiling_MB/s: N` (megabytes of 10^6 bytes). Not a timed test; the
// system stage's benchmark runs it in the guest (tests/system/README.md).
//   bench_gadget_ceiling [MEGABYTES [TRANSFERS]]
#include "usb/identification/SupportedDrivers.h"

#include <libusb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kInterface = 0;
constexpr int kTransferBytes = 49152;  // one whole frame: the gadget's read of it ends by itself
constexpr unsigned kTimeoutMs = 10000;

struct Writer {
    libusb_device_handle* handle = nullptr;
    unsigned char endpoint = 0;
    long long toSubmit = 0;
    int inFlight = 0;
    bool failed = false;
};

void LIBUSB_CALL Completed(libusb_transfer* transfer)
{
    auto* writer = static_cast<Writer*>(transfer->user_data);
    --writer->inFlight;
    if (transfer->status != LIBUSB_TRANSFER_COMPLETED || transfer->actual_length != transfer->length) {
        std::fprintf(stderr, "bench_gadget_ceiling: a transfer ended with status %d after %d bytes\n", transfer->status,
                     transfer->actual_length);
        writer->failed = true;
        return;
    }
    if (writer->toSubmit <= 0 || writer->failed)
        return;
    writer->toSubmit -= transfer->length;
    if (libusb_submit_transfer(transfer) == 0)
        ++writer->inFlight;
    else
        writer->failed = true;
}

// The first bulk OUT endpoint of the interface.
int BulkOutEndpoint(libusb_device* device, unsigned char* endpoint)
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0)
        return -1;
    int found = -1;
    const libusb_interface_descriptor& setting = config->interface[kInterface].altsetting[0];
    for (int i = 0; i < setting.bNumEndpoints && found < 0; ++i) {
        const libusb_endpoint_descriptor& candidate = setting.endpoint[i];
        if ((candidate.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK &&
            (candidate.bEndpointAddress & LIBUSB_ENDPOINT_IN) == 0) {
            *endpoint = candidate.bEndpointAddress;
            found = 0;
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

int Fail(const std::string& what, int error)
{
    std::fprintf(stderr, "bench_gadget_ceiling: %s: %s\n", what.c_str(), libusb_strerror(error));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 64;
    const int transfers = argc > 2 ? std::atoi(argv[2]) : 4;
    if (megabytes <= 0 || transfers <= 0 || argc > 3) {
        std::fprintf(stderr, "usage: bench_gadget_ceiling [MEGABYTES [TRANSFERS]]\n");
        return 2;
    }
    libusb_context* context = nullptr;
    if (int error = libusb_init(&context))
        return Fail("cannot start libusb", error);
    Writer writer;
    writer.handle =
        libusb_open_device_with_vid_pid(context, Dromund::USB::kKorvelVendorId, Dromund::USB::kTessalyProductId);
    if (writer.handle == nullptr)
        return Fail("no instrument to open", LIBUSB_ERROR_NO_DEVICE);
    if (int error = libusb_claim_interface(writer.handle, kInterface))
        return Fail("cannot claim the interface", error);
    if (BulkOutEndpoint(libusb_get_device(writer.handle), &writer.endpoint) != 0)
        return Fail("no bulk OUT endpoint", LIBUSB_ERROR_NOT_FOUND);

    std::vector<unsigned char> data(kTransferBytes);
    std::vector<libusb_transfer*> pool;
    writer.toSubmit = megabytes * 1000000;
    const long long total = writer.toSubmit;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < transfers && writer.toSubmit > 0; ++i) {
        libusb_transfer* transfer = libusb_alloc_transfer(0);
        libusb_fill_bulk_transfer(transfer, writer.handle, writer.endpoint, data.data(), kTransferBytes, Completed,
                                  &writer, kTimeoutMs);
        pool.push_back(transfer);
        writer.toSubmit -= kTransferBytes;
        if (int error = libusb_submit_transfer(transfer))
            return Fail("cannot submit a transfer", error);
        ++writer.inFlight;
    }
    while (writer.inFlight > 0) {
        if (int error = libusb_handle_events(context))
            return Fail("cannot handle events", error);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (libusb_transfer* transfer : pool)
        libusb_free_transfer(transfer);
    libusb_release_interface(writer.handle, kInterface);
    libusb_close(writer.handle);
    libusb_exit(context);
    if (writer.failed)
        return 1;
    const long long written = total - writer.toSubmit;
    std::printf("ceiling_MB/s: %.1f (%lld bytes in %.3f s, %d transfers of %d bytes in flight)\n",
                static_cast<double>(written) / 1e6 / seconds, written, seconds, transfers, kTransferBytes);
    return 0;
}
