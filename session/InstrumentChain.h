#pragma once

#include "SessionLog.h"
#include "SessionRecorder.h"
#include "TracedPort.h"
#include "engine/UpdateEngine.h"
#include "engine/UpdateObserver.h"
#include "protocol/instrument/DeviceFilter.h"
#include "usb/port/Factory.h"

// What reaches one instrument through the USB factory and updates it: the
// port on the instrument the filter names, the recorder writing the log and
// the engine on that port, which reports through the recorder to
// `observer`. Each is built on the one before and must be gone before it:
// they are declared in that order, and the factory outlives the chain.
// Several chains may share one factory, one instrument each. The port's
// events go to owner. GUI thread only.
class CInstrumentChain {
public:
    CInstrumentChain(Dromund::USB::CFactory& factory, wxEvtHandler& owner, const Dromund::USB::DeviceFilter& filter,
                     IUpdateObserver& observer, CSessionLog& log);
    ~CInstrumentChain();
    CInstrumentChain(const CInstrumentChain&) = delete;
    CInstrumentChain& operator=(const CInstrumentChain&) = delete;

    Dromund::USB::CFactory& factory;
    CTracedPortUSB port;
    CSessionRecorder recorder;
    CUpdateEngine engine;
};
