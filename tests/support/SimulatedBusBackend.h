/*
 * Drives a simulated instrument on a bus object that also serves as USB host and source of power
 * notices. MakeInstrument must come first, as the other instrument calls go through a pointer that
 * is null until then.
 */
#pragma once

#include "InstrumentBackend.h"

#include "sim/bus/SimBus.h"
#include "sim/usb/SimUSBInstrument.h"

#include <memory>

namespace TestSupport {

// The simulated instrument on the simulated USB bus.
class CSimulatedBusBackend : public IInstrumentBackend {
public:
    CSimulatedBusBackend();
    ~CSimulatedBusBackend() override;

    Platform::USB::IUSBHost& Host() override { return bus; }
    Platform::IPowerNotices& Power() override { return bus; }

    void MakeInstrument(const Sim::SimSettings& settings) override;
    void StartIn(uint32_t mode) override;
    void PlugIn() override;
    void Unplug() override;
    void PlugInHeldByAnotherProgram() override;
    void Inspect(const std::function<void(const Sim::CSimInstrument&)>& inspect) override;
    std::string Path() override;

private:
    // Declared before instrument, which is built on it, so it is destroyed later.
    Sim::CSimBus bus;
    Sim::SimSettings settings;
    std::unique_ptr<Sim::CSimUSBInstrument> instrument;
};

}  // namespace TestSupport
