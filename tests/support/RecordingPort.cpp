/*
 * Keeps frames in memory in place of a device. Send numbers and stores what a protocol sends,
 * CompleteSend later reports such a number back to its protocol, and Deliver passes a frame, often
 * one built by MakeFrame, into the base port's Receive. RecordingProtocol turns the resulting
 * calls into log lines that a test can compare.
 */
#include "RecordingPort.h"

#include "protocol/port/Crc16.h"

namespace TestSupport {

using Kappel::CBitStreamI;
using Kappel::CBitStreamO;
using Kappel::Port::CMsgHeader;
using Kappel::Port::CPortError;
using Kappel::Port::CProtocolBase;

int32_t RecordingPort::Send(CProtocolBase* protocol, CBitStreamO& out)
{
    // A refused frame is not recorded and uses up no sequence number.
    if (failSends || out.IsOverrun())
        return -1;
    const uint8_t* bytes = out.GetBuffer();
    const int32_t sequence = nextSequence++;
    // The bytes are copied because the buffer belongs to the caller's stream. GetPos counts bits,
    // so position 176 stores 22 bytes.
    sent.push_back({protocol, sequence, std::vector<uint8_t>(bytes, bytes + out.GetPos() / 8)});
    return sequence;
}

// Returns a status, 0 for success and 1 for failure, not the sequence number. That number can be
// read from the last entry of sent.
int32_t RecordingPort::SendSync(CProtocolBase* protocol, CBitStreamO& out)
{
    return Send(protocol, out) < 0 ? 1 : 0;
}

std::string RecordingPort::GetPortErrorText(const CPortError& error) const
{
    return "Test port error " + std::to_string(error.code);
}

void RecordingPort::CompleteSend(int32_t sequence)
{
    for (const SentFrame& frame : sent) {
        // The stored pointer may outlive its protocol, so it is checked against the registered
        // ones before it is used. An unknown sequence does nothing, and since frames stay in sent,
        // completing one twice reports it twice.
        if (frame.sequence == sequence && IsRegistered(frame.protocol))
            frame.protocol->OnSent(sequence);
    }
}

int32_t RecordingPort::Deliver(const std::vector<uint8_t>& frame)
{
    CBitStreamI in(frame.data(), static_cast<int32_t>(frame.size() * 8));
    const int32_t code = Receive(in);
    if (code != CPortError::None)
        NotifyError(CPortError{static_cast<uint32_t>(code), 0});
    return code;
}

RecordingProtocol::RecordingProtocol(Kappel::Port::CPortBase* port, uint32_t id, uint32_t version)
    : CProtocolBase(port, version), id(id)
{
    port->Register(this);
}

RecordingProtocol::~RecordingProtocol()
{
    // Uses the port, so the port must outlive the protocol.
    port->Unregister(this);
}

void RecordingProtocol::OnSent(int32_t sequence)
{
    log.push_back("sent " + std::to_string(sequence));
}

void RecordingProtocol::OnReceive(CBitStreamI& frame, const CMsgHeader& header)
{
    log.push_back("receive " + std::to_string(header.protocolId) + "/" + std::to_string(header.version) + "/" +
                  std::to_string(header.type) + " len " + std::to_string(header.payloadLength));
    // Takes the stream's current position as the first payload byte. The payload is copied and the
    // position left as it was.
    const uint8_t* start = frame.GetBuffer() + frame.GetPos() / 8;
    lastPayload.assign(start, start + header.payloadLength);
}

void RecordingProtocol::OnConnect()
{
    log.push_back("connect");
}
void RecordingProtocol::OnDisconnect()
{
    log.push_back("disconnect");
}

void RecordingProtocol::OnError(const CPortError& error)
{
    log.push_back("error " + std::to_string(error.code) + "/" + std::to_string(error.detail));
}

std::vector<uint8_t> MakeFrame(uint32_t id, uint32_t version, uint32_t type, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> frame;
    auto put32 = [&frame](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            frame.push_back(static_cast<uint8_t>(value >> shift));
    };
    // The length counts the whole frame: four 4-byte fields and the 2-byte CRC make 18, so a
    // 4-byte payload gives 22, written high byte first as 00 00 00 16.
    put32(static_cast<uint32_t>(payload.size() + 18));
    put32(id);
    put32(version);
    put32(type);
    frame.insert(frame.end(), payload.begin(), payload.end());
    // Covers everything before it, the length field included, so it has to be computed after the
    // payload is added.
    const uint16_t crc = Kappel::Port::CalcCrc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc));
    return frame;
}

}  // namespace TestSupport
