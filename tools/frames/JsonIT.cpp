/*
 * Turns image-transfer messages into JSON and passes them, with their class names, to the shared
 * CDecodedFrame. Messages with fields of their own list them by hand, those without fields give an
 * empty object, and the plain acknowledgements share one helper. CRpyInfo is the nested case: its
 * lists go through RegionList and each region through Region. The keys are plain strings, so
 * renaming a message's field does not change the output.
 */
#include "JsonFamilies.h"

namespace FrameTool {

using namespace Kappel::Protocol::IT;

namespace {

// Builds the innermost object of the CRpyInfo output; RegionList calls it once for each region it
// shows.
Json Region(const CRpyInfo::CRegion& region)
{
    return {{"sectorCount", region.sectorCount},
            {"sectorSize", region.sectorSize},
            {"baseAddress", region.baseAddress},
            {"extraBytes", region.extraBytes},
            {"extraWord", region.extraWord}};
}

// Only the regions the list's count put on the wire; a count of 0 or above 16
// carries none.
Json RegionList(const CRpyInfo::CRegionList& list)
{
    Json regions = Json::array();
    // The count comes from the message and may exceed the array, so this test also keeps the index
    // below inside list.regions. The count is shown as received either way: 20 gives "count":20
    // with an empty "regions", while 2 gives two regions.
    if (list.count <= CRpyInfo::kMaxRegions) {
        for (uint32_t i = 0; i < list.count; ++i)
            regions.push_back(Region(list.regions[i]));
    }
    return {{"count", list.count}, {"regions", regions}};
}

}  // namespace

// Serves the acknowledgements that carry just the type and result of CAckBase. The reference to
// the base does not tell which message came in, so the caller passes the class name, and it must
// match the callback's own type.
void CJsonIT::Acknowledgement(const char* name, const CAckBase& message)
{
    decoded.SetMessage(name, {{"type", message.type}, {"result", message.result}});
}

void CJsonIT::OnReqIdentify(const CReqIdentify&)
{
    decoded.SetMessage("CReqIdentify", Json::object());
}

void CJsonIT::OnReqUpdRefChecksum(const CReqUpdRefChecksum&)
{
    decoded.SetMessage("CReqUpdRefChecksum", Json::object());
}

void CJsonIT::OnReqChecksum(const CReqChecksum& message)
{
    // reserved is shown like any other field, so a reader can see what the sender put there.
    decoded.SetMessage("CReqChecksum", {{"memory", message.memory},
                                        {"reserved", message.reserved},
                                        {"address", message.address},
                                        {"length", message.length}});
}

void CJsonIT::OnReqMemWrite(const CReqMemWrite& message)
{
    // Hex turns the block into text during the call, so the JSON keeps no pointer to message.data.
    // length is given as a number too, which lets a reader check it against the text: 3 bytes make
    // 6 hex digits if nothing separates them.
    decoded.SetMessage("CReqMemWrite", {{"memory", message.memory},
                                        {"reserved", message.reserved},
                                        {"address", message.address},
                                        {"extraWord", message.extraWord},
                                        {"length", message.length},
                                        {"data", Hex(message.data, message.length)}});
}

void CJsonIT::OnReqMemDump(const CReqMemDump& message)
{
    decoded.SetMessage("CReqMemDump", {{"memory", message.memory},
                                       {"reserved", message.reserved},
                                       {"address", message.address},
                                       {"length", message.length}});
}

void CJsonIT::OnReqReset(const CReqReset&)
{
    decoded.SetMessage("CReqReset", Json::object());
}

void CJsonIT::OnReqErase(const CReqErase& message)
{
    decoded.SetMessage("CReqErase",
                       {{"memory", message.memory}, {"reserved", message.reserved}, {"sector", message.sector}});
}

void CJsonIT::OnReqXfrEnd(const CReqXfrEnd& message)
{
    decoded.SetMessage("CReqXfrEnd", {{"checksum", message.checksum}});
}

void CJsonIT::OnReqXfrData(const CReqXfrData& message)
{
    // data is listed before length here, unlike in CReqMemWrite and CAckMemDump.
    decoded.SetMessage("CReqXfrData",
                       {{"data", Hex(message.data, message.length)}, {"length", message.length}});
}

void CJsonIT::OnReqXfrBegin(const CReqXfrBegin& message)
{
    decoded.SetMessage("CReqXfrBegin", {{"memory", message.memory},
                                        {"reserved", message.reserved},
                                        {"address", message.address},
                                        {"length", message.length}});
}

void CJsonIT::OnQryInfo(const CQryInfo&)
{
    decoded.SetMessage("CQryInfo", Json::object());
}

void CJsonIT::OnAckIdentify(const CAckIdentify& message)
{
    Acknowledgement("CAckIdentify", message);
}

void CJsonIT::OnAckUpdRefChecksum(const CAckUpdRefChecksum& message)
{
    Acknowledgement("CAckUpdRefChecksum", message);
}

void CJsonIT::OnRpyChecksum(const CRpyChecksum& message)
{
    // Not passed to Acknowledgement, which would show a type and leave out the checksum.
    decoded.SetMessage("CRpyChecksum", {{"result", message.result}, {"checksum", message.checksum}});
}

void CJsonIT::OnAckMemWrite(const CAckMemWrite& message)
{
    // Despite its name this message does not use Acknowledgement: it shows a value next to the
    // result, and no type.
    decoded.SetMessage("CAckMemWrite", {{"result", message.result}, {"value", message.value}});
}

void CJsonIT::OnAckMemDump(const CAckMemDump& message)
{
    // The block is shown whatever the result says, so a failed dump still lists its length and
    // data.
    decoded.SetMessage("CAckMemDump", {{"result", message.result},
                                       {"length", message.length},
                                       {"data", Hex(message.data, message.length)}});
}

void CJsonIT::OnAckReset(const CAckReset& message)
{
    Acknowledgement("CAckReset", message);
}

void CJsonIT::OnAckErase(const CAckErase& message)
{
    Acknowledgement("CAckErase", message);
}

void CJsonIT::OnAckXfrEnd(const CAckXfrEnd& message)
{
    Acknowledgement("CAckXfrEnd", message);
}

void CJsonIT::OnAckXfrData(const CAckXfrData& message)
{
    Acknowledgement("CAckXfrData", message);
}

void CJsonIT::OnAckXfrBegin(const CAckXfrBegin& message)
{
    Acknowledgement("CAckXfrBegin", message);
}

void CJsonIT::OnRpyInfo(const CRpyInfo& message)
{
    // Every list gets an element, even one with no regions, so an element's position in the output
    // is the list's position in the message.
    Json lists = Json::array();
    for (const CRpyInfo::CRegionList& list : message.lists)
        lists.push_back(RegionList(list));
    decoded.SetMessage("CRpyInfo", {{"lists", lists}});
}

// Reached instead of a message callback when the family drops the frame; without this call decoded
// would not learn of it.
void CJsonIT::OnDropped(const Kappel::Port::CMsgHeader&)
{
    decoded.SetDropped();
}

}  // namespace FrameTool
