#pragma once

#include "session/USBBackend.h"
#include "sim/instrument/SimInstrument.h"
#include "sim/instrument/SimSettings.h"

#include <cstdint>
#include <functional>

// The bus of --simulate, the program's own backend: instrument K on port K
// with serial number TSY-0245-000K, all plugged in at once. GUI thread only.
class CSimulatedBus : public ISessionBackend {
public:
    explicit CSimulatedBus(const Sim::SimBusSettings& settings) : backend(Options(settings)) { backend.PlugInNow(); }

    Platform::USB::IUSBHost& Host() override { return backend.Host(); }
    Platform::IPowerNotices& Power() override { return backend.Power(); }
    void Inspect(uint32_t number, const std::function<void(const Sim::CSimInstrument&)>& inspect)
    {
        backend.SimulatedInstrument(number)->Inspect(inspect);
    }
    // Instrument number pulled out and plugged in again, on its own port.
    void Replug(uint32_t number)
    {
        backend.SimulatedInstrument(number)->Unplug();
        backend.SimulatedInstrument(number)->PlugIn();
    }

private:
    static TransportOptions Options(const Sim::SimBusSettings& settings)
    {
        TransportOptions options;
        options.simulation = settings;
        return options;
    }

    CUSBBackend backend;
};
