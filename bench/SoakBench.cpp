// One session on the simulated USB bus (bus, factory, port, engine, as the
// window holds them) through 100 whole updates of the embedded OS image,
// with an unplug and a replug between updates, against a simulated
// instrument that takes no time; prints what the process holds after the
// 10th update and how much that grew by the 100th.
#include "Soak.h"

#include "sim/bus/SimBus.h"
#include "sim/instrument/SimIdentity.h"
#include "sim/usb/SimUSBInstrument.h"
#include "usb/Factory.h"
#include "usb/PortUSB.h"
// After the USB headers: they name ::Platform from inside Dromund, where
// Platform would hide it.
#include "platform/resources/Resource.h"

#include <benchmark/benchmark.h>

namespace {

Dromund::USB::DeviceFilter InstrumentFilter()
{
    Dromund::USB::DeviceFilter filter;
    filter.productIds = {Sim::SimIdentity().productId};
    filter.interfaceFunction = 0;
    return filter;
}

class CSimBusSession {
public:
    CSimBusSession()
        : instrument(bus), factory(&owner, -1, bus, bus), port(&factory, InstrumentFilter(), &owner, false),
          engine(&progress, &port)
    {
    }

    void PlugIn() { instrument.PlugIn(); }
    void Unplug() { instrument.Unplug(); }

    Soak::CSessionProgress progress;
    Sim::CSimBus bus;
    Sim::CSimUSBInstrument instrument;
    wxEvtHandler owner;
    Dromund::USB::CFactory factory;
    Dromund::Port::CPortUSB port;
    CUpdateEngine engine;
};

void SoakOnTheSimulatedBus(benchmark::State& state)
{
    TestSupport::StartWx();
    const auto image = Platform::FindResource("BIN", 101);
    if (!image) {
        state.SkipWithError("no embedded OS image");
        return;
    }
    for (auto _ : state) {
        CSimBusSession session;
        Soak::RunSession(state, session, image->data, static_cast<uint32_t>(image->size), 100, 10);
    }
}

}  // namespace

BENCHMARK(SoakOnTheSimulatedBus)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
