/*
 * Plays the instrument's display for the UI protocol. The settings decide which records the
 * display list holds and whether begin and end are refused, while the display log keeps what the
 * host did. Texts and progress are logged without a reply, whether or not the display is taken.
 */
#include "SimDisplay.h"

#include "SimInstrument.h"
#include "protocol/port/PortBase.h"

#include <algorithm>
#include <string>

namespace Sim {

namespace UI = Kappel::Protocol::UI;

namespace {

constexpr uint32_t kRefused = 1;

// The display list as the firmware writes it: its count byte need not match
// the records that follow (some instruments announce more than they send).
class CDisplayList : public UI::CRpyInfo {
public:
    // The number of records sent must not exceed kMaxItems, since Write reads that many items;
    // OnQryInfo limits it.
    CDisplayList(Kappel::Port::CProtocolBase* protocol, uint32_t countByte, uint32_t recordsSent)
        : CRpyInfo(protocol), countByte(countByte), recordsSent(recordsSent)
    {
    }

    uint32_t Write(Kappel::CBitStreamO& out) override
    {
        WriteHeader(out, kType, nullptr);
        out.WriteDWord(result);
        // The announced count and the loop are independent: a count of 5 with 2 records writes 5
        // and then only 6 record bytes.
        out.WriteByte(countByte);
        for (uint32_t i = 0; i < recordsSent; ++i) {
            out.WriteByte(items[i].first);
            out.WriteByte(items[i].second);
            out.WriteByte(items[i].third);
        }
        WriteTrailer(out);
        // The position is in bits, so 96 means 12 bytes written.
        return out.GetPos() / 8;
    }

private:
    uint32_t countByte;
    uint32_t recordsSent;
};

}  // namespace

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
    const auto& records = instrument.Settings().uiRecords;
    const auto sent = static_cast<uint32_t>(std::min<size_t>(records.size(), UI::CRpyInfo::kMaxItems));
    // Without a configured count the byte equals the records really sent, after the limit.
    CDisplayList reply(this, instrument.Settings().uiCount.value_or(sent), sent);
    reply.result = 0;
    for (uint32_t i = 0; i < sent; ++i)
        reply.items[i] = UI::CRpyInfo::CItem{records[i].first, records[i].second, records[i].third};
    instrument.Reply(reply);
}

void CSimDisplay::OnReqBegin(const UI::CReqBegin&)
{
    UI::CAckBegin reply(this);
    const bool refused = instrument.Settings().uiBeginNak;
    reply.result = refused ? kRefused : 0;
    SimDisplayLog& display = instrument.MutableDisplay();
    // Refused attempts are counted too. A refused begin also clears the taken flag, even if an
    // earlier begin had set it.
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
    // A refused end leaves the display as it was, so the host can try again.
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
    // Both lists grow together, so the same index in each belongs to one message.
    display.progress.push_back(message.percent);
    display.progressSecond.push_back(message.second);
}

}  // namespace Sim
