/*
 * Moves data between the FunctionFS endpoint files and the callbacks, with one thread for each
 * file it opens. Start hands the kernel the descriptors and strings, opens the bulk files and only
 * then starts the threads, which use the descriptors without a lock. Outgoing frames pass from
 * Send through a queue to the bulk IN thread; control requests and bulk OUT frames go straight to
 * the callbacks on their own threads. Stop sets stopping, breaks the blocking calls with a signal,
 * joins the threads and closes the files last.
 */
#include "FunctionFsEndpoints.h"

#include "FunctionFsDescriptors.h"

#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <endian.h>
#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace Sim::Gadget {

namespace {

using Platform::USB::SetupPacket;

// Sent to a thread blocked in a read or write of an endpoint file (which
// FunctionFS cannot poll) to end the call with EINTR when stopping.
int InterruptSignal()
{
    return SIGRTMIN + 1;
}

// Does nothing, but must be there: the default action of a real-time signal ends the process, and
// an ignored signal would not interrupt the blocked call.
void Interrupted(int) {}

void InstallInterruptHandler()
{
    struct sigaction action {};
    action.sa_handler = Interrupted;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the blocked call must return
    sigaction(InterruptSignal(), &action, nullptr);
}

void Report(const std::string& what, int error)
{
    std::cerr << "tessaly-gadget: " << what << ": " << std::strerror(error) << std::endl;
}

int OpenFile(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    return fd;
}

void WriteBlock(int fd, const std::vector<uint8_t>& block, const std::string& what)
{
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
        throw std::runtime_error("cannot write the " + what + " to endpoint 0: " + std::strerror(errno));
}

// The 16-bit fields of a setup packet are little-endian on the bus and are turned into host order
// here; the single bytes need no change.
SetupPacket SetupOf(const usb_ctrlrequest& request)
{
    SetupPacket setup;
    setup.requestType = request.bRequestType;
    setup.request = request.bRequest;
    setup.value = le16toh(request.wValue);
    setup.index = le16toh(request.wIndex);
    setup.length = le16toh(request.wLength);
    return setup;
}

// Setting the descriptor to -1 lets Stop run again, as the destructor does after an explicit Stop,
// without closing a number that may by then belong to another file.
void CloseFile(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

}  // namespace

CFunctionFsEndpoints::CFunctionFsEndpoints(std::string interfaceName, size_t largestTransfer, Callbacks callbacks)
    : interfaceName(std::move(interfaceName)), largestTransfer(largestTransfer), callbacks(std::move(callbacks))
{
}

CFunctionFsEndpoints::~CFunctionFsEndpoints()
{
    Stop();
}

void CFunctionFsEndpoints::Start(const std::string& directory)
{
    InstallInterruptHandler();
    // Kept in a member at once, so that if a later step throws, Stop still closes it.
    control = OpenFile(directory + "/ep0", O_RDWR);
    WriteBlock(control, FunctionDescriptors(), "descriptors");
    WriteBlock(control, FunctionStrings(interfaceName), "strings");
    const auto endpoint = [&directory](GadgetEndpoint number) { return directory + "/ep" + std::to_string(number); };
    // kBulkInEndpoint is 2, so this opens ep2; IN is named from the host's side, hence write only
    // here. The interrupt endpoint's file, ep1, is not opened.
    bulkIn = OpenFile(endpoint(kBulkInEndpoint), O_WRONLY);
    bulkOut = OpenFile(endpoint(kBulkOutEndpoint), O_RDONLY);
    controlThread.Start([this] { ServeControl(); });
    bulkOutThread.Start([this] { ReadBulkOut(); });
    bulkInThread.Start([this] { WriteBulkIn(); });
}

void CFunctionFsEndpoints::Stop()
{
    {
        // Set under the lock so that the bulk IN thread cannot test its condition, miss the change
        // and then sleep through the notification.
        std::lock_guard<std::mutex> guard(queueLock);
        stopping = true;
    }
    queueChanged.notify_all();
    // All threads must have ended before the files close; otherwise one could read or write a
    // descriptor number already given to another file.
    for (CWorker* worker : {&controlThread, &bulkOutThread, &bulkInThread})
        worker->InterruptAndJoin();
    for (int* fd : {&bulkOut, &bulkIn, &control})
        CloseFile(*fd);
}

void CFunctionFsEndpoints::CWorker::Start(std::function<void()> body)
{
    thread = std::thread([this, body = std::move(body)] {
        body();
        // Set as the thread's last step; it tells InterruptAndJoin that no more signals are
        // needed.
        finished = true;
    });
}

void CFunctionFsEndpoints::CWorker::InterruptAndJoin()
{
    if (!thread.joinable())
        return;
    // A signal that comes just before the thread enters its blocking call is
    // lost, so it is sent again until the thread has ended.
    while (!finished) {
        // The thread is not joined yet, so its handle stays valid even if it ends between the test
        // and this call.
        pthread_kill(thread.native_handle(), InterruptSignal());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread.join();
}

void CFunctionFsEndpoints::Send(std::vector<uint8_t> frame)
{
    {
        std::lock_guard<std::mutex> guard(queueLock);
        queue.push_back(std::move(frame));
    }
    // The writer and callers of Flush wait on the same condition; waking just one could pick a
    // Flush caller and leave the frame lying.
    queueChanged.notify_all();
}

bool CFunctionFsEndpoints::Flush(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> guard(queueLock);
    // An empty queue is not enough, as the last frame may still be in Write; writing covers that
    // time. Stopping ends the wait as well, since the writer then takes no more frames.
    return queueChanged.wait_for(guard, limit, [this] { return stopping || (queue.empty() && !writing); });
}

// A frame the writer has already taken is not affected.
void CFunctionFsEndpoints::DropQueued()
{
    std::lock_guard<std::mutex> guard(queueLock);
    queue.clear();
}

void CFunctionFsEndpoints::ServeControl()
{
    usb_functionfs_event events[4];
    while (!stopping) {
        const ssize_t count = read(control, events, sizeof events);
        if (count < 0) {
            // EIDRM: the host gave up on the request before it was answered.
            if (errno != EINTR && errno != EIDRM) {
                Report("cannot read the events of endpoint 0", errno);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            continue;
        }
        // One read can return up to four events, and count is in bytes. Events other than setup
        // requests need no action here.
        for (size_t i = 0; i < static_cast<size_t>(count) / sizeof events[0]; ++i) {
            if (events[i].type == FUNCTIONFS_SETUP)
                Answer(SetupOf(events[i].u.setup));
        }
    }
}

void CFunctionFsEndpoints::Answer(const SetupPacket& setup)
{
    // FunctionFS stalls a request when it is read or written the other way.
    uint8_t none = 0;
    // The direction bit is clear for a request towards the device. Writing to it makes FunctionFS
    // stall it and fail with EL2HLT, which is therefore the expected result and not reported.
    if ((setup.requestType & USB_DIR_IN) == 0) {
        // The instrument takes no data on endpoint 0.
        if (write(control, &none, 0) < 0 && errno != EL2HLT)
            Report("cannot stall a request", errno);
        return;
    }
    std::vector<uint8_t> answer;
    if (callbacks.control(setup, &answer) != 0) {
        if (read(control, &none, 0) < 0 && errno != EL2HLT)
            Report("cannot stall a request", errno);
        return;
    }
    // The host must not get more than it asked for: an answer of 40 bytes to a request with length
    // 18 is cut to 18, while a shorter answer goes out as it is.
    answer.resize(std::min<size_t>(answer.size(), setup.length));
    if (write(control, answer.data(), answer.size()) < 0 && errno != EIDRM)
        Report("cannot answer request " + std::to_string(setup.request), errno);
}

void CFunctionFsEndpoints::ReadBulkOut()
{
    // Room for the largest transfer lets a single read take a whole frame, so no frames are put
    // together from pieces.
    std::vector<uint8_t> buffer(largestTransfer);
    while (!stopping) {
        const ssize_t count = read(bulkOut, buffer.data(), buffer.size());
        if (count > 0) {
            callbacks.frame(std::vector<uint8_t>(buffer.begin(), buffer.begin() + count));
            continue;
        }
        // A zero-length packet ends a transfer that was already whole;
        // ESHUTDOWN: the host left, and the next read waits for it.
        if (count < 0 && errno != EINTR && errno != ESHUTDOWN) {
            Report("cannot read bulk OUT", errno);
            // The pause keeps an error that persists from turning the loop into a busy one that
            // floods standard error.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

void CFunctionFsEndpoints::WriteBulkIn()
{
    for (;;) {
        std::vector<uint8_t> frame;
        {
            std::unique_lock<std::mutex> guard(queueLock);
            queueChanged.wait(guard, [this] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            frame = std::move(queue.front());
            queue.pop_front();
            // Set under the same lock that takes the frame, so Flush never sees an empty queue
            // with the frame unaccounted for. The lock is released before Write, so Send does not
            // wait for a slow host.
            writing = true;
        }
        Write(frame);
        {
            std::lock_guard<std::mutex> guard(queueLock);
            writing = false;
        }
        queueChanged.notify_all();
    }
}

size_t CFunctionFsEndpoints::BulkInPacketSize() const
{
    // The packet size of the speed the host runs the pipe at.
    usb_endpoint_descriptor descriptor{};
    // If the kernel cannot tell, the high-speed size of 512 is assumed.
    if (ioctl(bulkIn, FUNCTIONFS_ENDPOINT_DESC, &descriptor) != 0)
        return kHighSpeedBulkPacketSize;
    // The low 11 bits hold the packet size; the bits above them have other uses in the descriptor.
    return le16toh(descriptor.wMaxPacketSize) & 0x7FF;
}

void CFunctionFsEndpoints::Write(const std::vector<uint8_t>& frame)
{
    // ESHUTDOWN: the host left while the frame was on its way; it is lost,
    // as on a real bus.
    if (write(bulkIn, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
        if (errno != ESHUTDOWN && errno != EINTR)
            Report("cannot write bulk IN", errno);
        return;
    }
    if (!NeedsZeroLengthPacket(frame.size(), BulkInPacketSize(), largestTransfer))
        return;
    // A write of no bytes sends the empty packet; the frame only supplies a valid pointer.
    if (write(bulkIn, frame.data(), 0) != 0 && errno != ESHUTDOWN && errno != EINTR)
        Report("cannot end a transfer with a zero-length packet", errno);
}

}  // namespace Sim::Gadget
