/*
 * Joins the simulated instrument to the kernel gadget. Commands and received frames are passed to
 * the instrument's thread, and the instrument acts on the bus through the link methods SendToHost,
 * Detach, Attach and After. Endpoint 0 is served on another thread, which shares only answers,
 * guarded by answersLock. Create must come before PlugIn, as attaching binds a gadget that has to
 * exist.
 */
#include "GadgetInstrument.h"

#include <cerrno>

namespace Sim::Gadget {

namespace {

// How long a reboot or an unplug waits for the frames the instrument sent
// before it to reach the host; a host that reads nothing loses them.
constexpr std::chrono::milliseconds kFlushLimit{500};

}  // namespace

CGadgetInstrument::CGadgetInstrument(const SimSettings& settings, const SimIdentity& identity, const std::string& name,
                                     const std::string& udc, Notice notice)
    : notice(std::move(notice)),
      thread(std::make_shared<CSimInstrumentThread>()),
      instrument(settings, identity),
      gadget(name, identity, udc),
      endpoints(identity.product, identity.bufferSize,
                {[this](const Platform::USB::SetupPacket& setup, std::vector<uint8_t>* answer) {
                     return Control(setup, answer);
                 },
                 [this](std::vector<uint8_t> frame) { ReceiveFrame(std::move(frame)); }})
{
    thread->Call([this] { instrument.SetLink(this); });
}

CGadgetInstrument::~CGadgetInstrument()
{
    // The instrument's thread goes first, as it uses the endpoints. The endpoints must stop here
    // and not in their own destructor: their callbacks use answers and answersLock, which are
    // declared later and so destroyed earlier.
    thread->Stop();
    endpoints.Stop();
    instrument.SetLink(nullptr);
}

void CGadgetInstrument::Create()
{
    gadget.Create();
    // The endpoint files are in the directory gadget.Create mounts, and the kernel refuses to bind
    // the gadget until the function has its descriptors.
    endpoints.Start(gadget.FunctionDirectory());
}

void CGadgetInstrument::PlugIn()
{
    thread->Call([this] { instrument.PlugIn(); });
}

void CGadgetInstrument::Unplug()
{
    thread->Call([this] { instrument.Unplug(); });
}

void CGadgetInstrument::SendToHost(std::vector<uint8_t> frame)
{
    if (attached)
        endpoints.Send(std::move(frame));
}

void CGadgetInstrument::Detach()
{
    if (!attached)
        return;
    attached = false;
    endpoints.Flush(kFlushLimit);
    // What the host did not read in time must not turn up in the next attachment.
    endpoints.DropQueued();
    {
        std::lock_guard<std::mutex> guard(answersLock);
        answers.reset();
    }
    gadget.Unbind();
    notice(false, instrument);
}

void CGadgetInstrument::Attach()
{
    {
        std::lock_guard<std::mutex> guard(answersLock);
        // Made before the bind, because the host may send requests as soon as the gadget is bound.
        answers = std::make_shared<CSimInstrumentDevice>(instrument, nullptr);
    }
    attached = gadget.Bind();
    // If the bind fails, attached is false and the notice reports the instrument as off the bus.
    notice(attached, instrument);
}

void CGadgetInstrument::After(std::chrono::microseconds delay, std::function<void()> action)
{
    thread->Post(delay, std::move(action));
}

int CGadgetInstrument::Control(const Platform::USB::SetupPacket& setup, std::vector<uint8_t>* answer)
{
    std::shared_ptr<CSimInstrumentDevice> current;
    {
        std::lock_guard<std::mutex> guard(answersLock);
        // The copy keeps the object alive if Detach resets answers meanwhile, and lets the request
        // be answered without holding the lock.
        current = answers;
    }
    if (!current)
        return EPIPE;
    return current->Control(setup, answer);
}

void CGadgetInstrument::ReceiveFrame(std::vector<uint8_t> frame)
{
    // Called on the bulk OUT thread; attached and the instrument belong to the instrument's
    // thread, so both are used only in the posted action.
    thread->Post({}, [this, frame = std::move(frame)] {
        // A frame that arrives after the instrument left belongs to an
        // earlier attachment and is lost, as on a real bus.
        if (attached)
            instrument.ReceiveFromHost(frame);
    });
}

}  // namespace Sim::Gadget
