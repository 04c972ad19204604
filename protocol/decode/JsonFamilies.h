#pragma once

// The three message families with callbacks that turn each decoded message
// into JSON, its fields under their names. They decode with the program's
// own family bases; nothing here reads a byte of the frame.

#include "DecodedFrame.h"
#include "JsonFields.h"
#include "protocol/ctrl/CtrlBase.h"
#include "protocol/it/ITBase.h"
#include "protocol/ui/UIBase.h"

// One callback of family namespace Family for message CName: the message's
// fields, under its class name.
#define KAPPEL_DECODE_SHOW(Family, Name)                                     \
    void On##Name(const Kappel::Protocol::Family::C##Name& message) override \
    {                                                                        \
        decoded.SetMessage("C" #Name, FieldsJson(message));                  \
    }
#define KAPPEL_DECODE_SHOW_CTRL(Name) KAPPEL_DECODE_SHOW(Ctrl, Name)
#define KAPPEL_DECODE_SHOW_IT(Name) KAPPEL_DECODE_SHOW(IT, Name)
#define KAPPEL_DECODE_SHOW_UI(Name) KAPPEL_DECODE_SHOW(UI, Name)

namespace Kappel::Decode {

class CJsonCtrl : public Kappel::Protocol::Ctrl::CCtrlBase {
public:
    CJsonCtrl(Kappel::Port::CPortBase* port, CDecodedFrame& decoded) : CCtrlBase(port), decoded(decoded) {}

    KAPPEL_CTRL_MESSAGES(KAPPEL_DECODE_SHOW_CTRL)

protected:
    void OnDropped(const Kappel::Port::CMsgHeader&) override { decoded.SetDropped(); }

private:
    CDecodedFrame& decoded;
};

class CJsonIT : public Kappel::Protocol::IT::CITBase {
public:
    CJsonIT(Kappel::Port::CPortBase* port, uint32_t version, CDecodedFrame& decoded)
        : CITBase(port, version), decoded(decoded)
    {
    }

    KAPPEL_IT_MESSAGES(KAPPEL_DECODE_SHOW_IT)

protected:
    void OnDropped(const Kappel::Port::CMsgHeader&) override { decoded.SetDropped(); }

private:
    CDecodedFrame& decoded;
};

class CJsonUI : public Kappel::Protocol::UI::CUIBase {
public:
    CJsonUI(Kappel::Port::CPortBase* port, CDecodedFrame& decoded) : CUIBase(port), decoded(decoded) {}

    KAPPEL_UI_MESSAGES(KAPPEL_DECODE_SHOW_UI)

protected:
    void OnDropped(const Kappel::Port::CMsgHeader&) override { decoded.SetDropped(); }

private:
    CDecodedFrame& decoded;
};

}  // namespace Kappel::Decode

#undef KAPPEL_DECODE_SHOW_UI
#undef KAPPEL_DECODE_SHOW_IT
#undef KAPPEL_DECODE_SHOW_CTRL
#undef KAPPEL_DECODE_SHOW
