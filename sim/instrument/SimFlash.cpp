/*
 * Models flash as two parallel arrays, one of byte values and one of flags telling whether a byte
 * was written since its sector was erased. Erase clears a sector's flags; a transfer then runs
 * through BeginTransfer, zero or more WriteData chunks and EndTransfer, which share the offset,
 * count and running sum kept between calls. Refusals come back as result codes.
 */
#include "SimFlash.h"

#include <algorithm>

namespace Sim {

// A new region reads 0xFF but counts as programmed, so even its first write needs an erase.
SimFlash::SimFlash(uint32_t baseAddress, uint32_t sectorCount, uint32_t sectorSize)
    : baseAddress(baseAddress),
      sectorCount(sectorCount),
      sectorSize(sectorSize),
      contents(static_cast<size_t>(sectorCount) * sectorSize, 0xFF),
      programmed(contents.size(), true)
{
}

SimFlash::Result SimFlash::Erase(uint32_t memory, uint32_t sector)
{
    if (memory != 0)
        return WrongMemory;
    if (sector >= sectorCount)
        return OutOfRange;
    const size_t start = static_cast<size_t>(sector) * sectorSize;
    std::fill(contents.begin() + static_cast<long>(start), contents.begin() + static_cast<long>(start + sectorSize),
              0xFF);
    std::fill(programmed.begin() + static_cast<long>(start), programmed.begin() + static_cast<long>(start + sectorSize),
              false);
    ++eraseCount;
    return Ok;
}

void SimFlash::LeaveInterruptedTransfer(uint32_t length)
{
    const size_t end = std::min<size_t>(length, contents.size());
    for (size_t i = 0; i < end; ++i) {
        contents[i] = static_cast<uint8_t>(i * 7 + 3);
        programmed[i] = true;
    }
}

SimFlash::Result SimFlash::BeginTransfer(uint32_t memory, uint32_t address, uint32_t length)
{
    // Even a refused begin abandons the transfer in progress.
    transferOpen = false;
    if (memory != 0)
        return WrongMemory;
    const uint64_t size = contents.size();
    // Subtracting rather than adding keeps address plus length from wrapping past 32 bits.
    if (address < baseAddress || address - baseAddress > size || length > size - (address - baseAddress))
        return OutOfRange;
    transferOpen = true;
    transferOffset = address - baseAddress;
    transferLength = length;
    transferWritten = 0;
    transferSum = 0;
    return Ok;
}

SimFlash::Result SimFlash::WriteData(const uint8_t* data, uint32_t length)
{
    if (!transferOpen)
        return NoTransfer;
    if (length > transferLength - transferWritten)
        return TooMuchData;
    const size_t start = static_cast<size_t>(transferOffset) + transferWritten;
    // The whole chunk is checked before a byte changes, so a refused chunk leaves flash and
    // transfer as they were.
    for (uint32_t i = 0; i < length; ++i) {
        if (programmed[start + i])
            return NotErased;
    }
    for (uint32_t i = 0; i < length; ++i) {
        contents[start + i] = data[i];
        programmed[start + i] = true;
        transferSum = static_cast<uint16_t>(transferSum + data[i]);
    }
    transferWritten += length;
    return Ok;
}

SimFlash::Result SimFlash::EndTransfer(uint16_t checksum)
{
    if (!transferOpen)
        return NoTransfer;
    // Closed whatever the verdict; a failed end keeps the previous lastTransferLength.
    transferOpen = false;
    if (transferWritten != transferLength)
        return Incomplete;
    if (checksum != transferSum)
        return ChecksumMismatch;
    lastTransferLength = transferLength;
    return Ok;
}

}  // namespace Sim
