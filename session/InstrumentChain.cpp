#include "InstrumentChain.h"

CInstrumentChain::CInstrumentChain(Dromund::USB::CFactory& factory, wxEvtHandler& owner,
                                   const Dromund::USB::DeviceFilter& filter, IUpdateObserver& observer,
                                   CSessionLog& log)
    : factory(factory), port(&factory, filter, &owner), recorder(observer, log, port, factory), engine(&recorder, &port)
{
}

// The port's reading thread posts to the port: it stops before the chain's
// members, the port among them, begin to go.
CInstrumentChain::~CInstrumentChain()
{
    port.Shutdown();
}
