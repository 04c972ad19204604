#pragma once

#include "protocol/ui/UIBase.h"

namespace Sim {

class CSimInstrument;

// The instrument's display as the UI protocol drives it: its list of display
// records, begin and end, and every text and progress value it is sent.
class CSimDisplay : public Kappel::Protocol::UI::CUIBase {
public:
    CSimDisplay(Kappel::Port::CPortBase* port, CSimInstrument& instrument);
    ~CSimDisplay() override;

    // The requests; replies are the host's to receive, not the instrument's.
    void OnReqProgress(const Kappel::Protocol::UI::CReqProgress& message) override;
    void OnReqText(const Kappel::Protocol::UI::CReqText& message) override;
    void OnQryInfo(const Kappel::Protocol::UI::CQryInfo& message) override;
    void OnReqEnd(const Kappel::Protocol::UI::CReqEnd& message) override;
    void OnReqBegin(const Kappel::Protocol::UI::CReqBegin& message) override;

private:
    CSimInstrument& instrument;
};

}  // namespace Sim
