/*
 * Measures the message layer in memory: the CRC alone, then whole data messages written to a
 * buffer and read back. A message goes from its Write into the buffer, through the port's Receive
 * to BlockProtocol, which adds its length to a running total. That total is compared with the
 * amount written after the loop, so a lost message turns into an error rather than a good time.
 */
#include "protocol/it/ITMessages.h"
#include "protocol/port/Crc16.h"
#include "protocol/port/MsgBase.h"
#include "protocol/port/PortUSBBase.h"
#include "protocol/port/ProtocolBase.h"
#include "protocol/streams/CodedFields.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Kappel;
using namespace Kappel::Port;

namespace {

// The largest data payload the image transfer sends: 49,152 bytes of buffer
// less the header, the trailer and the chunk's length field.
constexpr uint32_t kPayload = 49134;

class BenchPort : public CPortUSBBase {
public:
    int32_t Send(CProtocolBase*, CBitStreamO&) override { return 0; }
    int32_t SendSync(CProtocolBase*, CBitStreamO&) override { return 0; }
    uint32_t GetMaxMessageSize() const override { return 49152; }
    std::string GetPortErrorText(const CPortError&) const override { return {}; }
};

class BlockMessage : public CMsgBase {
public:
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override
    {
        // WriteHeader sets this flag and WriteCodedBlock needs it, so the header has to come
        // first.
        bool sevenBit = false;
        WriteHeader(out, 1, &sevenBit);
        WriteCodedBlock(sevenBit, out, data, length);
        WriteTrailer(out);
        return out.GetPos() / 8;
    }
    uint32_t Read(CBitStreamI& in) override
    {
        CMsgHeader header;
        ReadHeader(in, &header);
        // This message has no length field of its own; the payload length in the header tells how
        // many bytes the block holds.
        length = header.payloadLength;
        data = ReadCodedBlock(header.sevenBit, in, length);
        ReadTrailer(in);
        return in.GetPos() / 8;
    }
    // Not owned: when writing, it points at the caller's payload, which must outlive the call to
    // Write.
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

// Counts the data bytes of every Msg it receives.
template <typename Msg>
class BlockProtocol : public CProtocolBase {
public:
    explicit BlockProtocol(CPortBase* port) : CProtocolBase(port, 0) { port->Register(this); }
    // Unregistering uses the port, so the port must outlive the protocol; WriteAndReceive declares
    // the port first for this reason.
    ~BlockProtocol() override { port->Unregister(this); }
    void OnReceive(CBitStreamI& frame, const CMsgHeader&) override
    {
        ReadAndDeliver<Msg>(this, frame, [this](const Msg& m) { received += m.length; });
    }
    uint32_t GetProtocolId() const override { return 2; }
    uint64_t received = 0;
};

void BM_CalcCrc16(benchmark::State& state)
{
    std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcCrc16(data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// The second size, 49,134 + 18 = 49,152 bytes, is the port's largest message.
BENCHMARK(BM_CalcCrc16)->Arg(18)->Arg(kPayload + 18);

// One data message of `length` bytes written and received whole, through
// Msg's own Write and the port's Receive.
template <class Msg>
void WriteAndReceive(benchmark::State& state, uint32_t length)
{
    BenchPort port;
    BlockProtocol<Msg> protocol(&port);
    std::vector<uint8_t> payload(length, 0xA5);
    std::vector<uint8_t> buffer(port.GetMaxMessageSize());
    for (auto _ : state) {
        // The streams count in bits, hence the factor of 8: the full buffer of 49,152 bytes is
        // 393,216 bits.
        CBitStreamO out(buffer.data(), static_cast<int32_t>(buffer.size() * 8));
        Msg message(&protocol);
        message.data = payload.data();
        message.length = length;
        const uint32_t size = message.Write(out);
        CBitStreamI in(buffer.data(), static_cast<int32_t>(size * 8));
        benchmark::DoNotOptimize(port.Receive(in));
    }
    // Ten iterations of 49,134 bytes must add up to 491,340.
    if (protocol.received != static_cast<uint64_t>(state.iterations()) * length)
        state.SkipWithError("a frame was not received whole");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}

void BM_WriteAndReceiveDataFrame(benchmark::State& state)
{
    WriteAndReceive<BlockMessage>(state, kPayload);
}
BENCHMARK(BM_WriteAndReceiveDataFrame);

// The same round trip through the image transfer's own data message, whose
// length field comes before the block.
void BM_WriteAndReceiveTransferData(benchmark::State& state)
{
    // Four bytes less, 49,130, leave room for the length field within the same largest message.
    WriteAndReceive<Kappel::Protocol::IT::CReqXfrData>(state, kPayload - 4);
}
BENCHMARK(BM_WriteAndReceiveTransferData);

}  // namespace
