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

    void OnReqSetSerial(const Kappel::Protocol::Ctrl::CReqSetSerial& message) override;
    void OnQryVersionSpec(const Kappel::Protocol::Ctrl::CQryVersionSpec& message) override;
    void OnReqBoot(const Kappel::Protocol::Ctrl::CReqBoot& message) override;
    void OnReqReboot(const Kappel::Protocol::Ctrl::CReqReboot& message) override;
    void OnQryProtocol(const Kappel::Protocol::Ctrl::CQryProtocol& message) override;
    void OnQryVersion(const Kappel::Protocol::Ctrl::CQryVersion& message) override;
    void OnAckSetSerial(const Kappel::Protocol::Ctrl::CAckSetSerial& message) override;
    void OnRpyVersionSpec(const Kappel::Protocol::Ctrl::CRpyVersionSpec& message) override;
    void OnRpyProtocol(const Kappel::Protocol::Ctrl::CRpyProtocol& message) override;
    void OnRpyVersion(const Kappel::Protocol::Ctrl::CRpyVersion& message) override;

private:
    CSimInstrument& instrument;
};

}  // namespace Sim
