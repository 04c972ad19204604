/*
 * Drives a simulated instrument frame by frame through its control, image transfer and display
 * protocols, without USB, threads or waiting. Start parses a settings text, builds the instrument
 * and plugs it into ManualLink, which stores outgoing frames, attach events and delayed actions.
 * Request delivers one frame, runs the stored actions and returns the replies; Ask adds encoding
 * and decoding, and the short helpers such as Erase and Begin rest on it. An update follows a
 * fixed order: reboot into mode 4, erase, begin, data, end, then reboot into mode 0.
 */
#include "osimage/BinFileWriter.h"
#include "osimage/CabFileWriter.h"
#include "osimage/SectionChecksum.h"
#include "protocol/ctrl/CtrlBase.h"
#include "protocol/ctrl/CtrlMessages.h"
#include "protocol/it/AckBase.h"
#include "protocol/it/ITBase.h"
#include "protocol/it/ITMessages.h"
#include "protocol/ui/UIBase.h"
#include "protocol/ui/UIMessages.h"
#include "sim/instrument/SimInstrument.h"
#include "tests/support/MessageCodec.h"
#include "tests/support/RecordingPort.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Sim;
using TestSupport::DecodeMessage;
using TestSupport::EncodeMessage;
namespace Ctrl = Kappel::Protocol::Ctrl;
namespace IT = Kappel::Protocol::IT;
namespace UI = Kappel::Protocol::UI;

namespace {

constexpr uint32_t kControl = Kappel::Protocol::Ctrl::CCtrlBase::kProtocolId;
constexpr uint32_t kImageTransfer = IT::CITBase::kProtocolId;
constexpr uint32_t kDisplay = UI::CUIBase::kProtocolId;
// The image transfer version the instrument reports by default, and the one these tests put in
// their image transfer requests.
constexpr uint32_t kITVersion = 4;

// A link that keeps what the instrument does until the test looks: frames
// for the host, attach and detach, and delayed actions run on request.
class ManualLink : public ISimLink {
public:
    void SendToHost(std::vector<uint8_t> frame) override { toHost.push_back(std::move(frame)); }
    void Detach() override { events.push_back("detach"); }
    void Attach() override { events.push_back("attach"); }
    // Only stores the action and its delay. No time passes, so a reboot of 1500 ms costs the test
    // nothing.
    void After(std::chrono::microseconds delay, std::function<void()> action) override
    {
        delays.push_back(delay.count());
        pending.push_back(std::move(action));
    }
    // An action may call After again, which would grow the list while it is being walked. The list
    // is therefore moved out first, and the outer loop goes on until no action has added another.
    void RunPending()
    {
        while (!pending.empty()) {
            auto actions = std::move(pending);
            pending.clear();
            for (auto& action : actions)
                action();
        }
    }

    // Emptied by Request before each frame, while events and delays keep growing until a test
    // clears them.
    std::vector<std::vector<uint8_t>> toHost;
    std::vector<std::string> events;
    std::vector<int64_t> delays;  // microseconds

private:
    std::vector<std::function<void()>> pending;
};

class SimInstrumentTest : public testing::Test {
protected:
    // May be called again within a test to get a fresh instrument. The link stays the same, so its
    // events and delays carry over.
    void Start(const std::string& settingsText = "")
    {
        const SimSettingsResult parsed = ParseSimSettings(settingsText);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        instrument = std::make_unique<CSimInstrument>(parsed.settings);
        // The link must be set before PlugIn, which reports the attach through it.
        instrument->SetLink(&link);
        instrument->PlugIn();
    }

    // Sends one request and returns the replies it produced.
    std::vector<std::vector<uint8_t>> Request(const std::vector<uint8_t>& frame)
    {
        link.toHost.clear();
        instrument->ReceiveFromHost(frame);
        // Handling and replying are put off through After, so without this call the replies would
        // still be waiting.
        link.RunPending();
        return link.toHost;
    }

    // Gives nullopt when there is not exactly one reply or when it does not decode. Callers use
    // value(), which then throws and fails the test.
    template <typename Reply, typename Req>
    std::optional<Reply> Ask(uint32_t id, uint32_t version, const std::function<void(Req&)>& fill = {})
    {
        const auto replies = Request(EncodeMessage<Req>(id, version, fill));
        if (replies.size() != 1)
            return std::nullopt;
        return DecodeMessage<Reply>(replies.front(), id, version);
    }

