#pragma once

#include <cstdint>

namespace Kappel::Port {

// The header of the frame being decoded, as the port hands it to a protocol.
struct CMsgHeader {
    uint32_t protocolId = 0;
    uint32_t version = 0;
    uint32_t type = 0;
    bool sevenBit = false;
    uint32_t payloadLength = 0;
};

// What OnError receives. Codes 1 to 7 belong to the protocol core; 8 and up
// to the concrete port.
struct CPortError {
    enum Code : uint32_t {
        None = 0,
        PortFailure = 1,
        MessageCrcError = 2,
        BufferSizeError = 3,
        UnknownProtocol = 4,
        UnregisteredProtocol = 5,
        SendFailed = 6,
        UnknownMessage = 7,
        FirstPortSpecific = 8,
    };

    uint32_t code = None;
    uint32_t detail = 0;
};

// Text of the protocol core's own codes 1 to 7; nullptr for any other code.
const char* GetCoreErrorText(uint32_t code);

}  // namespace Kappel::Port
