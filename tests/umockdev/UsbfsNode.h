#pragma once

#include "EmulatedFunction.h"

#include <umockdev.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace UmockdevTest {

// One emulated /dev/bus/usb node: the usbfs ioctls libusb issues, answered
// for every client (each open of the node) apart: interface claims, URBs
// submitted, completed and reaped, discards. The node is a FIFO kept full,
// so that libusb's poll for POLLOUT sleeps until a URB is ready to reap;
// a regular file would always be ready and make its event loop spin.
// Thread-safe: umockdev's worker thread handles the ioctls while tests and
// the instrument queue data and unplug.
class CUsbfsNode {
public:
    struct BulkOut {
        size_t length;
        bool zeroPacket;  // the URB asked for a terminating zero-length packet
    };

    CUsbfsNode(UMockdevTestbed* testbed, std::string devnode, std::string rootDir,
               std::shared_ptr<IEmulatedFunction> function);
    ~CUsbfsNode();
    CUsbfsNode(const CUsbfsNode&) = delete;
    CUsbfsNode& operator=(const CUsbfsNode&) = delete;

    // Creates the FIFO and attaches the ioctl handler; before the device is added.
    void Attach();

    void QueueBulkIn(std::vector<uint8_t> data);
    void QueueInterrupt(std::vector<uint8_t> data);
    // The next `count` bulk OUT URBs are never taken: they wait until
    // discarded, as for a device that stopped taking data.
    void HoldBulkOut(int count);
    // Waiting URBs end with ENODEV; from now on every other ioctl fails so.
    void Unplug();

    std::vector<BulkOut> BulkOutLog() const;
    size_t ReapsAnswered() const;
    size_t ClaimedInterfaces() const;

private:
    struct Urb {
        UMockdevIoctlData* urb = nullptr;     // owned reference
        UMockdevIoctlData* buffer = nullptr;  // owned reference, null without data
        uint8_t type = 0;
        uint8_t endpoint = 0;
    };
    struct Client {
        std::deque<Urb> waiting;  // IN URBs without data yet, held OUT URBs
        std::deque<Urb> ready;
        std::vector<Urb> reaped;  // kept until the client has read them back
        std::set<uint32_t> claims;
    };

    static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    static void OnClientVanished(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    void Handle(UMockdevIoctlClient* client);
    void Submit(UMockdevIoctlClient* client);
    void AnswerControl(Urb& urb, size_t length);
    void Reap(UMockdevIoctlClient* client, Client& state);
    void Discard(UMockdevIoctlClient* client, Client& state);
    void Claim(UMockdevIoctlClient* client, Client& state, bool claim);
    void Deliver(std::vector<uint8_t> data, uint8_t type);
    void Complete(Urb& urb, int status, size_t actualLength);
    void UpdatePollState();
    static void Drop(std::deque<Urb>& urbs);
    static void Drop(std::vector<Urb>& urbs);
    static void Release(Urb& urb);

    UMockdevTestbed* const testbed;
    const std::string devnode;
    const std::string fifoPath;
    const std::shared_ptr<IEmulatedFunction> function;
    UMockdevIoctlBase* handler = nullptr;
    int fifo = -1;
    bool fifoFull = false;

    mutable std::mutex lock;
    bool unplugged = false;
    std::map<UMockdevIoctlClient*, Client> clients;
    std::deque<std::vector<uint8_t>> bulkIn;
    std::deque<std::vector<uint8_t>> interruptIn;
    std::vector<BulkOut> bulkOutLog;
    int bulkOutToHold = 0;
    size_t reapsAnswered = 0;
};

}  // namespace UmockdevTest