    // Returns the result from the acknowledgement: 0 for success, anything else for a refusal.
    uint32_t Erase(uint32_t sector)
    {
        return Ask<IT::CAckErase, IT::CReqErase>(kImageTransfer, kITVersion,
                                                 [&](IT::CReqErase& m) { m.sector = sector; })
            .value()
            .result;
    }

    uint32_t Begin(uint32_t address, uint32_t length)
    {
        return Ask<IT::CAckXfrBegin, IT::CReqXfrBegin>(kImageTransfer, kITVersion,
                                                       [&](IT::CReqXfrBegin& m) {
                                                           m.address = address;
                                                           m.length = length;
                                                       })
            .value()
            .result;
    }

    uint32_t Data(const std::vector<uint8_t>& bytes)
    {
        return Ask<IT::CAckXfrData, IT::CReqXfrData>(kImageTransfer, kITVersion,
                                                     [&](IT::CReqXfrData& m) {
                                                         // The message only points at the caller's bytes.
                                                         // That is enough, because Ask encodes it before
                                                         // returning.
                                                         m.data = bytes.data();
                                                         m.length = static_cast<uint32_t>(bytes.size());
                                                     })
            .value()
            .result;
    }

    uint32_t End(uint16_t checksum)
    {
        return Ask<IT::CAckXfrEnd, IT::CReqXfrEnd>(kImageTransfer, kITVersion,
                                                   [&](IT::CReqXfrEnd& m) { m.checksum = checksum; })
            .value()
            .result;
    }

    // Request has already run the delayed actions when this returns, so the instrument is attached
    // again and a test can go straight on. Mode 4 is update mode and mode 0 the OS.
    void Reboot(uint32_t mode)
    {
        const auto replies = Request(EncodeMessage<Ctrl::CReqReboot>(kControl, 0, [&](auto& m) { m.mode = mode; }));
        EXPECT_TRUE(replies.empty()) << "a reboot is answered by going away";
    }

    // Asks over the link instead of looking into the object, so it also shows that the instrument
    // answers.
    uint32_t RunningMode() { return Ask<Ctrl::CRpyVersion, Ctrl::CQryVersion>(kControl, 0).value().mode; }

    // Writes bytes from the region's start, erasing what they need.
    void Transfer(const std::vector<uint8_t>& bytes)
    {
        const SimIdentity& id = instrument->Identity();
        // Rounds up to whole sectors: with sectors of 65536 bytes, 100000 bytes erase sectors 0
        // and 1, and exactly 65536 bytes erase sector 0 alone.
        for (uint32_t sector = 0; sector * id.sectorSize < bytes.size(); ++sector)
            ASSERT_EQ(0u, Erase(sector));
        ASSERT_EQ(0u, Begin(id.flashBase, static_cast<uint32_t>(bytes.size())));
        // Sends pieces of at most 40000 bytes; 100000 bytes go as 40000, 40000 and 20000.
        for (size_t offset = 0; offset < bytes.size(); offset += 40000) {
            const size_t n = std::min<size_t>(40000, bytes.size() - offset);
            ASSERT_EQ(0u, Data(std::vector<uint8_t>(bytes.begin() + static_cast<long>(offset),
                                                    bytes.begin() + static_cast<long>(offset + n))));
        }
        // The checksum covers the whole transfer, not the last piece.
        ASSERT_EQ(0u, End(Kappel::SectionChecksum(bytes.data(), bytes.size(), 0)));
    }

    // Builds a cabinet file holding one image with a single CODE section. The version and build
    // given here are what the instrument reports once it has installed it.
    static std::vector<uint8_t> Image(uint16_t version, uint16_t build)
    {
        Kappel::BinFileLayout layout;
        layout.version = version;
        layout.build = build;
        layout.sections.push_back({"CODE", 0x20000000, std::vector<uint8_t>(70000, 0x5A), false});
        return Kappel::WriteCabFile({Kappel::WriteBinFile(layout)});
    }

