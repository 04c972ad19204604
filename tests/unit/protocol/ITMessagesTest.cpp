/*
 * Checks that the messages of protocol 2 survive being written and read, and pins the exact bytes
 * of some of them. A table pairs message classes with functions that write them filled; the round
 * trip delivers such a frame through a port to a recorder, which notes the callback and writes the
 * received message again. Equal bytes mean that no written field was lost, at each version and in
 * both wire forms. A mistake shared by writer and reader would pass there, so further tests
 * compare literal frames, sizes and counts. A recorder registers with its port, so the port is
 * declared first and outlives it.
 */
#include "FamilyRecorders.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kappel::Protocol::IT;
using FamilyTest::FilledFrame;
using FamilyTest::ITRecorder;
using FamilyTest::SevenBitPort;
using FamilyTest::WriteFrame;
using TestSupport::MakeFrame;
using TestSupport::RecordingPort;
using Bytes = std::vector<uint8_t>;

namespace {

CRpyInfo FilledInfo(CITBase* p)
{
    CRpyInfo m(p);
    m.lists[0].count = 2;
    m.lists[1].count = CRpyInfo::kMaxRegions;
    m.lists[2].count = 17;  // no region on the wire, count kept
    // List 2 is left out because its count of 17 exceeds kMaxRegions and can't serve as a bound
    // for regions. The values differ by list and index, so regions that swap places change the
    // rewritten frame: region 3 of list 1 gets baseAddress 0x08003001, sectorCount 103 and a last
    // extra byte of 0x83.
    for (uint32_t list = 0; list < 2; ++list) {
        for (uint32_t i = 0; i < m.lists[list].count; ++i) {
            CRpyInfo::CRegion& region = m.lists[list].regions[i];
            region.baseAddress = 0x08000000 + 0x1000 * i + list;
            region.sectorCount = 100 + i;
            region.sectorSize = 0x20000 + i;
            region.extraBytes = {1, 2, 3, 4, 5, 6, 7, static_cast<uint8_t>(0x80 + i)};
            region.extraWord = 0xF0000000 + i;
        }
    }
    return m;
}

struct ITCase {
    const char* callback;
    std::function<Bytes(CITBase*)> write;
};

// Every class of the family with every field its version carries filled;
// and memory layouts with lists of 2, 16 and 17 regions (none on the wire),
// their extra fields filled whether the version carries them or not, which
// the filling leaves to this table.
const std::vector<ITCase>& FilledMessages()
{
    // The list macro supplies class names, and each becomes a row by stringizing and pasting:
    // ReqErase gives "OnReqErase" and FilledFrame<CReqErase>. A class added to that list is tested
    // without a change here.
    static const std::vector<ITCase> cases = {
#define IT_FILLED_CASE(Name) {"On" #Name, FilledFrame<C##Name>},
        KAPPEL_IT_MESSAGES(IT_FILLED_CASE)
#undef IT_FILLED_CASE
            {"OnRpyInfo", [](CITBase* p) { return WriteFrame(FilledInfo(p)); }},
    };
    return cases;
}

template <typename Port>
void ExpectEveryClassRoundTripsAtEveryVersion()
{
    // A new port and recorder per version keep the state of one version out of the next. The
    // ASSERTs return from this helper, so the first failure also skips the remaining classes and
    // versions.
    for (uint32_t version = 0; version <= CITBase::kMaxVersion; ++version) {
        Port port;
        ITRecorder it(&port, version);
        for (const ITCase& c : FilledMessages()) {
            SCOPED_TRACE(std::string(c.callback) + " version " + std::to_string(version));
            it.calls.clear();
            const Bytes frame = c.write(&it);
            ASSERT_FALSE(frame.empty());
            ASSERT_EQ(0, port.Deliver(frame));
            EXPECT_EQ(std::vector<std::string>{c.callback}, it.calls);
            EXPECT_EQ(frame, it.rewritten);
        }
    }
}

TEST(ITMessages, EveryClassRoundTripsInThePlainFormAtEveryVersion)
{
    ExpectEveryClassRoundTripsAtEveryVersion<RecordingPort>();
}

TEST(ITMessages, EveryClassRoundTripsInTheSevenBitFormAtEveryVersion)
{
    ExpectEveryClassRoundTripsAtEveryVersion<SevenBitPort>();
}

TEST(ITMessages, WritesTheKnownFrames)
{
    RecordingPort port;
    ITRecorder it(&port, 1);
    CReqErase erase(&it);
    erase.sector = 3;
    CReqXfrBegin begin(&it);
    begin.memory = 1;
    begin.address = 0x20000000;
    begin.length = 0x1000;
    CReqXfrData data(&it);
    // The message takes a pointer and a length, so this array has to live until WriteFrame has
    // run.
    const uint8_t abcd[] = {'a', 'b', 'c', 'd'};
    data.data = abcd;
    data.length = 4;
    CReqXfrEnd end(&it);
    // 0x018A is 394, the byte sum of abcd: 97 + 98 + 99 + 100.
    end.checksum = 0x018A;

    // A frame is a 16-byte header of four big-endian words (total length, protocol id, version,
    // message type), then the payload and a 2-byte CRC. Erase has 8 payload bytes, so its length
    // is 16 + 8 + 2 = 26, written as 0x1A.
    const struct {
        const char* name;
        Bytes written;
        Bytes expected;
    } cases[] = {
        {"query info", WriteFrame(CQryInfo(&it)), {0, 0, 0, 0x12, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0x9A, 0x4E}},
        {"erase sector 3", WriteFrame(erase), {0, 0, 0, 0x1A, 0, 0, 0, 2, 0, 0, 0, 1,    0,
                                               0, 0, 8, 0,    0, 0, 0, 0, 0, 0, 3, 0x68, 0xC7}},
        {"begin transfer", WriteFrame(begin), {0, 0, 0, 0x1E, 0, 0,    0, 2, 0, 0, 0, 1,    0, 0,    0,
                                               2, 0, 1, 0,    0, 0x20, 0, 0, 0, 0, 0, 0x10, 0, 0xB6, 0x9B}},
        {"data abcd", WriteFrame(data), {0, 0, 0, 0x1A, 0, 0, 0, 2,    0,    0,    0,    1,    0,
                                         0, 0, 4, 0,    0, 0, 4, 0x61, 0x62, 0x63, 0x64, 0xCC, 0x84}},
        {"end with checksum", WriteFrame(end), {0, 0, 0, 0x14, 0, 0, 0,    2,    0,    0,
                                                0, 1, 0, 0,    0, 6, 0x01, 0x8A, 0x39, 0x12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.written) << c.name;
}

TEST(ITMessages, VersionDependentFieldsChangeTheWireSize)
{
    RecordingPort port;
    // Header and CRC take 18 bytes. The info payload is three 2-byte counts and 12 bytes for the
    // one region; from version 3 the 8 extra bytes and the extra word add another 12. The memory
    // write gains 4 bytes at version 1 and grows from 34 to 38.
    const struct {
        uint32_t version;
        size_t oneRegionInfo;
        size_t memWriteOfFourBytes;
    } cases[] = {
        {0, 18 + 6 + 12, 18 + 2 + 2 + 4 + 4 + 4},     {1, 18 + 6 + 12, 18 + 2 + 2 + 4 + 4 + 4 + 4},
        {2, 18 + 6 + 12, 18 + 2 + 2 + 4 + 4 + 4 + 4}, {3, 18 + 6 + 24, 18 + 2 + 2 + 4 + 4 + 4 + 4},
        {4, 18 + 6 + 24, 18 + 2 + 2 + 4 + 4 + 4 + 4},
    };
    const uint8_t four[] = {1, 2, 3, 4};
    for (const auto& c : cases) {
        ITRecorder it(&port, c.version);
        CRpyInfo info(&it);
        info.lists[0].count = 1;
        CReqMemWrite write(&it);
        write.data = four;
        write.length = 4;
        EXPECT_EQ(c.oneRegionInfo, WriteFrame(info).size()) << "version " << c.version;
        EXPECT_EQ(c.memWriteOfFourBytes, WriteFrame(write).size()) << "version " << c.version;
    }
}

TEST(ITMessages, InfoReplyListCounts)
{
    RecordingPort port;
    ITRecorder it(&port, 2);

    // Six zero bytes are the 2-byte counts of three empty lists.
    port.Deliver(MakeFrame(2, 2, 1, {0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(std::vector<std::string>{"OnRpyInfo"}, it.calls);
    for (const CRpyInfo::CRegionList& list : it.Last<CRpyInfo>().lists)
        EXPECT_EQ(0u, list.count);

    // A count of 17 carries no region: the next two bytes are list 1's count.
    port.Deliver(MakeFrame(2, 2, 1, {0, 17, 0, 1, 0, 0, 0, 0xA0, 0, 0, 0, 8, 0, 0, 0x10, 0, 0, 0}));
    const CRpyInfo& info = it.Last<CRpyInfo>();
    EXPECT_EQ(17u, info.lists[0].count);
    // Zero shows that the bytes after the 17 were not taken for a region of list 0; they would
    // have given 0x00010000.
    EXPECT_EQ(0u, info.lists[0].regions[0].baseAddress);
    EXPECT_EQ(1u, info.lists[1].count);
    EXPECT_EQ(0xA0u, info.lists[1].regions[0].baseAddress);
    EXPECT_EQ(8u, info.lists[1].regions[0].sectorCount);
    EXPECT_EQ(0x1000u, info.lists[1].regions[0].sectorSize);
    EXPECT_EQ(0u, info.lists[2].count);
}

TEST(ITMessages, AcknowledgementsStartUnsetAndCarryTheirType)
{
    RecordingPort port;
    ITRecorder it(&port, 1);
    // A new acknowledgement holds 21, so one whose result was never set does not read as the
    // success value 0.
    EXPECT_EQ(21u, CAckErase(&it).result);
    EXPECT_EQ(21u, CAckMemDump(&it).result);
    EXPECT_EQ(MakeFrame(2, 1, 9, {0, 0}), [&] {
        CAckErase m(&it);
        m.result = 0;
        return WriteFrame(m);
    }());
}

}  // namespace
