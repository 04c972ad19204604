#pragma once

#include "session/SessionBackend.h"
#include "sim/instrument/SimInstrument.h"
#include "sim/instrument/SimSettings.h"

#include <cstdint>
#include <functional>
#include <string>

namespace TestSupport {

// The simulated instrument of a whole-update test and the USB it is reached
// through, as an update session's backend. One instrument at a time; making
// a new one lets the one before go. GUI thread only; the instrument itself
// runs on a thread of its own.
class IInstrumentBackend : public ISessionBackend {
public:
    // A new instrument with these settings, not plugged in yet.
    virtual void MakeInstrument(const Sim::SimSettings& settings) = 0;
    // Before the first PlugIn: the program it runs when it appears.
    virtual void StartIn(uint32_t mode) = 0;
    virtual void PlugIn() = 0;
    virtual void Unplug() = 0;
    // The instrument plugged in, already held open by another program.
    virtual void PlugInHeldByAnotherProgram() = 0;
    // Runs inspect on the instrument's thread, with nothing else running
    // there, and returns when it is done.
    virtual void Inspect(const std::function<void(const Sim::CSimInstrument&)>& inspect) = 0;
    // The interface path the host lists it under; empty while it is away.
    virtual std::string Path() = 0;
};

}  // namespace TestSupport
