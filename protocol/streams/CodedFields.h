#pragma once

#include "BitStream.h"

#include <cstddef>
#include <cstdint>

namespace Kappel {

// Size of the one shared buffer that 7-bit coded blocks are decoded into.
constexpr uint32_t kCodedBlockBufferSize = 1024;

// Coded fields: plain when sevenBit is false, otherwise the 7-bit form padded
// to whole coded bytes. Every coded field starts and ends on a byte boundary
// of the host stream.
uint16_t ReadCodedWord(bool sevenBit, CBitStreamI& in);
uint32_t ReadCodedDWord(bool sevenBit, CBitStreamI& in);

// Plain form: a pointer into the input buffer at the cursor byte, nothing
// copied. 7-bit form: the block decoded into the shared block buffer, valid
// until the next 7-bit block read (not reentrant: decoding runs on one thread).
// A block that runs past the received bytes, or a 7-bit block longer than the
// shared buffer, marks the stream overrun and returns nullptr; nothing outside
// either buffer is read or written.
const uint8_t* ReadCodedBlock(bool sevenBit, CBitStreamI& in, uint32_t length);

void WriteCodedWord(bool sevenBit, CBitStreamO& out, uint32_t value);
void WriteCodedDWord(bool sevenBit, CBitStreamO& out, uint32_t value);
void WriteCodedBlock(bool sevenBit, CBitStreamO& out, const uint8_t* data, uint32_t length);

}  // namespace Kappel
