/*
 * Plays the kernel's side of a usbfs device node inside a umockdev testbed. A submitted URB is
 * either completed at once or parked until data arrives, a discard or the unplug; it then moves to
 * its client's ready queue, from which a reap hands it back. The ready queues also decide whether
 * the FIFO behind the node is full, which is what a polling client sleeps on. One mutex guards the
 * clients, data queues, log and counters, but the emulated function is called without it, because
 * its answer may come back in through the queueing methods.
 */
#include "UsbfsNode.h"

#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace UmockdevTest {

namespace {

constexpr uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                   USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_BULK_SCATTER_GATHER;
// Both the pipe's capacity and the chunk size: with 4096-byte pages one write fills the empty FIFO
// and the next fails with EAGAIN.
constexpr int kFifoSize = 4096;

// A reference into the resolved data, not a copy, so Complete() writes its results through it. It
// is valid only while the reference on the data is held.
usbdevfs_urb& UrbOf(UMockdevIoctlData* data)
{
    return *reinterpret_cast<usbdevfs_urb*>(data->data);
}

// Takes a positive errno and answers like a system call: 0 gives result 0, EBUSY gives -1 with
// errno EBUSY.
void Finish(UMockdevIoctlClient* client, int error)
{
    umockdev_ioctl_client_complete(client, error == 0 ? 0 : -1, error);
}

// The argument of an ioctl that passes a value, not a pointer.
uint64_t ArgumentValue(UMockdevIoctlClient* client)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    uint64_t value = 0;
    // A shorter argument leaves the remaining bytes zero, and a longer one is cut to eight bytes.
    std::memcpy(&value, arg->data, std::min<size_t>(sizeof value, static_cast<size_t>(arg->data_len)));
    return value;
}

}  // namespace

// The path is built from this->devnode because the parameter has been moved from by then; this
// relies on devnode being declared before fifoPath.
CUsbfsNode::CUsbfsNode(UMockdevTestbed* testbed, std::string devnode, std::string rootDir,
                       std::shared_ptr<IEmulatedFunction> function)
    : testbed(testbed), devnode(std::move(devnode)), fifoPath(rootDir + this->devnode), function(std::move(function))
{
}

CUsbfsNode::~CUsbfsNode()
{
    // The handler goes first, so that later ioctls no longer lead here, and the references held by
    // the queues follow. It is still null if Attach() was never called or failed before creating
    // it.
    if (handler) {
        umockdev_testbed_detach_ioctl(testbed, devnode.c_str(), nullptr);
        g_signal_handlers_disconnect_by_data(handler, this);
        g_object_unref(handler);
    }
    std::lock_guard<std::mutex> guard(lock);
    for (auto& [client, state] : clients) {
        Drop(state.waiting);
        Drop(state.ready);
        Drop(state.reaped);
    }
    if (fifo >= 0)
        close(fifo);
}

void CUsbfsNode::Attach()
{
    std::string directory = fifoPath.substr(0, fifoPath.rfind('/'));
    g_mkdir_with_parents(directory.c_str(), 0755);
    if (mkfifo(fifoPath.c_str(), 0666) != 0 && errno != EEXIST)
        throw std::runtime_error("mkfifo " + fifoPath + ": " + std::strerror(errno));
    // Opened by its real path, which umockdev does not redirect: this end
    // is ours, not a client of the node.
    fifo = open(fifoPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // O_RDWR lets the open succeed without a peer and lets one descriptor both fill and drain;
    // O_NONBLOCK is what ends the loops in UpdatePollState().
    if (fifo < 0 || fcntl(fifo, F_SETPIPE_SZ, kFifoSize) < 0)
        throw std::runtime_error("fifo " + fifoPath + ": " + std::strerror(errno));
    // There is no client yet, so this fills the FIFO and a first poll sleeps instead of returning
    // at once.
    UpdatePollState();

    handler = umockdev_ioctl_base_new();
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(OnIoctl), this);
    g_signal_connect(handler, "client-vanished", G_CALLBACK(OnClientVanished), this);
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed, devnode.c_str(), handler, &error)) {
        std::string message = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("attach ioctl " + devnode + ": " + message);
    }
}

// Writable exactly while some client has a URB to reap.
void CUsbfsNode::UpdatePollState()
{
    // Apart from the call in Attach(), the lock must be held here. The FIFO is shared by all
    // clients: a URB ready for one wakes the others too, and their reap gets EAGAIN. fifoFull
    // limits the reads and writes to real changes of state.
    bool wanted = false;
    for (const auto& [client, state] : clients)
        wanted = wanted || !state.ready.empty();
    if (wanted && fifoFull) {
        char sink[kFifoSize];
        while (read(fifo, sink, sizeof sink) > 0) {
        }
        fifoFull = false;
    } else if (!wanted && !fifoFull) {
        char filler[kFifoSize] = {};
        while (write(fifo, filler, sizeof filler) > 0) {
        }
        fifoFull = true;
    }
}

