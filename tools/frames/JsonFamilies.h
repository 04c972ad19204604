/*
 * Declares three receivers that work the same way: the family base calls the callback for the
 * message it decoded, and the callback has a CDecodedFrame at hand to take the result. The creator
 * supplies that frame and each receiver holds only a reference to it, so the frame must outlive
 * the receiver. The port pointer is passed on to the base and not kept here.
 */
#pragma once

// The three message families with callbacks that turn each decoded message
// into JSON, its fields under their member names. They decode with the
// program's own family bases; nothing here reads a byte of the frame.

#include "DecodedFrame.h"
#include "protocol/ctrl/CtrlBase.h"
#include "protocol/it/ITBase.h"
#include "protocol/ui/UIBase.h"

namespace FrameTool {

// The override on each callback makes the compiler reject a signature that does not match the
// base. Without it, a mismatch would quietly declare a new function that the base never calls.
class CJsonCtrl : public Kappel::Protocol::Ctrl::CCtrlBase {
public:
    // The base is constructed before decoded is bound. In decoded(decoded) the outer name is the
    // member and the inner one the parameter.
    CJsonCtrl(Kappel::Port::CPortBase* port, CDecodedFrame& decoded) : CCtrlBase(port), decoded(decoded) {}

    void OnReqSetSerial(const Kappel::Protocol::Ctrl::CReqSetSerial& message) override;
    void OnQryVersionSpec(const Kappel::Protocol::Ctrl::CQryVersionSpec& message) override;
    void OnReqBoot(const Kappel::Protocol::Ctrl::CReqBoot& message) override;
    void OnReqReboot(const Kappel::Protocol::Ctrl::CReqReboot& message) override;
    void OnQryProtocol(const Kappel::Protocol::Ctrl::CQryProtocol& message) override;
    void OnQryVersion(const Kappel::Protocol::Ctrl::CQryVersion& message) override;
    void OnAckSetSerial(const Kappel::Protocol::Ctrl::CAckSetSerial& message) override;
    void OnRpyVersionSpec(const Kappel::Protocol::Ctrl::CRpyVersionSpec& message) override;
    void OnRpyProtocol(const Kappel::Protocol::Ctrl::CRpyProtocol& message) override;
    void OnRpyVersion(const Kappel::Protocol::Ctrl::CRpyVersion& message) override;

protected:
    // Receives the header alone, so whatever is reported for a dropped message cannot draw on the
    // message's own fields.
    void OnDropped(const Kappel::Port::CMsgHeader& header) override;

private:
    // A reference is bound once, so the object cannot be assigned or turned to another frame; a
    // different target needs a new object.
    CDecodedFrame& decoded;
};

class CJsonIT : public Kappel::Protocol::IT::CITBase {
public:
    // Unlike the other two families, this one hands its base a protocol version, so the caller has
    // to settle on the version before it creates the object.
    CJsonIT(Kappel::Port::CPortBase* port, uint32_t version, CDecodedFrame& decoded)
        : CITBase(port, version), decoded(decoded)
    {
    }

    void OnReqIdentify(const Kappel::Protocol::IT::CReqIdentify& message) override;
    void OnReqUpdRefChecksum(const Kappel::Protocol::IT::CReqUpdRefChecksum& message) override;
    void OnReqChecksum(const Kappel::Protocol::IT::CReqChecksum& message) override;
    void OnReqMemWrite(const Kappel::Protocol::IT::CReqMemWrite& message) override;
    void OnReqMemDump(const Kappel::Protocol::IT::CReqMemDump& message) override;
    void OnReqReset(const Kappel::Protocol::IT::CReqReset& message) override;
    void OnReqErase(const Kappel::Protocol::IT::CReqErase& message) override;
    void OnReqXfrEnd(const Kappel::Protocol::IT::CReqXfrEnd& message) override;
    void OnReqXfrData(const Kappel::Protocol::IT::CReqXfrData& message) override;
    void OnReqXfrBegin(const Kappel::Protocol::IT::CReqXfrBegin& message) override;
    void OnQryInfo(const Kappel::Protocol::IT::CQryInfo& message) override;
    void OnAckIdentify(const Kappel::Protocol::IT::CAckIdentify& message) override;
    void OnAckUpdRefChecksum(const Kappel::Protocol::IT::CAckUpdRefChecksum& message) override;
    void OnRpyChecksum(const Kappel::Protocol::IT::CRpyChecksum& message) override;
    void OnAckMemWrite(const Kappel::Protocol::IT::CAckMemWrite& message) override;
    void OnAckMemDump(const Kappel::Protocol::IT::CAckMemDump& message) override;
    void OnAckReset(const Kappel::Protocol::IT::CAckReset& message) override;
    void OnAckErase(const Kappel::Protocol::IT::CAckErase& message) override;
    void OnAckXfrEnd(const Kappel::Protocol::IT::CAckXfrEnd& message) override;
    void OnAckXfrData(const Kappel::Protocol::IT::CAckXfrData& message) override;
    void OnAckXfrBegin(const Kappel::Protocol::IT::CAckXfrBegin& message) override;
    void OnRpyInfo(const Kappel::Protocol::IT::CRpyInfo& message) override;

protected:
    void OnDropped(const Kappel::Port::CMsgHeader& header) override;

private:
    // Sees the message as CAckBase, so it can use only what that base offers; fields of one
    // particular acknowledgement have to be handled in that message's own callback. The caller
    // supplies the name.
    void Acknowledgement(const char* name, const Kappel::Protocol::IT::CAckBase& message);

    CDecodedFrame& decoded;
};

// OnQryInfo and OnRpyInfo are declared in CJsonIT too, but there they take message types of
// another namespace, so the bodies cannot be swapped.
class CJsonUI : public Kappel::Protocol::UI::CUIBase {
public:
    CJsonUI(Kappel::Port::CPortBase* port, CDecodedFrame& decoded) : CUIBase(port), decoded(decoded) {}

    void OnReqProgress(const Kappel::Protocol::UI::CReqProgress& message) override;
    void OnReqText(const Kappel::Protocol::UI::CReqText& message) override;
    void OnQryInfo(const Kappel::Protocol::UI::CQryInfo& message) override;
    void OnReqEnd(const Kappel::Protocol::UI::CReqEnd& message) override;
    void OnReqBegin(const Kappel::Protocol::UI::CReqBegin& message) override;
    void OnRpyInfo(const Kappel::Protocol::UI::CRpyInfo& message) override;
    void OnAckEnd(const Kappel::Protocol::UI::CAckEnd& message) override;
    void OnAckBegin(const Kappel::Protocol::UI::CAckBegin& message) override;

protected:
    void OnDropped(const Kappel::Port::CMsgHeader& header) override;

private:
    CDecodedFrame& decoded;
};

}  // namespace FrameTool
