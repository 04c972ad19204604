#include "SimDisplay.h"

#include "SimInstrument.h"
#include "protocol/port/PortBase.h"

#include <string>

namespace Sim {

namespace UI = Kappel::Protocol::UI;

namespace {
constexpr uint32_t kRefused = 1;
}

CSimDisplay::CSimDisplay(Kappel::Port::CPortBase* port, CSimInstrument& instrument)
    : CUIBase(port), instrument(instrument)
{
    port->Register(this);
}

CSimDisplay::~CSimDisplay()
{
    port->Unregister(this);
}

void CSimDisplay::OnQryInfo(const UI::CQryInfo&)
{
    UI::CRpyInfo reply(this);
    reply.result = 0;
    const auto& records = instrument.Settings().uiRecords;
    reply.count = static_cast<uint32_t>(records.size());
    for (size_t i = 0; i < records.size() && i < reply.items.size(); ++i)
        reply.items[i] = UI::CRpyInfo::CItem{records[i].first, records[i].second, records[i].third};
    instrument.Reply(reply);
}

void CSimDisplay::OnReqBegin(const UI::CReqBegin&)
{
    UI::CAckBegin reply(this);
    const bool refused = instrument.Settings().uiBeginNak;
    reply.result = refused ? kRefused : 0;
    SimDisplayLog& display = instrument.MutableDisplay();
    ++display.begins;
    display.taken = !refused;
    instrument.Reply(reply);
}

void CSimDisplay::OnReqEnd(const UI::CReqEnd&)
{
    UI::CAckEnd reply(this);
    const bool refused = instrument.Settings().uiEndNak;
    reply.result = refused ? kRefused : 0;
    SimDisplayLog& display = instrument.MutableDisplay();
    ++display.ends;
    if (!refused)
        display.taken = false;
    instrument.Reply(reply);
}

void CSimDisplay::OnReqText(const UI::CReqText& message)
{
    instrument.MutableDisplay().texts.emplace_back(message.GetText());
}

void CSimDisplay::OnReqProgress(const UI::CReqProgress& message)
{
    SimDisplayLog& display = instrument.MutableDisplay();
    display.progress.push_back(message.percent);
    display.progressSecond.push_back(message.second);
}

// Replies are the host's to receive, not the instrument's.
void CSimDisplay::OnRpyInfo(const UI::CRpyInfo&) {}
void CSimDisplay::OnAckEnd(const UI::CAckEnd&) {}
void CSimDisplay::OnAckBegin(const UI::CAckBegin&) {}

}  // namespace Sim
