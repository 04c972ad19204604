// Arbitrary bytes as one received bulk transfer, decoded by the three message
// families and turned into JSON (so every field and every byte of a data block
// is touched), with the image-transfer family at the frame's own version and
// at each version it accepts. The bytes go in once as they are, for the port's
// checks, and once with their length field and CRC made right, so that
// mutations of the payload reach the message decoders instead of dying at the
// CRC check.
#include "protocol/decode/FrameDecoder.h"
#include "protocol/it/ITBase.h"
#include "protocol/port/Crc16.h"
#include "protocol/port/PortUSBBase.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

void DecodeAtEveryVersion(const uint8_t* data, size_t size)
{
    std::optional<uint32_t> itVersion;
    for (uint32_t run = 0; run <= Kappel::Protocol::IT::CITBase::kMaxVersion + 1; ++run) {
        Kappel::Decode::CFrameDecoder decoder(itVersion);
        Kappel::Decode::ToLine(decoder.Decode(data, size));
        itVersion = run;
    }
}

std::vector<uint8_t> WithValidLengthAndCrc(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> frame(data, data + size);
    for (int i = 0; i < 4; ++i)
        frame[i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    const uint16_t crc = Kappel::Port::CalcCrc16(frame.data(), size - 2);
    frame[size - 2] = static_cast<uint8_t>(crc >> 8);
    frame[size - 1] = static_cast<uint8_t>(crc);
    return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodeAtEveryVersion(data, size);
    if (size >= Kappel::Port::CPortUSBBase::kMinFrameSize) {
        const std::vector<uint8_t> frame = WithValidLengthAndCrc(data, size);
        DecodeAtEveryVersion(frame.data(), frame.size());
    }
    return 0;
}
