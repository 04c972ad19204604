#include "SimulatedBusBackend.h"

namespace TestSupport {

CSimulatedBusBackend::CSimulatedBusBackend() = default;

CSimulatedBusBackend::~CSimulatedBusBackend() = default;

void CSimulatedBusBackend::MakeInstrument(const Sim::SimSettings& instrumentSettings)
{
    instrument.reset();
    settings = instrumentSettings;
    instrument = std::make_unique<Sim::CSimUSBInstrument>(bus, settings);
}

void CSimulatedBusBackend::StartIn(uint32_t mode)
{
    instrument->StartIn(mode);
}

void CSimulatedBusBackend::PlugIn()
{
    instrument->PlugIn();
}

void CSimulatedBusBackend::Unplug()
{
    instrument->Unplug();
}

// The simulated bus refuses every open of a busy instrument, as the system
// does while another program holds the device.
void CSimulatedBusBackend::PlugInHeldByAnotherProgram()
{
    Sim::SimSettings held = settings;
    held.busy = true;
    MakeInstrument(held);
    PlugIn();
}

void CSimulatedBusBackend::Inspect(const std::function<void(const Sim::CSimInstrument&)>& inspect)
{
    instrument->Inspect(inspect);
}

std::string CSimulatedBusBackend::Path()
{
    return instrument->Path();
}

}  // namespace TestSupport
