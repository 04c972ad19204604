/*
 * Encodes and decodes words, dwords and byte blocks in either of two forms chosen per call. The
 * plain form goes straight to the host stream. The 7-bit form lays a short-lived view over the
 * host's buffer at the cursor byte, moves the field's bits through it, pads, and then passes the
 * view's overrun and length back to the host, whose cursor the view itself never moves.
 */
#include "CodedFields.h"

#include "MIDIStream.h"

#include <type_traits>

namespace Kappel {

namespace {

uint8_t sharedBlockBuffer[kCodedBlockBufferSize];

// The padding makes GetBytesUsed(), which divides by 7 and rounds down, count the last partly
// filled byte. A word's 16 bits are padded to 21 and take 3 coded bytes; without the padding the
// count would be 2 and the next field would start inside this one.
template <typename View>
void PadToWholeByte(View& view)
{
    while (view.GetBitCount() % 7 != 0) {
        if constexpr (std::is_same_v<View, CMIDIStreamO>)
            view.WriteBit(false);
        else
            view.ReadBit();
    }
}

// One coded field: a view at the host cursor's byte, the field's bits, zero
// padding to a whole coded byte, then the host cursor moved behind it.
template <typename Field>
uint32_t ReadSevenBitField(CBitStreamI& in, Field readBits)
{
    const uint32_t start = in.GetPos();
    CMIDIStreamI view(in);
    const uint32_t value = readBits(view);
    PadToWholeByte(view);
    if (view.IsOverrun())
        in.MarkOverrun();
    // The view counts bits even past the end of the buffer, so the cursor moves by the field's
    // full coded length on an overrun too.
    in.SetPos(start + 8 * view.GetBytesUsed());
    return value;
}

template <typename Field>
void WriteSevenBitField(CBitStreamO& out, Field writeBits)
{
    const uint32_t start = out.GetPos();
    CMIDIStreamO view(out);
    writeBits(view);
    PadToWholeByte(view);
    if (view.IsOverrun())
        out.MarkOverrun();
    out.SetPos(start + 8 * view.GetBytesUsed());
}

}  // namespace

uint16_t ReadCodedWord(bool sevenBit, CBitStreamI& in)
{
    if (!sevenBit)
        return in.ReadWord();
    return static_cast<uint16_t>(ReadSevenBitField(in, [](CMIDIStreamI& view) { return view.ReadBits(16); }));
}

uint32_t ReadCodedDWord(bool sevenBit, CBitStreamI& in)
{
    if (!sevenBit)
        return in.ReadDWord();
    return ReadSevenBitField(in, [](CMIDIStreamI& view) { return view.ReadBits(32); });
}

const uint8_t* ReadCodedBlock(bool sevenBit, CBitStreamI& in, uint32_t length)
{
    if (!sevenBit) {
        // The check comes before the pointer is formed and the cursor moves, so a refused block
        // leaves the cursor where it was.
        if (!in.HasBytes(length)) {
            in.MarkOverrun();
            return nullptr;
        }
        const uint8_t* block = in.GetBuffer() + in.GetPos() / 8;
        in.SetPos(in.GetPos() + length * 8);
        return block;
    }
    // Refused before decoding starts, since the loop below writes one buffer element per decoded
    // byte.
    if (length > kCodedBlockBufferSize) {
        in.MarkOverrun();
        return nullptr;
    }
    ReadSevenBitField(in, [length](CMIDIStreamI& view) {
        for (uint32_t i = 0; i < length; ++i)
            sharedBlockBuffer[i] = view.ReadByte();
        return 0u;
    });
    // The flag is sticky, so an overrun from an earlier field on the same stream also yields
    // nullptr here.
    return in.IsOverrun() ? nullptr : sharedBlockBuffer;
}

void WriteCodedWord(bool sevenBit, CBitStreamO& out, uint32_t value)
{
    if (!sevenBit) {
        out.WriteWord(value);
        return;
    }
    WriteSevenBitField(out, [value](CMIDIStreamO& view) { view.WriteBits(value, 16); });
}

void WriteCodedDWord(bool sevenBit, CBitStreamO& out, uint32_t value)
{
    if (!sevenBit) {
        out.WriteDWord(value);
        return;
    }
    WriteSevenBitField(out, [value](CMIDIStreamO& view) { view.WriteBits(value, 32); });
}

void WriteCodedBlock(bool sevenBit, CBitStreamO& out, const uint8_t* data, uint32_t length)
{
    if (!sevenBit) {
        out.WriteBytes(data, length);
        return;
    }
    WriteSevenBitField(out, [data, length](CMIDIStreamO& view) {
        for (uint32_t i = 0; i < length; ++i)
            view.WriteByte(data[i]);
    });
}

}  // namespace Kappel
