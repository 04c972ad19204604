#pragma once

#include <cstdint>
#include <vector>

namespace Sim {

// The instrument's sectored flash: memory 0, one region. A byte may be
// programmed once after its sector was erased; a transfer announces its
// address and length, then its data arrives in chunks, and its end carries the
// 16-bit sum of every byte sent.
class SimFlash {
public:
    enum Result : uint32_t {
        Ok = 0,
        OutOfRange = 2,   // sector, address or length outside the region
        NotErased = 3,    // the transfer touches a byte not erased since it was written
        NoTransfer = 4,   // data or end without a begun transfer
        TooMuchData = 5,  // more data than the transfer announced
        ChecksumMismatch = 6,
        Incomplete = 7,  // the end came before all announced data
        WrongMemory = 8,
    };

    SimFlash(uint32_t baseAddress, uint32_t sectorCount, uint32_t sectorSize);

    uint32_t BaseAddress() const { return baseAddress; }
    uint32_t SectorCount() const { return sectorCount; }
    uint32_t SectorSize() const { return sectorSize; }

    Result Erase(uint32_t memory, uint32_t sector);
    Result BeginTransfer(uint32_t memory, uint32_t address, uint32_t length);
    Result WriteData(const uint8_t* data, uint32_t length);
    Result EndTransfer(uint16_t checksum);

    // The first length bytes hold what a transfer wrote before it was cut
    // off: programmed, so they must be erased before they are written again.
    void LeaveInterruptedTransfer(uint32_t length);

    // The region's bytes as they stand; erased bytes read 0xFF.
    const std::vector<uint8_t>& Contents() const { return contents; }
    // Sector erases performed since construction.
    uint32_t EraseCount() const { return eraseCount; }
    // Bytes of the last transfer that ended successfully.
    uint32_t LastTransferLength() const { return lastTransferLength; }
    // The received image was installed (or refused): nothing waits any more.
    void ForgetLastTransfer() { lastTransferLength = 0; }

private:
    uint32_t baseAddress;
    uint32_t sectorCount;
    uint32_t sectorSize;
    std::vector<uint8_t> contents;
    std::vector<bool> programmed;
    uint32_t eraseCount = 0;

    bool transferOpen = false;
    uint32_t transferOffset = 0;
    uint32_t transferLength = 0;
    uint32_t transferWritten = 0;
    uint16_t transferSum = 0;
    uint32_t lastTransferLength = 0;
};

}  // namespace Sim
