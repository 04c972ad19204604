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
#include "tests/support/FieldFiller.h"
#include "tests/support/RecordingPort.h"

#include <memory>
#include <string>
#include <vector>

// One callback of family namespace Family for message CName.
#define FAMILYTEST_CAPTURE(Family, Name)                               \
    void On##Name(const Kappel::Protocol::Family::C##Name& m) override \
    {                                                                  \
        Capture("On" #Name, m);                                        \
    }
#define FAMILYTEST_CAPTURE_CTRL(Name) FAMILYTEST_CAPTURE(Ctrl, Name)
#define FAMILYTEST_CAPTURE_IT(Name) FAMILYTEST_CAPTURE(IT, Name)
#define FAMILYTEST_CAPTURE_UI(Name) FAMILYTEST_CAPTURE(UI, Name)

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

// The frame of a Msg of protocol p with every field filled (FieldFiller.h).
template <typename Msg>
std::vector<uint8_t> FilledFrame(Kappel::Port::CProtocolBase* p)
{
    Msg message(p);
    TestSupport::FillFields(message);
    return WriteFrame(message);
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

    KAPPEL_CTRL_MESSAGES(FAMILYTEST_CAPTURE_CTRL)

protected:
    void OnDropped(const Kappel::Port::CMsgHeader&) override { calls.push_back("dropped"); }
};

class ITRecorder : public Kappel::Protocol::IT::CITBase, public Record {
public:
    ITRecorder(Kappel::Port::CPortBase* port, uint32_t version) : CITBase(port, version) { port->Register(this); }
    ~ITRecorder() override { port->Unregister(this); }

    KAPPEL_IT_MESSAGES(FAMILYTEST_CAPTURE_IT)

protected:
    void OnDropped(const Kappel::Port::CMsgHeader&) override { calls.push_back("dropped"); }
};

class UIRecorder : public Kappel::Protocol::UI::CUIBase, public Record {
public:
    explicit UIRecorder(Kappel::Port::CPortBase* port) : CUIBase(port) { port->Register(this); }
    ~UIRecorder() override { port->Unregister(this); }

    KAPPEL_UI_MESSAGES(FAMILYTEST_CAPTURE_UI)

protected:
    void OnDropped(const Kappel::Port::CMsgHeader&) override { calls.push_back("dropped"); }
};

}  // namespace FamilyTest

#undef FAMILYTEST_CAPTURE_UI
#undef FAMILYTEST_CAPTURE_IT
#undef FAMILYTEST_CAPTURE_CTRL
#undef FAMILYTEST_CAPTURE
