// One session on the libusb host (factory, port, engine, as the window holds
// them) through 20 whole updates of the embedded OS image on the simulated
// instrument behind an emulated USB device, with an unplug and a replug
// between updates; prints what the process holds after the 10th update and
// how much that grew by the 20th. Its own main starts it under umockdev's
// preload.
#include "Soak.h"

#include "platform/power/NoPowerNotices.h"
#include "platform/usb/libusb/LibusbHost.h"
#include "usb/Factory.h"
#include "usb/PortUSB.h"
#include "usb/SupportedDrivers.h"

#include "tests/umockdev/EmulatedInstrument.h"
#include "tests/umockdev/UmockdevPreload.h"
// After the USB headers: they name ::Platform from inside Dromund, where
// Platform would hide it.
#include "platform/resources/Resource.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

Dromund::USB::DeviceFilter InstrumentFilter()
{
    Dromund::USB::DeviceFilter filter;
    filter.productIds = {Dromund::USB::kTessalyProductId};
    filter.interfaceFunction = 0;
    return filter;
}

// The emulated bus exists before libusb starts and outlives it.
class CLibusbSession {
public:
    CLibusbSession(UmockdevTest::CEmulatedBus& bus, std::unique_ptr<Platform::USB::CLibusbHost> started)
        : instrument(bus, 2), host(std::move(started)), factory(&owner, -1, *host, power),
          port(&factory, InstrumentFilter(), &owner, false), engine(&progress, &port)
    {
    }

    void PlugIn() { instrument.PlugIn(); }
    void Unplug() { instrument.Unplug(); }

    Soak::CSessionProgress progress;
    UmockdevTest::CEmulatedInstrument instrument;
    Platform::CNoPowerNotices power;
    std::unique_ptr<Platform::USB::CLibusbHost> host;
    wxEvtHandler owner;
    Dromund::USB::CFactory factory;
    Dromund::Port::CPortUSB port;
    CUpdateEngine engine;
};

void SoakOnLibusb(benchmark::State& state)
{
    TestSupport::StartWx();
    const auto image = Platform::FindResource("BIN", 101);
    if (!image) {
        state.SkipWithError("no embedded OS image");
        return;
    }
    UmockdevTest::CEmulatedBus bus;
    std::unique_ptr<Platform::USB::CLibusbHost> host;
    Platform::USB::LibusbHostSettings settings{Dromund::USB::kKorvelVendorId,
                                               Dromund::USB::WinUSBInterfaceClass().ToString()};
    if (Platform::USB::CLibusbHost::Create(settings, &host) != 0) {
        state.SkipWithError("libusb did not start");
        return;
    }
    for (auto _ : state) {
        CLibusbSession session(bus, std::move(host));
        Soak::RunSession(state, session, image->data, static_cast<uint32_t>(image->size), 20, 10);
    }
}

BENCHMARK(SoakOnLibusb)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    UmockdevTest::EnsureUmockdevPreload(argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