gboolean CUsbfsNode::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    static_cast<CUsbfsNode*>(self)->Handle(client);
    // TRUE claims the ioctl as handled, so every path through Handle() has to finish the client
    // exactly once.
    return TRUE;
}

void CUsbfsNode::OnClientVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    CUsbfsNode& node = *static_cast<CUsbfsNode*>(self);
    std::lock_guard<std::mutex> guard(node.lock);
    // A client without an entry never issued an ioctl and owns nothing. Erasing the entry also
    // gives up its interface claims, so another client can take them.
    auto found = node.clients.find(client);
    if (found == node.clients.end())
        return;
    Drop(found->second.waiting);
    Drop(found->second.ready);
    Drop(found->second.reaped);
    node.clients.erase(found);
    node.UpdatePollState();
}

void CUsbfsNode::Handle(UMockdevIoctlClient* client)
{
    unsigned long request = umockdev_ioctl_client_get_request(client);
    {
        std::lock_guard<std::mutex> guard(lock);
        // The first ioctl of a client creates its entry. Any further one shows that it is done
        // with the answer to its last reap, so what Reap() kept can be released.
        Client& state = clients[client];
        Drop(state.reaped);
        // A gone device still gives back the URBs it killed, as the kernel
        // does; everything else fails.
        if (unplugged && !(request == USBDEVFS_REAPURBNDELAY && !state.ready.empty())) {
            // A reap gets here once the ready queue is empty: the client first collects its killed
            // URBs and then sees ENODEV rather than EAGAIN.
            Finish(client, ENODEV);
            return;
        }
        switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* caps =
                umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(uint32_t), nullptr);
            std::memcpy(caps->data, &kCapabilities, sizeof kCapabilities);
            Finish(client, 0);
            g_object_unref(caps);
            return;
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_RELEASEINTERFACE:
            Claim(client, state, request == USBDEVFS_CLAIMINTERFACE);
            return;
        // The only request that leaves the switch, so that the lock is released before Submit()
        // runs.
        case USBDEVFS_SUBMITURB:
            break;
        case USBDEVFS_REAPURBNDELAY:
            Reap(client, state);
            return;
        case USBDEVFS_DISCARDURB:
            Discard(client, state);
            return;
        case USBDEVFS_GETDRIVER:
            // ENODATA means that no kernel driver is bound to the interface.
            Finish(client, ENODATA);
            return;
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESET:
            Finish(client, 0);
            return;
        default:
            Finish(client, ENOTTY);
            return;
        }
    }
    // The function is called without the lock: it may queue IN data at once.
    Submit(client);
}

// Called with the lock held. If client A holds interface 0, client B gets EBUSY for claiming it
// and EINVAL for releasing it; a repeated claim by A succeeds and changes nothing.
void CUsbfsNode::Claim(UMockdevIoctlClient* client, Client& state, bool claim)
{
    UMockdevIoctlData* arg =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(uint32_t), nullptr);
    uint32_t interface = 0;
    std::memcpy(&interface, arg->data, sizeof interface);
    g_object_unref(arg);
    if (!claim) {
        Finish(client, state.claims.erase(interface) ? 0 : EINVAL);
        return;
    }
    for (const auto& [other, otherState] : clients) {
        if (other != client && otherState.claims.count(interface)) {
            Finish(client, EBUSY);
            return;
        }
    }
    state.claims.insert(interface);
    Finish(client, 0);
}

