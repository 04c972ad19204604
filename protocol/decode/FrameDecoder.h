#pragma once

#include "DecodedFrame.h"
#include "JsonFamilies.h"
#include "protocol/port/OfflinePort.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Kappel::Decode {

// Sits in the image-transfer slot and decodes each frame with a family of the
// frame's own version, or of the version the user fixed: the version of the
// family, not that of the header, decides which fields are on the wire.
class CITVersionSelector : public Kappel::Port::CProtocolBase {
public:
    CITVersionSelector(Kappel::Port::CPortBase* port, std::optional<uint32_t> fixedVersion, CDecodedFrame& decoded);

    void OnReceive(Kappel::CBitStreamI& frame, const Kappel::Port::CMsgHeader& header) override;
    uint32_t GetProtocolId() const override { return Kappel::Protocol::IT::CITBase::kProtocolId; }

private:
    std::optional<uint32_t> fixedVersion;
    CDecodedFrame& decoded;
};

// Decodes one received frame into one JSON object:
//   {"protocol":7,"version":0,"type":1,"class":"CRpyVersion","fields":{...}}
//   {"error":3,"text":"Buffer size error"}          the port rejected it
//   {"dropped":true,"protocol":2,"version":9,"type":4}   no message came of it
class CFrameDecoder {
public:
    explicit CFrameDecoder(std::optional<uint32_t> itVersion = std::nullopt);
    ~CFrameDecoder();

    CFrameDecoder(const CFrameDecoder&) = delete;
    CFrameDecoder& operator=(const CFrameDecoder&) = delete;

    Json Decode(const uint8_t* frame, size_t size);

private:
    // Frames go through the USB framing's checks and on to the family
    // registered for their id.
    Kappel::Port::COfflinePort port;
    CDecodedFrame decoded;
    CJsonCtrl control;
    CITVersionSelector imageTransfer;
    CJsonUI userInterface;
};

// One JSON object on one line; bytes of a text that are not UTF-8 become
// U+FFFD instead of failing the line.
std::string ToLine(const Json& object);

}  // namespace Kappel::Decode
