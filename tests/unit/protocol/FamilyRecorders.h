#pragma once

// Family bases for tests: every callback records its name and writes the
// received message again through the same protocol, so a test compares the
// frame that went in with the frame the decoded message makes. OnDropped
// records "dropped". A copy of the last message stays for field checks (its
// data pointers are not valid after the callback; the rewritten frame carries
// the data).

#include "protocol/ctrl/CtrlBase.h"
#include "protocol/it/ITBase.h"
#include "protocol/ui/UIBase.h"
#include "tests/support/RecordingPort.h"

#include <memory>
#include <string>
#include <vector>

namespace FamilyTest {

// A port whose frames use the 7-bit form, to test the coded fields both ways.
class SevenBitPort : public TestSupport::RecordingPort {
public:
    void WriteHeader(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out, uint32_t type,
                     bool* sevenBitOut) override
    {
        RecordingPort::WriteHeader(protocol, out, type, sevenBitOut);
        if (sevenBitOut)
            *sevenBitOut = true;
    }
    void ReadHeader(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamI& in,
                    Kappel::Port::CMsgHeader* out) override
    {
        RecordingPort::ReadHeader(protocol, in, out);
        if (out)
            out->sevenBit = true;
    }
};

// The bytes of one frame as the message writes it.
template <typename Msg>
std::vector<uint8_t> WriteFrame(Msg message)
{
    std::vector<uint8_t> buffer(4096);
    Kappel::CBitStreamO out(buffer.data(), static_cast<int32_t>(buffer.size() * 8));
    const uint32_t size = message.Write(out);
    buffer.resize(out.IsOverrun() ? 0 : size);
    return buffer;
}

struct Record {
    std::vector<std::string> calls;
    std::vector<uint8_t> rewritten;
    std::shared_ptr<Kappel::Port::CMsgBase> last;

    template <typename Msg>
    void Capture(const char* callback, const Msg& message)
    {
        calls.push_back(callback);
        rewritten = WriteFrame(message);
        last = std::make_shared<Msg>(message);
    }
    template <typename Msg>
    const Msg& Last() const
    {
        return dynamic_cast<const Msg&>(*last);
    }
};

class CtrlRecorder : public Kappel::Protocol::Ctrl::CCtrlBase, public Record {
public:
    explicit CtrlRecorder(Kappel::Port::CPortBase* port) : CCtrlBase(port) { port->Register(this); }
    ~CtrlRecorder() override { port->Unregister(this); }

    void OnReqSetSerial(const Kappel::Protocol::Ctrl::CReqSetSerial& m) override { Capture("OnReqSetSerial", m); }
    void OnQryVersionSpec(const Kappel::Protocol::Ctrl::CQryVersionSpec& m) override { Capture("OnQryVersionSpec", m); }
    void OnReqBoot(const Kappel::Protocol::Ctrl::CReqBoot& m) override { Capture("OnReqBoot", m); }
    void OnReqReboot(const Kappel::Protocol::Ctrl::CReqReboot& m) override { Capture("OnReqReboot", m); }
    void OnQryProtocol(const Kappel::Protocol::Ctrl::CQryProtocol& m) override { Capture("OnQryProtocol", m); }
    void OnQryVersion(const Kappel::Protocol::Ctrl::CQryVersion& m) override { Capture("OnQryVersion", m); }
    void OnAckSetSerial(const Kappel::Protocol::Ctrl::CAckSetSerial& m) override { Capture("OnAckSetSerial", m); }
    void OnRpyVersionSpec(const Kappel::Protocol::Ctrl::CRpyVersionSpec& m) override { Capture("OnRpyVersionSpec", m); }
    void OnRpyProtocol(const Kappel::Protocol::Ctrl::CRpyProtocol& m) override { Capture("OnRpyProtocol", m); }
    void OnRpyVersion(const Kappel::Protocol::Ctrl::CRpyVersion& m) override { Capture("OnRpyVersion", m); }

protected:
    void OnDropped(const Kappel::Port::CMsgHeader&) override { calls.push_back("dropped"); }
};

class ITRecorder : public Kappel::Protocol::IT::CITBase, public Record {
public:
    ITRecorder(Kappel::Port::CPortBase* port, uint32_t version) : CITBase(port, version) { port->Register(this); }
    ~ITRecorder() override { port->Unregister(this); }

