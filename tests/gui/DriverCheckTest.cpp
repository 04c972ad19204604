#include "WindowFixture.h"

#include "platform/process/ChildProcess.h"
#include "sim/bus/SimBus.h"
#include "tests/support/DriverStoreFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/WxEventLoop.h"

#include <wx/button.h>
#include <wx/msgdlg.h>

namespace {

using TestSupport::InstalledDriver;

constexpr const char* kQuestion =
    "It is recommended that you install the latest version of the Korvel USB Driver.\n\n"
    "Do you want to start the installation now?";
constexpr const char* kCurrentOS = "Your current OS is v1.07, build 340.";

// The startup timer fires 500 ms after the window was built.
constexpr int kLongAfterTheCheckMs = 1500;

class DriverCheck : public WindowTest {
protected:
    bool InstrumentOpen() const
    {
        const auto& bus = static_cast<Sim::CSimBus&>(Frame()->GetUSBBackend()->Host());
        const auto device = bus.DeviceAt(Instrument().Path());
        return device && device->IsOpen();
    }

    // The dialog waits until the instrument has told its versions, so the
    // answer comes with the instrument connected.
    void AnswerOnceConnected(int answer)
    {
        dialogs.answers = {answer};
        dialogs.whileShown = [this] {
            EXPECT_TRUE(WaitFor([this] { return Button()->IsEnabled(); })) << Status();
            requestsWhenAsked = Inspect([](const Sim::CSimInstrument& i) { return i.RequestsReceived(); });
            connectedWhenAsked = InstrumentOpen();
        };
    }

    uint32_t requestsWhenAsked = 0;
    bool connectedWhenAsked = false;
};

TEST_F(DriverCheck, OnlyAMissingOrOlderDriverBringsTheQuestion)
{
    struct Case {
        const char* name;
        InstalledDriver installed;
        bool asked;
    };
    const Case cases[] = {
        {"none installed (1)", InstalledDriver::None, true},
        {"older installed (1)", InstalledDriver::Older, true},
        {"current installed (2)", InstalledDriver::Current, false},
        {"check fails (6)", InstalledDriver::Broken, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::DriverStoreFixture store(c.installed, KORVEL_PACKAGED_INF);
        dialogs.shown.clear();
        Open("");
        WaitFor([this] { return !dialogs.shown.empty(); }, kLongAfterTheCheckMs);
        if (c.asked) {
            ASSERT_EQ(1u, dialogs.shown.size());
            EXPECT_EQ("Tessaly OS Update", dialogs.shown[0].caption);
            EXPECT_EQ(kQuestion, dialogs.shown[0].message);
            EXPECT_EQ(wxYES_NO | wxICON_INFORMATION, dialogs.shown[0].style & (wxYES_NO | wxICON_MASK));
        } else {
            EXPECT_TRUE(dialogs.shown.empty());
        }
        EXPECT_TRUE(installerLauncher.calls.empty()) << "an unanswered question starts nothing";
        Frame()->Destroy();
        ASSERT_TRUE(WaitUntilClosed());
    }
}

TEST_F(DriverCheck, AnsweringNoKeepsEverythingAndTheInstrumentConnected)
{
    TestSupport::DriverStoreFixture store(InstalledDriver::None, KORVEL_PACKAGED_INF);
    AnswerOnceConnected(wxID_NO);
    Open("");
    ASSERT_TRUE(WaitFor([this] { return !dialogs.shown.empty(); }));
    ASSERT_TRUE(connectedWhenAsked);
    const auto* factory = Frame()->GetFactory();
    const auto* port = Frame()->GetPort();
    const auto* engine = Frame()->GetEngine();

    TestSupport::RunEventLoopFor(std::chrono::milliseconds(kLongAfterTheCheckMs));
    EXPECT_TRUE(installerLauncher.calls.empty());
    EXPECT_EQ(factory, Frame()->GetFactory());
    EXPECT_EQ(port, Frame()->GetPort());
    EXPECT_EQ(engine, Frame()->GetEngine());
    EXPECT_TRUE(Frame()->GetPort()->IsOpen());
    EXPECT_TRUE(InstrumentOpen());
    EXPECT_EQ(requestsWhenAsked, Inspect([](const Sim::CSimInstrument& i) { return i.RequestsReceived(); }))
        << "nothing asked the instrument again";
    EXPECT_TRUE(Button()->IsEnabled());
    EXPECT_EQ(kCurrentOS, Status());
}

TEST_F(DriverCheck, AnsweringYesLetsGoOfTheInstrumentRunsTheInstallerAndStartsAgain)
{
    TestSupport::DriverStoreFixture store(InstalledDriver::None, KORVEL_PACKAGED_INF);
    const TestSupport::TempDirectory& root = store.Root();
    TestSupport::ScopedEnvironment sysfs{"KORVEL_SYSFS_ROOT", (root.Path() / "sys").string()};
    TestSupport::ScopedEnvironment rules{"KORVEL_UDEV_RULES_DIR", (root.Path() / "rules.d").string()};
    TestSupport::ScopedEnvironment udevadm{"KORVEL_UDEVADM", Platform::FindSystemProgram("true").string()};
    AnswerOnceConnected(wxID_YES);
    installerLauncher.runProgram = true;
    bool instrumentWasOpen = true;
    bool objectsWereThere = true;
    installerLauncher.onLaunch = [&](const std::filesystem::path&) {
        instrumentWasOpen = InstrumentOpen();
        objectsWereThere = Frame()->GetFactory() || Frame()->GetPort() || Frame()->GetEngine();
    };

    Open("");
    ASSERT_TRUE(WaitFor([this] { return !installerLauncher.calls.empty(); }));
    ASSERT_TRUE(connectedWhenAsked);
    EXPECT_FALSE(instrumentWasOpen) << "the port was closed before the installer ran";
    EXPECT_FALSE(objectsWereThere) << "engine, port and factory were deleted";

    const TestSupport::RecordingLauncher::Call& call = installerLauncher.calls[0];
    EXPECT_EQ("Korvel USB Driver v4.04 Setup.exe", call.program.filename());
    EXPECT_TRUE(call.exit.exited);
    EXPECT_EQ(0, call.exit.status);
    EXPECT_FALSE(std::filesystem::exists(call.program.parent_path())) << "its private directory is gone";
    EXPECT_EQ("korvelwinusb.inf\n", root.Read("store/oem0.inf.original-name"));
    EXPECT_TRUE(std::filesystem::exists(root.Path() / "rules.d" / "70-korvel-tessaly.rules"));

    // New objects find the instrument again and ask for its versions again.
    ASSERT_NE(nullptr, Frame()->GetEngine());
    EXPECT_TRUE(WaitFor([this] {
        return Button()->IsEnabled() &&
               Inspect([](const Sim::CSimInstrument& i) { return i.RequestsReceived(); }) > requestsWhenAsked;
    })) << Status();
    EXPECT_TRUE(Frame()->GetPort()->IsOpen());
    EXPECT_TRUE(InstrumentOpen());
    EXPECT_EQ(kCurrentOS, Status());
    EXPECT_EQ(1u, dialogs.shown.size());
}

}  // namespace
