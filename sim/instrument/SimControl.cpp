/*
 * Answers the control protocol's requests from the state of a CSimInstrument. Each query handler
 * builds its reply on this protocol object, fills it from the instrument's identity, settings or
 * program versions, and hands it to the instrument's Reply rather than to the port. Handlers keep
 * no state of their own.
 */
#include "SimControl.h"

#include "SimInstrument.h"
#include "protocol/it/ITBase.h"
#include "protocol/port/PortBase.h"
#include "protocol/ui/UIBase.h"

namespace Sim {

namespace Ctrl = Kappel::Protocol::Ctrl;

namespace {
constexpr uint32_t kImageTransferProtocol = Kappel::Protocol::IT::CITBase::kProtocolId;
constexpr uint32_t kUIProtocol = Kappel::Protocol::UI::CUIBase::kProtocolId;
}  // namespace

CSimControl::CSimControl(Kappel::Port::CPortBase* port, CSimInstrument& instrument)
    : CCtrlBase(port), instrument(instrument)
{
    port->Register(this);
}

// Undoes the constructor's Register, so the port must still exist here; CSimInstrument declares
// its port ahead of this handler for that order of destruction.
CSimControl::~CSimControl()
{
    port->Unregister(this);
}

void CSimControl::OnQryVersion(const Ctrl::CQryVersion&)
{
    Ctrl::CRpyVersion reply(this);
    const SimProgramVersion running = instrument.RunningVersion();
    reply.mode = instrument.RunningMode();
    reply.info2 = instrument.Identity().hardwareRevision;
    reply.info5 = running.version;
    reply.info6 = running.build;
    instrument.Reply(reply);
}

// A protocol switched off by noIT or noUI is left out entirely: its entries keep what the reply
// was constructed with.
void CSimControl::OnQryProtocol(const Ctrl::CQryProtocol&)
{
    Ctrl::CRpyProtocol reply(this);
    if (!instrument.Settings().noIT) {
        reply.supported[kImageTransferProtocol] = true;
        reply.versions[kImageTransferProtocol] = instrument.Settings().itVersion;
    }
    if (!instrument.Settings().noUI) {
        reply.supported[kUIProtocol] = true;
        reply.versions[kUIProtocol] = instrument.Settings().uiVersion;
    }
    instrument.Reply(reply);
}

// A program whose version is not known answers kCannotTell with version and build 0, so those
// zeros mean something only together with the result.
void CSimControl::OnQryVersionSpec(const Ctrl::CQryVersionSpec& message)
{
    Ctrl::CRpyVersionSpec reply(this);
    const SimProgramVersion program = instrument.ModeVersion(message.mode);
    reply.result = program.known ? 0 : Ctrl::CRpyVersionSpec::kCannotTell;
    reply.version = program.known ? program.version : 0;
    reply.build = program.known ? program.build : 0;
    instrument.Reply(reply);
}

void CSimControl::OnReqReboot(const Ctrl::CReqReboot& message)
{
    instrument.Reboot(message.mode);
}

void CSimControl::OnReqSetSerial(const Ctrl::CReqSetSerial&)
{
    Ctrl::CAckSetSerial reply(this);
    reply.result = 0;
    instrument.Reply(reply);
}

}  // namespace Sim