    void OnReqIdentify(const Kappel::Protocol::IT::CReqIdentify& m) override { Capture("OnReqIdentify", m); }
    void OnReqUpdRefChecksum(const Kappel::Protocol::IT::CReqUpdRefChecksum& m) override { Capture("OnReqUpdRefChecksum", m); }
    void OnReqChecksum(const Kappel::Protocol::IT::CReqChecksum& m) override { Capture("OnReqChecksum", m); }
    void OnReqMemWrite(const Kappel::Protocol::IT::CReqMemWrite& m) override { Capture("OnReqMemWrite", m); }
    void OnReqMemDump(const Kappel::Protocol::IT::CReqMemDump& m) override { Capture("OnReqMemDump", m); }
    void OnReqReset(const Kappel::Protocol::IT::CReqReset& m) override { Capture("OnReqReset", m); }
    void OnReqErase(const Kappel::Protocol::IT::CReqErase& m) override { Capture("OnReqErase", m); }
    void OnReqXfrEnd(const Kappel::Protocol::IT::CReqXfrEnd& m) override { Capture("OnReqXfrEnd", m); }
    void OnReqXfrData(const Kappel::Protocol::IT::CReqXfrData& m) override { Capture("OnReqXfrData", m); }
    void OnReqXfrBegin(const Kappel::Protocol::IT::CReqXfrBegin& m) override { Capture("OnReqXfrBegin", m); }
    void OnQryInfo(const Kappel::Protocol::IT::CQryInfo& m) override { Capture("OnQryInfo", m); }
    void OnAckIdentify(const Kappel::Protocol::IT::CAckIdentify& m) override { Capture("OnAckIdentify", m); }
    void OnAckUpdRefChecksum(const Kappel::Protocol::IT::CAckUpdRefChecksum& m) override { Capture("OnAckUpdRefChecksum", m); }
    void OnRpyChecksum(const Kappel::Protocol::IT::CRpyChecksum& m) override { Capture("OnRpyChecksum", m); }
    void OnAckMemWrite(const Kappel::Protocol::IT::CAckMemWrite& m) override { Capture("OnAckMemWrite", m); }
    void OnAckMemDump(const Kappel::Protocol::IT::CAckMemDump& m) override { Capture("OnAckMemDump", m); }
    void OnAckReset(const Kappel::Protocol::IT::CAckReset& m) override { Capture("OnAckReset", m); }
    void OnAckErase(const Kappel::Protocol::IT::CAckErase& m) override { Capture("OnAckErase", m); }
    void OnAckXfrEnd(const Kappel::Protocol::IT::CAckXfrEnd& m) override { Capture("OnAckXfrEnd", m); }
    void OnAckXfrData(const Kappel::Protocol::IT::CAckXfrData& m) override { Capture("OnAckXfrData", m); }
    void OnAckXfrBegin(const Kappel::Protocol::IT::CAckXfrBegin& m) override { Capture("OnAckXfrBegin", m); }
    void OnRpyInfo(const Kappel::Protocol::IT::CRpyInfo& m) override { Capture("OnRpyInfo", m); }

protected:
    void OnDropped(const Kappel::Port::CMsgHeader&) override { calls.push_back("dropped"); }
};

class UIRecorder : public Kappel::Protocol::UI::CUIBase, public Record {
public:
    explicit UIRecorder(Kappel::Port::CPortBase* port) : CUIBase(port) { port->Register(this); }
    ~UIRecorder() override { port->Unregister(this); }

    void OnReqProgress(const Kappel::Protocol::UI::CReqProgress& m) override { Capture("OnReqProgress", m); }
    void OnReqText(const Kappel::Protocol::UI::CReqText& m) override { Capture("OnReqText", m); }
    void OnQryInfo(const Kappel::Protocol::UI::CQryInfo& m) override { Capture("OnQryInfo", m); }
    void OnReqEnd(const Kappel::Protocol::UI::CReqEnd& m) override { Capture("OnReqEnd", m); }
    void OnReqBegin(const Kappel::Protocol::UI::CReqBegin& m) override { Capture("OnReqBegin", m); }
    void OnRpyInfo(const Kappel::Protocol::UI::CRpyInfo& m) override { Capture("OnRpyInfo", m); }
    void OnAckEnd(const Kappel::Protocol::UI::CAckEnd& m) override { Capture("OnAckEnd", m); }
    void OnAckBegin(const Kappel::Protocol::UI::CAckBegin& m) override { Capture("OnAckBegin", m); }

protected:
    void OnDropped(const Kappel::Port::CMsgHeader&) override { calls.push_back("dropped"); }
};

}  // namespace FamilyTest
