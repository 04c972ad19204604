#pragma once

#include "SessionLog.h"
#include "SessionRecorder.h"
#include "TracedPort.h"
#include "engine/UpdateEngine.h"
#include "engine/UpdateObserver.h"
#include "protocol/instrument/DeviceFilter.h"
#include "usb/port/Factory.h"

#include <memory>

// What reaches the instrument on a USB host and what updates it: the factory
// scanning the host, the port on the instrument the filter names, the
// recorder writing the log and the engine on that port, which reports
// through the recorder to `observer`. Each is built on the one before and
// must be gone before it: they are declared in that order. The factory's and
// the port's events go to owner. GUI thread only.
class CInstrumentChain {
public:
    CInstrumentChain(Platform::USB::IUSBHost& host, Platform::IPowerNotices& power, wxEvtHandler& owner,
                     const Dromund::USB::DeviceFilter& filter, IUpdateObserver& observer, CSessionLog& log);
    ~CInstrumentChain();
    CInstrumentChain(const CInstrumentChain&) = delete;
    CInstrumentChain& operator=(const CInstrumentChain&) = delete;

    Dromund::USB::CFactory factory;
    CTracedPortUSB port;
    CSessionRecorder recorder;
    CUpdateEngine engine;
};
