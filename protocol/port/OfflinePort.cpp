#include "OfflinePort.h"

#include "MsgBase.h"

namespace Kappel::Port {

int32_t COfflinePort::SendSync(CProtocolBase*, Kappel::CBitStreamO&)
{
    return 1;
}

int32_t COfflinePort::Send(CProtocolBase*, Kappel::CBitStreamO&)
{
    return -1;
}

std::string COfflinePort::GetPortErrorText(const CPortError& error) const
{
    return "Port error " + std::to_string(error.code);
}

std::vector<uint8_t> COfflinePort::Frame(CMsgBase& message)
{
    std::vector<uint8_t> frame(kMaxFrameSize);
    Kappel::CBitStreamO out(frame.data(), static_cast<int32_t>(frame.size() * 8));
    frame.resize(message.Write(out));
    return frame;
}

}  // namespace Kappel::Port