// Called without the lock, which it takes only around the shared state. A URB that fails still
// counts as submitted: the error is in its status and shows when it is reaped.
void CUsbfsNode::Submit(UMockdevIoctlClient* client)
{
    Urb urb;
    urb.urb = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_urb), nullptr);
    usbdevfs_urb& fields = UrbOf(urb.urb);
    urb.type = fields.type;
    urb.endpoint = fields.endpoint;
    size_t length = fields.buffer_length > 0 ? static_cast<size_t>(fields.buffer_length) : 0;
    if (length > 0)
        urb.buffer = umockdev_ioctl_data_resolve(urb.urb, offsetof(usbdevfs_urb, buffer), length, nullptr);
    // Control transfers are answered at once in either direction, so an IN endpoint alone does not
    // make a URB wait.
    bool waitsForData = (urb.endpoint & USB_DIR_IN) && urb.type != USBDEVFS_URB_TYPE_CONTROL;
    bool bulkOut = urb.type == USBDEVFS_URB_TYPE_BULK && !(urb.endpoint & USB_DIR_IN);

    if (bulkOut) {
        std::lock_guard<std::mutex> guard(lock);
        // A held URB is neither logged nor passed to the function. After HoldBulkOut(2) the first
        // two bulk OUT URBs, from whichever client, park here and the third goes through.
        if (bulkOutToHold > 0 && !unplugged) {
            --bulkOutToHold;
            clients[client].waiting.push_back(urb);
            Finish(client, 0);
            return;
        }
    }

    std::vector<uint8_t> frameOut;
    if (urb.type == USBDEVFS_URB_TYPE_CONTROL) {
        AnswerControl(urb, length);
    } else if (bulkOut) {
        // Copied while the URB is still private to this call: once it is in the ready queue, a
        // reap and the client's next ioctl may release the buffer.
        if (urb.buffer)
            frameOut.assign(urb.buffer->data, urb.buffer->data + length);
        Complete(urb, 0, length);
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        // Unplugged while the URB was being looked at: refused like any
        // submit to a gone device.
        if (unplugged) {
            Release(urb);
            Finish(client, ENODEV);
            return;
        }
        if (bulkOut)
            bulkOutLog.push_back({length, (fields.flags & USBDEVFS_URB_ZERO_PACKET) != 0});
        Client& state = clients[client];
        (waitsForData ? state.waiting : state.ready).push_back(urb);
        if (waitsForData) {
            std::deque<std::vector<uint8_t>>& queued = urb.type == USBDEVFS_URB_TYPE_BULK ? bulkIn : interruptIn;
            // Data is queued only when no IN URB of its type waits, so the URB just added is the
            // one that takes the oldest entry. One URB takes one entry, even if it has room for
            // more.
            if (!queued.empty()) {
                std::vector<uint8_t> data = std::move(queued.front());
                queued.pop_front();
                Deliver(std::move(data), urb.type);
            }
        }
        Finish(client, 0);
        UpdatePollState();
    }
    // The frame is handed on after the submit has returned: the model may
    // answer at once, and its answer takes the lock.
    if (bulkOut)
        function->OnBulkOut(std::move(frameOut));
}

// The setup packet leads the buffer; the data stage follows it.
void CUsbfsNode::AnswerControl(Urb& urb, size_t length)
{
    if (!urb.buffer || length < Platform::USB::SetupPacket::kSize) {
        Complete(urb, -EINVAL, 0);
        return;
    }
    Platform::USB::SetupPacket setup = Platform::USB::SetupPacket::FromBytes(urb.buffer->data);
    // The data stage is limited by both the request and the buffer: with an 8-byte setup packet, a
    // 26-byte buffer and a requested length of 255, it is 18 bytes.
    size_t dataLength = std::min<size_t>(setup.length, length - Platform::USB::SetupPacket::kSize);
    std::vector<uint8_t> answer;
    if (int error = function->Control(setup, &answer)) {
        Complete(urb, -error, 0);
        return;
    }
    if (!(setup.requestType & USB_DIR_IN)) {
        Complete(urb, 0, dataLength);
        return;
    }
    // The answer may be shorter than requested; the actual length then tells the client so, and it
    // does not count the setup packet.
    size_t count = std::min(answer.size(), dataLength);
    std::memcpy(urb.buffer->data + Platform::USB::SetupPacket::kSize, answer.data(), count);
    Complete(urb, 0, count);
}

// The status is 0 or a negative errno, as the kernel reports it in a URB, unlike the positive
// errno that Finish() takes.
void CUsbfsNode::Complete(Urb& urb, int status, size_t actualLength)
{
    usbdevfs_urb& fields = UrbOf(urb.urb);
    fields.status = status;
    fields.actual_length = static_cast<int>(actualLength);
}

void CUsbfsNode::Reap(UMockdevIoctlClient* client, Client& state)
{
    if (state.ready.empty()) {
        Finish(client, EAGAIN);
        return;
    }
    UMockdevIoctlData* pointer =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*), nullptr);
    Urb urb = state.ready.front();
    state.ready.pop_front();
    // The client gets back the address of its own URB structure, by which it recognises the
    // transfer.
    umockdev_ioctl_data_set_ptr(pointer, 0, urb.urb);
    Finish(client, 0);
    ++reapsAnswered;
    state.reaped.push_back(urb);
    // The resolved pointer is wrapped as a URB without a buffer, so that the next Drop() of this
    // list releases it too.
    state.reaped.push_back({pointer, nullptr, 0, 0});
    UpdatePollState();
}

