// tessaly-gadget: the simulated Tessaly instrument as a real USB device, on
// a computer with a USB device controller (a development board in gadget
// mode, or dummy_hcd on any Linux computer). It stays on the bus until it
// is ended (SIGINT, SIGTERM); SIGUSR1 pulls it out, SIGUSR2 plugs it in
// again. Each time it appears or leaves it says so on standard output.
#include "GadgetInstrument.h"
#include "GadgetSettings.h"

#include <CLI/CLI.hpp>

#include <pthread.h>
#include <csignal>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

std::string ModeName(uint32_t mode)
{
    switch (mode) {
    case Sim::ModeOS:
        return "OS";
    case Sim::ModeTP:
        return "TP";
    case Sim::ModeUpdate:
        return "update program";
    case Sim::ModeBoot:
        return "boot program";
    default:
        return "mode " + std::to_string(mode);
    }
}

// One line each time the instrument appears or leaves, e.g. "on the bus:
// OS 107.340" and "off the bus".
void Tell(bool attached, const Sim::CSimInstrument& instrument)
{
    if (!attached) {
        std::cout << "off the bus" << std::endl;
        return;
    }
    const Sim::SimProgramVersion running = instrument.RunningVersion();
    std::cout << "on the bus: " << ModeName(instrument.RunningMode());
    if (running.known)
        std::cout << ' ' << running.version << '.' << running.build;
    else
        std::cout << " (no version)";
    std::cout << std::endl;
}

sigset_t HandledSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})
        sigaddset(&signals, signal);
    return signals;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{
        "Runs the simulated Tessaly instrument as a USB device through the kernel's gadget framework "
        "(configfs and FunctionFS; needs root). SIGUSR1 unplugs it, SIGUSR2 plugs it in again, SIGINT "
        "or SIGTERM takes it off the bus and ends the program."};
    std::string faults;
    app.add_option("--simulate", faults,
                   "The instrument's faults and timing, comma-separated as the updater's --simulate takes them, "
                   "over its realistic timing");
    std::string udc;
    app.add_option("--udc", udc, "The USB device controller (default: the first in /sys/class/udc)");
    std::string name = "tessaly";
    app.add_option("--name", name, "The gadget's name in configfs and of its FunctionFS instance");
    Sim::SimIdentity identity;
    app.add_option("--serial", identity.serialNumber, "The instrument's serial number");
    CLI11_PARSE(app, argc, argv);

    const Sim::Gadget::GadgetSettingsResult settings = Sim::Gadget::ParseGadgetSettings(faults);
    if (!settings.ok) {
        std::cerr << "tessaly-gadget: " << settings.error << std::endl;
        return 2;
    }

    // The signals are taken here alone; every thread made from now on
    // inherits the mask.
    const sigset_t signals = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        Sim::Gadget::CGadgetInstrument instrument(settings.settings, identity, name, udc, Tell);
        instrument.Create();
        std::cout << "tessaly-gadget: serving " << identity.serialNumber << " on " << instrument.Controller()
                  << std::endl;
        instrument.PlugIn();
        for (;;) {
            int signal = 0;
            sigwait(&signals, &signal);
            if (signal == SIGUSR1)
                instrument.Unplug();
            else if (signal == SIGUSR2)
                instrument.PlugIn();
            else
                break;
        }
        instrument.Unplug();
    } catch (const std::exception& error) {
        std::cerr << "tessaly-gadget: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
