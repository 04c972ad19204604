#pragma once

#include "protocol/ctrl/CtrlBase.h"

namespace Sim {

class CSimInstrument;

// The instrument's answers to the control protocol: which program it runs,
// the versions of its programs, which protocols it speaks, and reboots.
class CSimControl : public Kappel::Protocol::Ctrl::CCtrlBase {
public:
    CSimControl(Kappel::Port::CPortBase* port, CSimInstrument& instrument);
    ~CSimControl() override;

    // The requests it answers. A jump to an address has no meaning for the
    // simulated firmware, and replies are the host's to receive.
    void OnReqSetSerial(const Kappel::Protocol::Ctrl::CReqSetSerial& message) override;
    void OnQryVersionSpec(const Kappel::Protocol::Ctrl::CQryVersionSpec& message) override;
    void OnReqReboot(const Kappel::Protocol::Ctrl::CReqReboot& message) override;
    void OnQryProtocol(const Kappel::Protocol::Ctrl::CQryProtocol& message) override;
    void OnQryVersion(const Kappel::Protocol::Ctrl::CQryVersion& message) override;

private:
    CSimInstrument& instrument;
};

}  // namespace Sim
