/*
 * Turns image-transfer requests into operations on the instrument's flash and sends back their
 * results. The port delivers a request to its handler, which returns without a reply unless the
 * update program runs. The erase and transfer handlers first look at the settings for a refusal to
 * play out and otherwise pass the request to SimFlash, whose result code goes into the reply
 * unchanged. Replies leave through CSimInstrument::Reply, which adds the delays for erasing and
 * writing.
 */
#include "SimImageTransfer.h"

#include "SimInstrument.h"
#include "osimage/SectionChecksum.h"
#include "protocol/port/PortBase.h"

#include <algorithm>

namespace Sim {

namespace IT = Kappel::Protocol::IT;

namespace {
constexpr uint32_t kRefused = 1;
}

CSimImageTransfer::CSimImageTransfer(Kappel::Port::CPortBase* port, uint32_t version, CSimInstrument& instrument)
    : CITBase(port, version), instrument(instrument)
{
    port->Register(this);
}

// Needs the port to be alive still; CSimInstrument declares its port before its handlers, so they
// are destroyed first.
CSimImageTransfer::~CSimImageTransfer()
{
    port->Unregister(this);
}

bool CSimImageTransfer::InUpdateMode() const
{
    return instrument.RunningMode() == ModeUpdate;
}

// Applies the same range test as SimFlash::BeginTransfer. With the region at 0x00100000 and
// 0x200000 bytes long, address 0x002FFFFF with length 2 leaves 1 byte of room and gives nullptr.
const uint8_t* CSimImageTransfer::FlashRange(uint32_t memory, uint32_t address, uint32_t length) const
{
    const SimFlash& flash = instrument.Flash();
    const uint64_t size = flash.Contents().size();
    if (memory != 0 || address < flash.BaseAddress() || address - flash.BaseAddress() > size ||
        length > size - (address - flash.BaseAddress()))
        return nullptr;
    return flash.Contents().data() + (address - flash.BaseAddress());
}

void CSimImageTransfer::OnQryInfo(const IT::CQryInfo&)
{
    if (!InUpdateMode())
        return;
    IT::CRpyInfo reply(this);
    const SimFlash& flash = instrument.Flash();
    reply.lists[0].count = instrument.Settings().noFlash ? 0 : 1;
    auto& region = reply.lists[0].regions[0];
    region.baseAddress = flash.BaseAddress();
    // Settings may report a layout other than the real one; Erase and BeginTransfer still check
    // against the flash's own size.
    region.sectorCount = instrument.Settings().sectorCount.value_or(flash.SectorCount());
    region.sectorSize = instrument.Settings().sectorSize.value_or(flash.SectorSize());
    instrument.Reply(reply);
}

void CSimImageTransfer::OnReqErase(const IT::CReqErase& message)
{
    if (!InUpdateMode())
        return;
    IT::CAckErase reply(this);
    // Optional because sector 0 is a valid choice, so no number could stand for "none".
    const auto& nak = instrument.Settings().eraseNakSector;
    if (nak && *nak == message.sector)
        reply.result = kRefused;
    else
        reply.result = instrument.MutableFlash().Erase(message.memory, message.sector);
    // A refused erase takes as long to answer as a successful one.
    instrument.Reply(reply, std::chrono::milliseconds(instrument.Settings().eraseMs));
}

void CSimImageTransfer::OnReqXfrBegin(const IT::CReqXfrBegin& message)
{
    if (!InUpdateMode())
        return;
    IT::CAckXfrBegin reply(this);
    if (instrument.Settings().xfrBeginNak)
        reply.result = kRefused;
    else
        reply.result = instrument.MutableFlash().BeginTransfer(message.memory, message.address, message.length);
    instrument.Reply(reply);
}

void CSimImageTransfer::OnReqXfrData(const IT::CReqXfrData& message)
{
    if (!InUpdateMode())
        return;
    IT::CAckXfrData reply(this);
    // The chunk is counted before the verdict, so a refused chunk uses up its number and sending
    // it again reaches the flash. Counting runs on across transfers until a reboot finishes.
    if (instrument.NextDataChunk() == instrument.Settings().xfrDataNak)
        reply.result = kRefused;
    else
        reply.result = instrument.MutableFlash().WriteData(message.data, message.length);
    instrument.Reply(reply, instrument.WriteTime(message.length));
}

void CSimImageTransfer::OnReqXfrEnd(const IT::CReqXfrEnd& message)
{
    if (!InUpdateMode())
        return;
    IT::CAckXfrEnd reply(this);
    // A refusal here never reaches the flash: the transfer stays open and nothing is recorded for
    // installation.
    if (instrument.Settings().xfrEndNak)
        reply.result = kRefused;
    else
        reply.result = instrument.MutableFlash().EndTransfer(message.checksum);
    instrument.Reply(reply);
}

void CSimImageTransfer::OnReqReset(const IT::CReqReset&)
{
    if (!InUpdateMode())
        return;
    IT::CAckReset reply(this);
    reply.result = 0;
    instrument.Reply(reply);
}

void CSimImageTransfer::OnReqChecksum(const IT::CReqChecksum& message)
{
    if (!InUpdateMode())
        return;
    IT::CRpyChecksum reply(this);
    const uint8_t* range = FlashRange(message.memory, message.address, message.length);
    reply.result = range ? 0 : kRefused;
    reply.checksum = range ? Kappel::SectionChecksum(range, message.length, 0) : 0;
    instrument.Reply(reply);
}

void CSimImageTransfer::OnReqMemDump(const IT::CReqMemDump& message)
{
    if (!InUpdateMode())
        return;
    IT::CAckMemDump reply(this);
    // The dump must fit one frame: header, result, length and trailer aside.
    const uint32_t room = instrument.Identity().bufferSize - 16 - 2 - 2 - 4;
    // An overlong request is shortened, not refused, and the reply's length says how much came. A
    // 49152-byte buffer leaves room for 49128 bytes.
    const uint32_t length = std::min(message.length, room);
    const uint8_t* range = FlashRange(message.memory, message.address, length);
    reply.result = range ? 0 : kRefused;
    reply.length = range ? length : 0;
    // Points into the flash itself; Reply writes the message out before it returns.
    reply.data = range;
    instrument.Reply(reply);
}

// Runs a complete one-chunk transfer, so the target must be erased first. It replaces a transfer
// the host had open, and on success its length becomes the last transfer length.
void CSimImageTransfer::OnReqMemWrite(const IT::CReqMemWrite& message)
{
    if (!InUpdateMode())
        return;
    IT::CAckMemWrite reply(this);
    SimFlash& flash = instrument.MutableFlash();
    SimFlash::Result result = flash.BeginTransfer(message.memory, message.address, message.length);
    if (result == SimFlash::Ok)
        result = flash.WriteData(message.data, message.length);
    // EndTransfer compares this checksum with the sum WriteData kept, so both must be computed
    // alike.
    if (result == SimFlash::Ok)
        result = flash.EndTransfer(Kappel::SectionChecksum(message.data, message.length, 0));
    reply.result = result;
    reply.value = message.length;
    instrument.Reply(reply);
}

void CSimImageTransfer::OnReqUpdRefChecksum(const IT::CReqUpdRefChecksum&)
{
    if (!InUpdateMode())
        return;
    IT::CAckUpdRefChecksum reply(this);
    reply.result = 0;
    instrument.Reply(reply);
}

void CSimImageTransfer::OnReqIdentify(const IT::CReqIdentify&)
{
    if (!InUpdateMode())
        return;
    IT::CAckIdentify reply(this);
    reply.result = 0;
    instrument.Reply(reply);
}

}  // namespace Sim
