/*
 * Tests the simulated flash, a region of equal sectors that have to be erased before they are
 * written. A transfer begins with an address and a length, takes its data in chunks and ends with
 * a 16-bit byte sum; each step returns a status, and steps out of order are refused. With 4
 * sectors of 256 bytes the region ends at kBase + 1024.
 */
#include "sim/instrument/SimFlash.h"

#include <gtest/gtest.h>

#include <numeric>

using Sim::SimFlash;

namespace {

constexpr uint32_t kBase = 0x100000;

// Counts up from seed and wraps at 256: seed 200 gives 200 to 255, then 0 and on.
std::vector<uint8_t> Bytes(size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), seed);
    return bytes;
}

uint16_t Sum(const std::vector<uint8_t>& bytes)
{
    // The 0u makes the addition run in unsigned int; the cast then keeps the low 16 bits.
    return static_cast<uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

TEST(SimFlash, ErasedSectorsTakeATransferInChunks)
{
    SimFlash flash(kBase, 4, 256);
    ASSERT_EQ(SimFlash::Ok, flash.Erase(0, 0));
    ASSERT_EQ(SimFlash::Ok, flash.Erase(0, 1));
    // 300 bytes fill sector 0 and 44 bytes of sector 1. The second chunk, bytes 200 to 299,
    // crosses the boundary at 256.
    const std::vector<uint8_t> data = Bytes(300, 7);
    ASSERT_EQ(SimFlash::Ok, flash.BeginTransfer(0, kBase, 300));
    ASSERT_EQ(SimFlash::Ok, flash.WriteData(data.data(), 200));
    ASSERT_EQ(SimFlash::Ok, flash.WriteData(data.data() + 200, 100));
    EXPECT_EQ(SimFlash::Ok, flash.EndTransfer(Sum(data)));
    EXPECT_EQ(data, std::vector<uint8_t>(flash.Contents().begin(), flash.Contents().begin() + 300));
    EXPECT_EQ(0xFF, flash.Contents()[300]);
    EXPECT_EQ(300u, flash.LastTransferLength());
    EXPECT_EQ(2u, flash.EraseCount());
}

TEST(SimFlash, WritingWithoutEraseIsRefused)
{
    SimFlash flash(kBase, 4, 256);
    flash.Erase(0, 0);
    const std::vector<uint8_t> data = Bytes(300, 1);
    ASSERT_EQ(SimFlash::Ok, flash.BeginTransfer(0, kBase, 300));
    EXPECT_EQ(SimFlash::NotErased, flash.WriteData(data.data(), 300)) << "sector 1 was never erased";

    flash.Erase(0, 1);
    // Sector 0 is not erased again, so the accepted write below shows that the refused chunk left
    // these bytes untouched. A new begin also replaces a transfer that was not ended.
    ASSERT_EQ(SimFlash::Ok, flash.BeginTransfer(0, kBase, 10));
    ASSERT_EQ(SimFlash::Ok, flash.WriteData(data.data(), 10));
    ASSERT_EQ(SimFlash::Ok, flash.BeginTransfer(0, kBase, 10));
    EXPECT_EQ(SimFlash::NotErased, flash.WriteData(data.data(), 10)) << "written twice without an erase";
}

TEST(SimFlash, RequestsOutsideTheRegionOrSequenceAreRefused)
{
    SimFlash flash(kBase, 4, 256);
    EXPECT_EQ(SimFlash::OutOfRange, flash.Erase(0, 4));
    EXPECT_EQ(SimFlash::WrongMemory, flash.Erase(1, 0));
    EXPECT_EQ(SimFlash::OutOfRange, flash.BeginTransfer(0, kBase - 1, 1));
    EXPECT_EQ(SimFlash::OutOfRange, flash.BeginTransfer(0, kBase, 1025));
    EXPECT_EQ(SimFlash::OutOfRange, flash.BeginTransfer(0, kBase + 1024, 1));
    // Address plus length does not fit in 32 bits here.
    EXPECT_EQ(SimFlash::OutOfRange, flash.BeginTransfer(0, 0xFFFFFFFF, 0xFFFFFFFF));
    // An empty transfer may start exactly at the region's end. The byte refused next does not
    // close it, so it can still end with sum 0.
    EXPECT_EQ(SimFlash::Ok, flash.BeginTransfer(0, kBase + 1024, 0));
    const uint8_t byte = 0;
    EXPECT_EQ(SimFlash::TooMuchData, flash.WriteData(&byte, 1));
    EXPECT_EQ(SimFlash::Ok, flash.EndTransfer(0));
    EXPECT_EQ(SimFlash::NoTransfer, flash.WriteData(&byte, 1));
    EXPECT_EQ(SimFlash::NoTransfer, flash.EndTransfer(0));
}

TEST(SimFlash, EndChecksTheSumAndTheLength)
{
    SimFlash flash(kBase, 1, 256);
    flash.Erase(0, 0);
    const std::vector<uint8_t> data = Bytes(100, 200);
    flash.BeginTransfer(0, kBase, 100);
    flash.WriteData(data.data(), 100);
    EXPECT_EQ(SimFlash::ChecksumMismatch, flash.EndTransfer(static_cast<uint16_t>(Sum(data) + 1)));

    // The failed end does not take back the 100 bytes, so the sector needs another erase.
    flash.Erase(0, 0);
    flash.BeginTransfer(0, kBase, 100);
    flash.WriteData(data.data(), 50);
    // The sum of all 100 bytes, 13686, does not match the 50 written (11225) either; getting
    // Incomplete shows that the length is checked first.
    EXPECT_EQ(SimFlash::Incomplete, flash.EndTransfer(Sum(data)));
}

}  // namespace
