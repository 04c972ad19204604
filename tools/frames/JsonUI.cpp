/*
 * Turns user-interface messages into JSON and passes them, with their class names, to the shared
 * CDecodedFrame. Each callback lists its message's fields by hand; messages without fields give an
 * empty object. CRpyInfo is the one with a nested array.
 */
#include "JsonFamilies.h"

namespace FrameTool {

using namespace Kappel::Protocol::UI;

void CJsonUI::OnReqProgress(const CReqProgress& message)
{
    decoded.SetMessage("CReqProgress", {{"first", message.first},
                                        {"second", message.second},
                                        {"third", message.third},
                                        {"percent", message.percent}});
}

void CJsonUI::OnReqText(const CReqText& message)
{
    // The explicit std::string gives the JSON a text of its own that does not depend on the
    // message staying alive.
    decoded.SetMessage("CReqText", {{"first", message.first},
                                    {"second", message.second},
                                    {"third", message.third},
                                    {"text", std::string(message.GetText())}});
}

void CJsonUI::OnQryInfo(const CQryInfo&)
{
    decoded.SetMessage("CQryInfo", Json::object());
}

void CJsonUI::OnReqEnd(const CReqEnd&)
{
    decoded.SetMessage("CReqEnd", Json::object());
}

void CJsonUI::OnReqBegin(const CReqBegin&)
{
    decoded.SetMessage("CReqBegin", Json::object());
}

void CJsonUI::OnRpyInfo(const CRpyInfo& message)
{
    Json items = Json::array();
    // Shows the first count items, not the whole of message.items: a count of 2 gives two objects,
    // a count of 0 an empty array.
    for (uint32_t i = 0; i < message.count; ++i) {
        const CRpyInfo::CItem& item = message.items[i];
        items.push_back({{"first", item.first}, {"second", item.second}, {"third", item.third}});
    }
    decoded.SetMessage("CRpyInfo", {{"result", message.result}, {"count", message.count}, {"items", items}});
}

void CJsonUI::OnAckEnd(const CAckEnd& message)
{
    decoded.SetMessage("CAckEnd", {{"result", message.result}});
}

void CJsonUI::OnAckBegin(const CAckBegin& message)
{
    decoded.SetMessage("CAckBegin", {{"result", message.result}});
}

// Marks the frame as dropped, so that it is reported as such and not as a message.
void CJsonUI::OnDropped(const Kappel::Port::CMsgHeader&)
{
    decoded.SetDropped();
}

}  // namespace FrameTool
