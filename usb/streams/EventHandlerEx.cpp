#include "usb/streams/EventHandlerEx.h"

namespace Dromund {

CEventHandlerEx::CEventHandlerEx(int32_t id) : id(id) {}

void CEventHandlerEx::SetTarget(wxEvtHandler* handler)
{
    Platform::CLockGuard guard(chainLock);
    target = handler;
}

namespace {

// The plain links of wxEvtHandler, called past any override: a window refuses
// to be chained, yet the owner at the end of a chain is usually one, and it
// only has to be the last handler an event reaches.
void LinkNext(wxEvtHandler* handler, wxEvtHandler* next)
{
    handler->wxEvtHandler::SetNextHandler(next);
}

void LinkPrevious(wxEvtHandler* handler, wxEvtHandler* previous)
{
    handler->wxEvtHandler::SetPreviousHandler(previous);
}

}  // namespace

void CEventHandlerEx::AddListener(wxEvtHandler* handler)
{
    Platform::CLockGuard guard(chainLock);
    wxEvtHandler* head = Head();
    LinkNext(handler, head);
    LinkPrevious(head, handler);
    target = handler;
}

bool CEventHandlerEx::RemoveListener(wxEvtHandler* handler)
{
    Platform::CLockGuard guard(chainLock);
    wxEvtHandler* previous = nullptr;
    for (wxEvtHandler* current = Head(); current; current = current->GetNextHandler()) {
        if (current != handler) {
            previous = current;
            continue;
        }
        wxEvtHandler* next = handler->GetNextHandler();
        if (previous)
            LinkNext(previous, next);
        else
            target = next;
        if (next)
            LinkPrevious(next, previous);
        LinkNext(handler, nullptr);
        LinkPrevious(handler, nullptr);
        return true;
    }
    return false;
}

void CEventHandlerEx::PostEvent(wxEvent& event)
{
    event.SetId(id);
    Platform::CLockGuard guard(chainLock);
    Head()->AddPendingEvent(event);
}

}  // namespace Dromund
