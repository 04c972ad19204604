/*
 * Maps the protocol core's error codes to fixed string literals, which callers must not free.
 */
#include "PortError.h"

namespace Kappel::Port {

const char* GetCoreErrorText(uint32_t code)
{
    switch (code) {
    case CPortError::PortFailure:
        return "Port failure";
    case CPortError::MessageCrcError:
        return "Message CRC error";
    case CPortError::BufferSizeError:
        return "Buffer size error";
    case CPortError::UnknownProtocol:
        return "Unknown protocol";
    case CPortError::UnregisteredProtocol:
        return "Unregistered protocol";
    case CPortError::SendFailed:
        return "Send failed";
    case CPortError::UnknownMessage:
        return "Unknown message";
    // None lands here too; CPortBase::GetErrorText filters it out beforehand and takes null as its
    // cue to ask the port.
    default:
        return nullptr;
    }
}

}  // namespace Kappel::Port
