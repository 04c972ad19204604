#include "LibusbContext.h"

#include "LibusbErrors.h"

#include <libusb.h>

namespace Platform::USB {

int CLibusbContext::Create(std::shared_ptr<CLibusbContext>* created)
{
    libusb_context* context = nullptr;
    if (int error = libusb_init(&context))
        return ErrnoFromLibusbError(error);
    std::shared_ptr<CLibusbContext> made(new CLibusbContext(context));
    made->eventThread = std::thread(&CLibusbContext::EventThread, made.get());
    *created = std::move(made);
    return 0;
}

CLibusbContext::CLibusbContext(libusb_context* context) : context(context) {}

CLibusbContext::~CLibusbContext()
{
    if (eventThread.joinable()) {
        stopping = true;
        // Stays pending until the event thread next handles events, so the
        // wake-up is not lost when the thread is not waiting yet.
        libusb_interrupt_event_handler(context);
        eventThread.join();
    }
    libusb_exit(context);
}

// Blocks in libusb until something happens: a transfer finishes, a device
// comes or goes, or the destructor interrupts it. Nothing here polls.
void CLibusbContext::EventThread()
{
    while (!stopping)
        libusb_handle_events(context);
}

}  // namespace Platform::USB
