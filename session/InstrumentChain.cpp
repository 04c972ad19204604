#include "InstrumentChain.h"

CInstrumentChain::CInstrumentChain(Platform::USB::IUSBHost& host, Platform::IPowerNotices& power, wxEvtHandler& owner,
                                   const Dromund::USB::DeviceFilter& filter, IUpdateObserver& observer,
                                   CSessionLog& log)
    : factory(&owner, -1, host, power),
      port(&factory, filter, &owner),
      recorder(observer, log, port, factory),
      engine(&recorder, &port)
{
}

// The port's reading thread posts to the port: it stops before the chain's
// members, the port among them, begin to go.
CInstrumentChain::~CInstrumentChain()
{
    port.Shutdown();
}
