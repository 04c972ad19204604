/*
 * Turns control messages into JSON objects of their fields and passes them, with the class name,
 * to the shared CDecodedFrame. The callbacks return nothing, so whoever feeds in a frame has to
 * look in decoded for the outcome afterwards. decoded is a reference and must outlive this object.
 */
#include "JsonFamilies.h"

namespace FrameTool {

using namespace Kappel::Protocol::Ctrl;

void CJsonCtrl::OnReqSetSerial(const CReqSetSerial& message)
{
    // The double braces make an object with one key; a single pair, {"serial", value}, would make
    // a two-element array.
    decoded.SetMessage("CReqSetSerial", {{"serial", message.serial}});
}

void CJsonCtrl::OnQryVersionSpec(const CQryVersionSpec& message)
{
    decoded.SetMessage("CQryVersionSpec", {{"mode", message.mode}});
}

void CJsonCtrl::OnReqBoot(const CReqBoot& message)
{
    decoded.SetMessage("CReqBoot", {{"address", message.address}});
}

void CJsonCtrl::OnReqReboot(const CReqReboot& message)
{
    decoded.SetMessage("CReqReboot", {{"mode", message.mode}});
}

void CJsonCtrl::OnQryProtocol(const CQryProtocol&)
{
    // A message without fields is shown as {}; a default-constructed Json would show as null.
    decoded.SetMessage("CQryProtocol", Json::object());
}

void CJsonCtrl::OnQryVersion(const CQryVersion&)
{
    decoded.SetMessage("CQryVersion", Json::object());
}

void CJsonCtrl::OnAckSetSerial(const CAckSetSerial& message)
{
    decoded.SetMessage("CAckSetSerial", {{"result", message.result}});
}

void CJsonCtrl::OnRpyVersionSpec(const CRpyVersionSpec& message)
{
    decoded.SetMessage("CRpyVersionSpec",
                       {{"result", message.result}, {"version", message.version}, {"build", message.build}});
}

void CJsonCtrl::OnRpyProtocol(const CRpyProtocol& message)
{
    decoded.SetMessage("CRpyProtocol", {{"supported", message.supported}, {"versions", message.versions}});
}

void CJsonCtrl::OnRpyVersion(const CRpyVersion& message)
{
    // There is no info3 key: mode stands between info2 and info4.
    decoded.SetMessage("CRpyVersion", {{"info0", message.info0},
                                       {"info1", message.info1},
                                       {"info2", message.info2},
                                       {"mode", message.mode},
                                       {"info4", message.info4},
                                       {"info5", message.info5},
                                       {"info6", message.info6},
                                       {"info7", message.info7}});
}

// The header is not used here; SetDropped only records that no message came of the frame.
void CJsonCtrl::OnDropped(const Kappel::Port::CMsgHeader&)
{
    decoded.SetDropped();
}

}  // namespace FrameTool
