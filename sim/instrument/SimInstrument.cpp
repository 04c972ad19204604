/*
 * Connects the protocol handlers, the flash and the link, and plays the instrument's life on the
 * bus. A host frame is recorded, checked against the numbered faults, delayed by the link time and
 * passed to the port, which calls a handler; the handler's Reply goes back through the port's sink
 * into QueueToHost and the link's timer. Rebooting detaches at once and settles the new mode, with
 * installation of a received image, just before attaching again. The attached flag and the
 * connection number decide whether delayed work still counts.
 */
#include "SimInstrument.h"

#include "SimControl.h"
#include "SimDisplay.h"
#include "SimImageTransfer.h"
#include "SimInstrumentPort.h"
#include "osimage/ImageCheck.h"
#include "protocol/port/MsgBase.h"

namespace Sim {

namespace {

// The protocol id and type of a frame's header, after its length; a frame
// too short to hold them reads zeros there.
SimFrameKind KindOf(const std::vector<uint8_t>& frame)
{
    Kappel::CBitStreamI in(frame.data(), static_cast<int32_t>(frame.size() * 8));
    in.SetPos(32);
    SimFrameKind kind;
    kind.protocol = in.ReadDWord();
    in.ReadDWord();  // the protocol version
    kind.type = in.ReadDWord();
    return kind;
}

}  // namespace

CSimInstrument::CSimInstrument(const SimSettings& settings, const SimIdentity& identity)
    : settings(settings),
      identity(identity),
      flash(identity.flashBase, identity.sectorCount, identity.sectorSize),
      sendBuffer(identity.bufferSize)
{
    // The parameter hides the member of the same name, and the member is the one to change.
    if (settings.osVersion)
        this->identity.os = SimProgramVersion{true, settings.osVersion->first, settings.osVersion->second};
    // The sink reads pendingDelay when a frame is sent, not now. The port must exist before the
    // handlers, which receive its pointer.
    port = std::make_unique<CSimInstrumentPort>(
        identity.bufferSize, [this](std::vector<uint8_t> frame) { QueueToHost(std::move(frame), pendingDelay); });
    control = std::make_unique<CSimControl>(port.get(), *this);
    imageTransfer = std::make_unique<CSimImageTransfer>(port.get(), settings.itVersion, *this);
    uiDisplay = std::make_unique<CSimDisplay>(port.get(), *this);
    // Half of the default 2 MiB region, 1 MiB, is marked programmed. No transfer length is
    // recorded, so a reboot into the OS finds nothing to install and returns to update mode.
    if (settings.halfWritten) {
        runningMode = ModeUpdate;
        osInstalled = false;
        flash.LeaveInterruptedTransfer(static_cast<uint32_t>(flash.Contents().size() / 2));
    }
}

CSimInstrument::~CSimInstrument() = default;

void CSimInstrument::SetLink(ISimLink* newLink)
{
    link = newLink;
}

void CSimInstrument::PlugIn()
{
    if (attached || link == nullptr)
        return;
    attached = true;
    ++connection;
    link->Attach();
}

void CSimInstrument::Unplug()
{
    // Cleared before the attached test, because a rebooting instrument is already detached and its
    // timer would otherwise bring it back.
    rebooting = false;
    if (!attached)
        return;
    attached = false;
    link->Detach();
}

SimProgramVersion CSimInstrument::ModeVersion(uint32_t mode) const
{
    switch (mode) {
    case ModeOS:
        return osInstalled ? identity.os : SimProgramVersion{false, 0, 0};
    case ModeTP:
        return identity.tp;
    case ModeUpdate:
        return identity.update;
    case ModeBoot:
        return identity.boot;
    default:
        return SimProgramVersion{false, 0, 0};
    }
}

SimProgramVersion CSimInstrument::RunningVersion() const
{
    return ModeVersion(runningMode);
}

namespace {

// The time bytes take at a rate in KiB/s (0: no time), to the microsecond:
// whole milliseconds would lose up to one per transfer.
std::chrono::microseconds TimeAtRate(uint64_t bytes, uint32_t kibPerSecond)
{
    // At 2048 KiB/s, 49152 bytes take 23437 microseconds, the fraction being cut. The ull suffix
    // makes the divisor 64 bits wide, so a large rate cannot overflow it.
    return std::chrono::microseconds(kibPerSecond == 0 ? 0 : bytes * 1000000 / (kibPerSecond * 1024ull));
}

}  // namespace

std::chrono::microseconds CSimInstrument::LinkTime(size_t bytes) const
{
    return TimeAtRate(bytes, settings.linkKbps);
}

std::chrono::microseconds CSimInstrument::WriteTime(uint32_t length) const
{
    return TimeAtRate(length, settings.writeKbps);
}

void CSimInstrument::ReceiveFromHost(const std::vector<uint8_t>& frame)
{
    if (!attached)
        return;
    // Recorded before the faults are looked at, so a dropped frame keeps its number; the first
    // request is number 1.
    requests.push_back(KindOf(frame));
    const auto number = static_cast<uint32_t>(requests.size());
    if (number == settings.unplugAtRequest) {
        Unplug();
        return;
    }
    if (number == settings.dropRequest)
        return;
    const std::chrono::microseconds linkTime = LinkTime(frame.size());
    if (linkTime.count() == 0) {
        Handle(frame);
        return;
    }
    link->After(linkTime, [this, frame] {
        // The instrument may have been unplugged or begun a reboot while the frame was on its way.
        if (attached)
            Handle(frame);
    });
}

void CSimInstrument::Handle(const std::vector<uint8_t>& frame)
{
    // A frame the instrument cannot read is simply not answered, as the
    // firmware would.
    Kappel::CBitStreamI in(frame.data(), static_cast<int32_t>(frame.size() * 8));
    port->Receive(in);
}

void CSimInstrument::Reply(Kappel::Port::CMsgBase& message, std::chrono::microseconds delay)
{
    Kappel::CBitStreamO out(sendBuffer.data(), static_cast<int32_t>(sendBuffer.size() * 8));
    message.Write(out);
    // Send calls the sink before it returns, so this member carries the delay to QueueToHost; it
    // has to be set before Send and cleared after it. A message that overruns the buffer never
    // reaches the sink.
    pendingDelay = delay;
    port->Send(nullptr, out);
    pendingDelay = {};
}

void CSimInstrument::QueueToHost(std::vector<uint8_t> frame, std::chrono::microseconds delay)
{
    replies.push_back(KindOf(frame));
    if (replies.size() == settings.corruptReply && frame.size() >= 2)
        frame.back() ^= 0xFF;
    // If a reply is queued on connection 1 and the instrument is back as connection 2 when it
    // falls due, attached is true again but the numbers differ and the reply is dropped.
    const uint32_t sentOn = connection;
    const std::chrono::microseconds due = delay + LinkTime(frame.size());
    link->After(due, [this, sentOn, frame = std::move(frame)]() mutable {
        // A reply still on its way when the instrument went away is lost.
        if (attached && connection == sentOn)
            link->SendToHost(std::move(frame));
    });
}

void CSimInstrument::Reboot(uint32_t mode)
{
    if (!attached)
        return;
    ++reboots;
    rebooting = true;
    // From here on, replies still waiting in the link's timer are lost.
    attached = false;
    link->Detach();
    link->After(std::chrono::milliseconds(settings.rebootMs), [this, mode] {
        if (!rebooting)
            return;  // unplugged while rebooting
        rebooting = false;
        // Mode and versions must be settled before Attach, since the host may ask for them as soon
        // as the device appears.
        FinishReboot(mode);
        attached = true;
        ++connection;
        link->Attach();
    });
}

void CSimInstrument::FinishReboot(uint32_t mode)
{
    dataChunks = 0;
    if (mode == ModeUpdate) {
        runningMode = settings.stayInOs ? static_cast<uint32_t>(ModeOS) : static_cast<uint32_t>(ModeUpdate);
        return;
    }
    // A visit to update mode without a transfer returns to the OS that was installed before.
    if (mode == ModeOS && runningMode == ModeUpdate) {
        // The update program installs what it received; a broken image, or
        // none after an interrupted update, keeps the instrument in update
        // mode so that the OS can be sent again.
        const bool osValid = flash.LastTransferLength() > 0 ? InstallReceivedImage() : osInstalled;
        runningMode = osValid ? static_cast<uint32_t>(ModeOS) : static_cast<uint32_t>(ModeUpdate);
        return;
    }
    runningMode = mode;
}

bool CSimInstrument::InstallReceivedImage()
{
    const Kappel::ImageCheckResult check = Kappel::CheckOsImage(flash.Contents().data(), flash.LastTransferLength());
    // Forgotten after its length was used but before the verdict, so a refused image is not tried
    // again on the next reboot.
    flash.ForgetLastTransfer();
    if (!check.IsValid())
        return false;
    osInstalled = true;
    identity.os = SimProgramVersion{true, check.version, check.build};
    if (settings.versionAfter)
        identity.os = SimProgramVersion{true, settings.versionAfter->first, settings.versionAfter->second};
    return true;
}

}  // namespace Sim