void CUsbfsNode::Discard(UMockdevIoctlClient* client, Client& state)
{
    // The argument is the URB's address in the client, compared with where each waiting URB was
    // resolved from. One that has already completed is not found and gives EINVAL.
    uint64_t address = ArgumentValue(client);
    for (auto it = state.waiting.begin(); it != state.waiting.end(); ++it) {
        if (it->urb->client_addr != address)
            continue;
        // A discarded URB is not gone: it becomes ready with -ENOENT and still has to be reaped.
        Complete(*it, -ENOENT, 0);
        state.ready.push_back(*it);
        state.waiting.erase(it);
        Finish(client, 0);
        UpdatePollState();
        return;
    }
    Finish(client, EINVAL);
}

// With the lock held: the first waiting URB of that type takes the data.
void CUsbfsNode::Deliver(std::vector<uint8_t> data, uint8_t type)
{
    for (auto& [client, state] : clients) {
        for (auto it = state.waiting.begin(); it != state.waiting.end(); ++it) {
            // Held bulk OUT URBs share the waiting queue and the type, so the direction has to be
            // checked as well.
            if (it->type != type || !(it->endpoint & USB_DIR_IN))
                continue;
            size_t room = it->buffer ? static_cast<size_t>(it->buffer->data_len) : 0;
            size_t count = std::min(room, data.size());
            if (count > 0)
                std::memcpy(it->buffer->data, data.data(), count);
            // With room for 64 bytes and 100 delivered, 64 are copied, the status is -EOVERFLOW
            // and the other 36 are dropped.
            Complete(*it, data.size() > room ? -EOVERFLOW : 0, count);
            state.ready.push_back(*it);
            state.waiting.erase(it);
            UpdatePollState();
            return;
        }
    }
    (type == USBDEVFS_URB_TYPE_BULK ? bulkIn : interruptIn).push_back(std::move(data));
}

void CUsbfsNode::QueueBulkIn(std::vector<uint8_t> data)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!unplugged)
        Deliver(std::move(data), USBDEVFS_URB_TYPE_BULK);
}

void CUsbfsNode::QueueInterrupt(std::vector<uint8_t> data)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!unplugged)
        Deliver(std::move(data), USBDEVFS_URB_TYPE_INTERRUPT);
}

void CUsbfsNode::HoldBulkOut(int count)
{
    std::lock_guard<std::mutex> guard(lock);
    // Replaces the remaining count instead of adding to it; URBs already held stay in their queue.
    bulkOutToHold = count;
}

void CUsbfsNode::Unplug()
{
    std::lock_guard<std::mutex> guard(lock);
    // Flag and queues change under one lock, so a submit either parks its URB before this and has
    // it killed here, or sees the flag and is refused. URBs that were ready keep their status and
    // are reaped first.
    unplugged = true;
    bulkIn.clear();
    interruptIn.clear();
    for (auto& [client, state] : clients) {
        for (Urb& urb : state.waiting) {
            Complete(urb, -ENODEV, 0);
            state.ready.push_back(urb);
        }
        state.waiting.clear();
    }
    UpdatePollState();
}

std::vector<CUsbfsNode::BulkOut> CUsbfsNode::BulkOutLog() const
{
    std::lock_guard<std::mutex> guard(lock);
    return bulkOutLog;
}

size_t CUsbfsNode::ReapsAnswered() const
{
    std::lock_guard<std::mutex> guard(lock);
    return reapsAnswered;
}

size_t CUsbfsNode::ClaimedInterfaces() const
{
    std::lock_guard<std::mutex> guard(lock);
    size_t count = 0;
    // Claim() lets an interface belong to one client at a time, so none is counted twice.
    for (const auto& [client, state] : clients)
        count += state.claims.size();
    return count;
}

void CUsbfsNode::Drop(std::deque<Urb>& urbs)
{
    for (Urb& urb : urbs)
        Release(urb);
    urbs.clear();
}

void CUsbfsNode::Drop(std::vector<Urb>& urbs)
{
    for (Urb& urb : urbs)
        Release(urb);
    urbs.clear();
}

// Copies of an Urb share its two references, so a URB may sit in only one queue: whoever moves it
// must remove the old entry without releasing it.
void CUsbfsNode::Release(Urb& urb)
{
    if (urb.buffer)
        g_object_unref(urb.buffer);
    if (urb.urb)
        g_object_unref(urb.urb);
}

}  // namespace UmockdevTest