    // Declared before the instrument, which holds a pointer to it, and so destroyed after it.
    ManualLink link;
    std::unique_ptr<CSimInstrument> instrument;
};

TEST_F(SimInstrumentTest, AnswersTheControlQueries)
{
    Start();
    EXPECT_EQ(std::vector<std::string>{"attach"}, link.events);
    EXPECT_EQ(0u, RunningMode());

    const auto protocols = Ask<Ctrl::CRpyProtocol, Ctrl::CQryProtocol>(kControl, 0).value();
    // The lists are indexed by protocol number: 2 is image transfer, 6 the display.
    EXPECT_TRUE(protocols.supported[2]);
    EXPECT_EQ(4u, protocols.versions[2]);
    EXPECT_TRUE(protocols.supported[6]);
    EXPECT_EQ(1u, protocols.versions[6]);

    // Modes 0, 5 and 4 have a version to report; modes 1 and 2 answer with result 3 and zeros.
    struct Case {
        uint32_t mode;
        uint32_t result;
        uint16_t version;
        uint16_t build;
    };
    for (const Case& c :
         {Case{0, 0, 107, 340}, Case{5, 0, 101, 12}, Case{4, 0, 104, 77}, Case{1, 3, 0, 0}, Case{2, 3, 0, 0}}) {
        const auto reply =
            Ask<Ctrl::CRpyVersionSpec, Ctrl::CQryVersionSpec>(kControl, 0, [&](Ctrl::CQryVersionSpec& m) {
                m.mode = c.mode;
            }).value();
        EXPECT_EQ(c.result, reply.result) << "mode " << c.mode;
        EXPECT_EQ(c.version, reply.version) << "mode " << c.mode;
        EXPECT_EQ(c.build, reply.build) << "mode " << c.mode;
    }
}

TEST_F(SimInstrumentTest, ProtocolListFollowsTheSettings)
{
    Start("no-ui,it-version=2");
    const auto protocols = Ask<Ctrl::CRpyProtocol, Ctrl::CQryProtocol>(kControl, 0).value();
    EXPECT_EQ(2u, protocols.versions[2]);
    EXPECT_FALSE(protocols.supported[6]);

    // A second instrument for the opposite case: the display is there and image transfer is
    // missing.
    Start("no-it,ui-version=2");
    const auto others = Ask<Ctrl::CRpyProtocol, Ctrl::CQryProtocol>(kControl, 0).value();
    EXPECT_FALSE(others.supported[2]);
    EXPECT_EQ(2u, others.versions[6]);
}

TEST_F(SimInstrumentTest, RebootsIntoUpdateModeAfterTheDelay)
{
    Start("reboot-ms=1500");
    Reboot(4);
    EXPECT_EQ((std::vector<std::string>{"attach", "detach", "attach"}), link.events);
    // 1500 ms in microseconds. Read before RunningMode, whose request may add delays of its own.
    EXPECT_EQ(1500000, link.delays.back());
    EXPECT_EQ(4u, RunningMode());
    EXPECT_EQ(1u, instrument->RebootCount());
}

TEST_F(SimInstrumentTest, StayInOsNeverEntersUpdateMode)
{
    Start("stay-in-os");
    Reboot(4);
    EXPECT_EQ(0u, RunningMode());
    // A protocol the running mode does not speak gets no reply at all, not a refusal.
    EXPECT_TRUE(Request(EncodeMessage<IT::CQryInfo>(kImageTransfer, kITVersion)).empty())
        << "the OS does not speak image transfer";
}

TEST_F(SimInstrumentTest, ReportsItsFlashAndWritesOnlyErasedSectorsInsideIt)
{
    Start();
    Reboot(4);
    const auto info = Ask<IT::CRpyInfo, IT::CQryInfo>(kImageTransfer, kITVersion).value();
    EXPECT_EQ(1u, info.lists[0].count);
    EXPECT_EQ(0x00100000u, info.lists[0].regions[0].baseAddress);
    EXPECT_EQ(32u, info.lists[0].regions[0].sectorCount);
    EXPECT_EQ(65536u, info.lists[0].regions[0].sectorSize);

    const std::vector<uint8_t> chunk(100, 0x11);
    // Begin checks only the range. That the sector was never erased comes out when the first data
    // arrives.
    EXPECT_EQ(0u, Begin(0x00100000, 100));
    EXPECT_NE(0u, Data(chunk)) << "sector 0 was never erased";
    EXPECT_NE(0u, Erase(32)) << "outside the region";
    // The region ends at 0x00300000; this starts 50 bytes before the end and asks for 100.
    EXPECT_NE(0u, Begin(0x00100000 + 32 * 65536 - 50, 100)) << "runs past the region";
    EXPECT_NE(0u, Begin(0x000FFFFF, 1)) << "before the region";

    EXPECT_EQ(0u, Erase(0));
    EXPECT_EQ(0u, Begin(0x00100000, 100));
    EXPECT_EQ(0u, Data(chunk));
    // A hundred bytes of 0x11 add up to 1700, and 1701 is sent.
    EXPECT_NE(0u, End(static_cast<uint16_t>(100 * 0x11 + 1))) << "checksum mismatch";
}

TEST_F(SimInstrumentTest, InstallsAValidImageOnTheRebootIntoTheOS)
{
    Start();
    Reboot(4);
    const std::vector<uint8_t> image = Image(108, 362);
    Transfer(image);
    // The flash is larger than the image, so only its first image.size() bytes are compared.
    EXPECT_EQ(image, std::vector<uint8_t>(instrument->Flash().Contents().begin(),
                                          instrument->Flash().Contents().begin() + static_cast<long>(image.size())));
    Reboot(0);
    EXPECT_EQ(0u, RunningMode());
    EXPECT_EQ(108u, instrument->RunningVersion().version);
    EXPECT_EQ(362u, instrument->RunningVersion().build);
}

TEST_F(SimInstrumentTest, ABrokenImageKeepsItInUpdateMode)
{
    Start();
    Reboot(4);
    std::vector<uint8_t> image = Image(108, 362);
    // Changed after the image got its own checksums but before Transfer computes the one for the
    // link. The transfer is therefore acknowledged, and the damage is found only on the reboot
    // into the OS.
    image[image.size() - 10] ^= 0xFF;  // inside the CODE section
    Transfer(image);
    Reboot(0);
    EXPECT_EQ(4u, RunningMode());
    EXPECT_EQ(107u, instrument->ModeVersion(0).version) << "the old OS stays installed";
}

TEST_F(SimInstrumentTest, VersionAfterReportsAnotherVersion)
{
    Start("version-after=109.5");
    Reboot(4);
    // The image says 108.362, but version-after decides what is reported once it is installed.
    Transfer(Image(108, 362));
    Reboot(0);
    EXPECT_EQ(109u, instrument->RunningVersion().version);
    EXPECT_EQ(5u, instrument->RunningVersion().build);
}

TEST_F(SimInstrumentTest, OsVersionSetsTheOSItRunsBeforeAnyUpdate)
{
    Start("os-version=109.5");
    EXPECT_EQ(109u, instrument->RunningVersion().version);
    EXPECT_EQ(5u, instrument->RunningVersion().build);
    const auto reply = Ask<Ctrl::CRpyVersionSpec, Ctrl::CQryVersionSpec>(kControl, 0, [](Ctrl::CQryVersionSpec& m) {
                           m.mode = 0;
                       }).value();
    EXPECT_EQ(109u, reply.version);
    EXPECT_EQ(5u, reply.build);
}

TEST_F(SimInstrumentTest, NegativeAcknowledgementsOnRequest)
{
    Start("erase-nak=2,xfr-data-nak=2");
    Reboot(4);
    EXPECT_EQ(0u, Erase(1));
    // The refused erase is the one for sector 2, which is here also the second request. The erase
    // after it succeeds, so the refusal does not last.
    EXPECT_NE(0u, Erase(2));
    EXPECT_EQ(0u, Erase(0));
    EXPECT_EQ(0u, Begin(0x00100000, 20));
    EXPECT_EQ(0u, Data(std::vector<uint8_t>(10, 1)));
    EXPECT_NE(0u, Data(std::vector<uint8_t>(10, 1))) << "the second chunk";

    Start("xfr-begin-nak,xfr-end-nak");
    Reboot(4);
    EXPECT_EQ(0u, Erase(0));
    EXPECT_NE(0u, Begin(0x00100000, 10));
    // Sent although Begin was refused, and refused as well.
    EXPECT_NE(0u, End(0));
}

TEST_F(SimInstrumentTest, DisplayTakesTextsAndProgress)
{
    // A colon separates the records and dots separate the three numbers of each, so the second
    // number of record 0 is 2.
    Start("ui-records=0.2.0:1.1.1");
    Reboot(4);
    const auto info = Ask<UI::CRpyInfo, UI::CQryInfo>(kDisplay, 1).value();
    EXPECT_EQ(0u, info.result);
    EXPECT_EQ(2u, info.count);
    EXPECT_EQ(2u, info.items[0].second);
    EXPECT_EQ(1u, info.items[1].third);

    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_EQ(0u, (Ask<UI::CAckBegin, UI::CReqBegin>(kDisplay, 1).value().result));
    EXPECT_TRUE(instrument->Display().taken);
    Request(EncodeMessage<UI::CReqText>(kDisplay, 1, [](UI::CReqText& m) { m.SetText("Erasing..."); }));
    Request(EncodeMessage<UI::CReqProgress>(kDisplay, 1, [](UI::CReqProgress& m) {
        m.second = 1;
        m.percent = 42;
    }));
    EXPECT_EQ(0u, (Ask<UI::CAckEnd, UI::CReqEnd>(kDisplay, 1).value().result));
    EXPECT_FALSE(instrument->Display().taken);
    // Texts and progress stay on record after the display is given back.
    EXPECT_EQ(std::vector<std::string>{"Erasing..."}, instrument->Display().texts);
    EXPECT_EQ(std::vector<uint32_t>{42}, instrument->Display().progress);
    EXPECT_EQ(std::vector<uint32_t>{1}, instrument->Display().progressSecond);
}

TEST_F(SimInstrumentTest, TheDisplayShowsTheFirst32CharactersOfALongerText)
{
    Start("");
    Reboot(4);
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    // Built by hand, because a message would announce the 33 characters it sends. This one
    // announces 40, carries 33, and 32 are shown.
    const std::string carried = std::string{0, 0, 0, 0, 0, 0, 40} + text.substr(0, 33);
    const std::vector<uint8_t> payload(carried.begin(), carried.end());
    Request(TestSupport::MakeFrame(kDisplay, 1, UI::CReqText::kType, payload));
    EXPECT_EQ(std::vector<std::string>{text.substr(0, 32)}, instrument->Display().texts);
}

TEST_F(SimInstrumentTest, DisplayListCountByteCanAnnounceMoreRecordsThanFollow)
{
    Start("ui-records=0.2.0:1.1.1,ui-count=12");
    Reboot(4);
    const auto replies = Request(EncodeMessage<UI::CQryInfo>(kDisplay, 1));
    ASSERT_EQ(1u, replies.size());
    const std::vector<uint8_t>& frame = replies.front();
    // 16 header bytes, 4 of result, 1 count byte, two records of 3 and 2 of CRC make 29. The raw
    // frame is examined because a reader told of 12 records wants eight and would drop it.
    ASSERT_EQ(16u + 4 + 1 + 2 * 3 + 2, frame.size()) << "two records follow";
    EXPECT_EQ(12, frame[16 + 4]);
}

TEST_F(SimInstrumentTest, ReportedSizesChangeWhatItTellsButNotItsFlash)
{
    Start("sector-size=0,sector-count=4294967295,buffer-size=4096");
    EXPECT_EQ(4096u, instrument->ReportedBufferSize());
    Reboot(4);
    const auto info = Ask<IT::CRpyInfo, IT::CQryInfo>(kImageTransfer, kITVersion).value();
    EXPECT_EQ(0xFFFFFFFFu, info.lists[0].regions[0].sectorCount);
    EXPECT_EQ(0u, info.lists[0].regions[0].sectorSize);
    // The real flash keeps its 2 MiB, whatever sector size and count are reported.
    EXPECT_EQ(32u * 65536, instrument->Flash().Contents().size());
}

TEST_F(SimInstrumentTest, HalfWrittenStartsInUpdateModeWithoutAnOSAndNeedsErasing)
{
    Start("half-written");
    EXPECT_EQ(4u, RunningMode());
    const auto os = Ask<Ctrl::CRpyVersionSpec, Ctrl::CQryVersionSpec>(kControl, 0, [](Ctrl::CQryVersionSpec& m) {
                        m.mode = 0;
                    }).value();
    EXPECT_EQ(3u, os.result) << "no OS to tell about";
    EXPECT_NE(0xFF, instrument->Flash().Contents()[1]) << "left over from the interrupted update";
    EXPECT_EQ(0xFF, instrument->Flash().Contents().back());

    Reboot(0);
    EXPECT_EQ(4u, RunningMode()) << "without an OS it stays in update mode";
    EXPECT_EQ(0u, Begin(0x00100000, 100));
    EXPECT_NE(0u, Data(std::vector<uint8_t>(100, 1))) << "the left-overs must be erased first";
    // Starts over with erase and begin, which shows that the refused data above does not block a
    // new transfer.
    Transfer(Image(108, 362));
    Reboot(0);
    EXPECT_EQ(0u, RunningMode());
    EXPECT_EQ(108u, instrument->RunningVersion().version);
}

TEST_F(SimInstrumentTest, DisplayRefusals)
{
    Start("ui-begin-nak,ui-end-nak");
    Reboot(4);
    EXPECT_NE(0u, (Ask<UI::CAckBegin, UI::CReqBegin>(kDisplay, 1).value().result));
    EXPECT_NE(0u, (Ask<UI::CAckEnd, UI::CReqEnd>(kDisplay, 1).value().result));
}

TEST_F(SimInstrumentTest, LinkFaultsCountRequestsAndRepliesFromOne)
{
    // Request 2 is dropped and makes no reply, so the second reply answers request 3 and that is
    // the one with the bad CRC. Request 4 is answered normally.
    Start("drop=2,crc=2");
    const auto query = EncodeMessage<Ctrl::CQryVersion>(kControl, 0);
    EXPECT_EQ(1u, Request(query).size());
    EXPECT_TRUE(Request(query).empty()) << "the second request is lost";
    const auto corrupted = Request(query);
    ASSERT_EQ(1u, corrupted.size());
    EXPECT_FALSE(DecodeMessage<Ctrl::CRpyVersion>(corrupted.front(), kControl, 0)) << "the second reply's CRC";
    EXPECT_EQ(1u, Request(query).size());
    EXPECT_EQ(4u, instrument->RequestsReceived());
    Request(EncodeMessage<UI::CQryInfo>(kDisplay, 1));
    const SimFrameKind version{kControl, Ctrl::CQryVersion::kType};
    const SimFrameKind versionReply{kControl, Ctrl::CRpyVersion::kType};
    EXPECT_EQ((std::vector<SimFrameKind>{version, version, version, version, {kDisplay, UI::CQryInfo::kType}}),
              instrument->Requests())
        << "the dropped one too";
    EXPECT_EQ((std::vector<SimFrameKind>{versionReply, versionReply, versionReply, {kDisplay, UI::CRpyInfo::kType}}),
              instrument->Replies())
        << "the corrupted one too";
}

TEST_F(SimInstrumentTest, UnplugAtTheNthRequestAndPlugInAgain)
{
    Start("unplug=2");
    const auto query = EncodeMessage<Ctrl::CQryVersion>(kControl, 0);
    EXPECT_EQ(1u, Request(query).size());
    EXPECT_TRUE(Request(query).empty());
    EXPECT_FALSE(instrument->IsAttached());
    EXPECT_EQ((std::vector<std::string>{"attach", "detach"}), link.events);
    EXPECT_TRUE(Request(query).empty()) << "an unplugged instrument hears nothing";
    // The fault strikes once: after plugging in again the same query is answered.
    instrument->PlugIn();
    EXPECT_EQ(1u, Request(query).size());
}

TEST_F(SimInstrumentTest, TimingSettingsDelayRepliesToTheMicrosecond)
{
    Start("erase-ms=30,write-kbps=100,link-kbps=1000");
    Reboot(4);
    // The reboot has left delays of its own, which must not mix with those of the erase.
    link.delays.clear();
    // Also prepares sector 0 for the data below. The times are cut to whole microseconds: 26 /
    // 1024000 s is 25.4 us and 20 / 1024000 s is 19.5 us.
    Erase(0);
    // At 1000 KiB/s the 26-byte request takes 25 us, the 20-byte reply 19.
    EXPECT_EQ((std::vector<int64_t>{25, 30000 + 19}), link.delays);
    Begin(0x00100000, 20480);
    link.delays.clear();
    Data(std::vector<uint8_t>(20480, 0));
    // The 20,502-byte frame crosses the link before it is handled; its
    // 20 KiB are written at 100 KiB/s (200 ms), then the reply crosses back.
    EXPECT_EQ((std::vector<int64_t>{20021, 200000 + 19}), link.delays);
}

}  // namespace
