/*
 * Drives the window against a simulated USB bus and a temporary driver store, to check when it
 * offers the driver installer and what follows from each answer. The store, the scripted dialog
 * answers and the launcher's behaviour are set up before the window opens, because the check fires
 * from a timer once the window is built. The fixture records the dialogs shown and the installer
 * runs started, and the assertions read both back. Tests that loop over cases destroy the window
 * and wait until it is closed before the next case builds its own store.
 */
#include "WindowFixture.h"

#include "platform/process/ChildProcess.h"
#include "sim/bus/SimBus.h"
#include "tests/support/DriverStoreFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/WxEventLoop.h"

#include <wx/button.h>

#include <wx/msgdlg.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

namespace {

using TestSupport::InstalledDriver;

// Compared with the whole message, so the blank line between the two sentences counts as well.
constexpr const char* kQuestion =
    "It is recommended that you install the latest version of the Korvel USB Driver.\n\n"
    "Do you want to start the installation now?";
// The status once the simulated instrument has told its versions; expected both after a refused
// installation and after the reconnect that follows an accepted one.
constexpr const char* kCurrentOS = "Your current OS is v1.07, build 340.";

// The startup timer fires 500 ms after the window was built.
constexpr int kLongAfterTheCheckMs = 1500;

// Adds a view of the instrument from the bus side, and a snapshot taken while the driver question
// is open that later assertions compare against.
class DriverCheck : public WindowTest {
protected:
    // Asks the simulated bus instead of the window's port, so it still gives an answer when the
    // window has deleted its port. A device missing from the bus counts as not open.
    bool InstrumentOpen() const
    {
        // The cast is unchecked: it relies on the window's backend running on the simulated bus.
        const auto& bus = static_cast<Sim::CSimBus&>(Frame()->GetUSBBackend()->Host());
        const auto device = bus.DeviceAt(Instrument().Path());
        return device && device->IsOpen();
    }

    // The question waits until the instrument has told its versions, so the
    // answer comes with the instrument connected.
    void AnswerOnceConnected(int answer)
    {
        // Both the answer and the hook must be in place before Open, since the question comes up
        // from the event loop without further action by the test.
        dialogs.answers = {answer};
        dialogs.whileShown = [this] {
            if (dialogs.shown.size() != 1)
                return;  // the installer's report
            // Runs the event loop while the question is still open, so the window can finish
            // talking to the instrument behind it.
            EXPECT_TRUE(WaitFor([this] { return Button()->IsEnabled(); })) << Status();
            // The baseline for later: an unchanged count means nobody talked to the instrument
            // again, a higher one means it was asked anew.
            requestsWhenAsked = Inspect([](const Sim::CSimInstrument& i) { return i.RequestsReceived(); });
            connectedWhenAsked = InstrumentOpen();
        };
    }

    // Filled in by the hook while the question is open. The flag starts as false, so a hook that
    // never ran fails the tests that assert it.
    uint32_t requestsWhenAsked = 0;
    bool connectedWhenAsked = false;
};

// Runs the four driver states through a fresh store and window each, and waits long enough in the
// silent cases to show that no question comes.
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
    // The fixture lives through all the cases, so the recorded dialogs are cleared each time;
    // otherwise the second case would see the first one's question.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::DriverStoreFixture store(c.installed, KORVEL_PACKAGED_INF);
        systemRoot = store.RootPath();
        dialogs.shown.clear();
        Open("");
        // The result is ignored on purpose: where no question is expected the wait runs its full
        // 1500 ms, 1000 ms past the 500 ms timer, and the checks below decide.
        WaitFor([this] { return !dialogs.shown.empty(); }, kLongAfterTheCheckMs);
        if (c.asked) {
            ASSERT_EQ(1u, dialogs.shown.size());
            EXPECT_EQ("Tessaly OS Update", dialogs.shown[0].caption);
            EXPECT_EQ(kQuestion, dialogs.shown[0].message);
            // The mask keeps the two button bits and all the icon bits, so a different icon fails
            // the comparison while unrelated style flags do not.
            EXPECT_EQ(wxYES_NO | wxICON_INFORMATION, dialogs.shown[0].style & (wxYES_NO | wxICON_MASK));
        } else {
            EXPECT_TRUE(dialogs.shown.empty());
        }
        EXPECT_TRUE(installerLauncher.calls.empty()) << "an unanswered question starts nothing";
        // The window goes before the store at the end of the loop body, so no window is left using
        // a root that belongs to an earlier case.
        Frame()->Destroy();
        ASSERT_TRUE(WaitUntilClosed());
    }
}

// Compares the window's objects and the instrument's request count before and after a wait, to
// show that No causes no reconnect.
TEST_F(DriverCheck, AnsweringNoKeepsEverythingAndTheInstrumentConnected)
{
    TestSupport::DriverStoreFixture store(InstalledDriver::None, KORVEL_PACKAGED_INF);
    systemRoot = store.RootPath();
    AnswerOnceConnected(wxID_NO);
    Open("");
    ASSERT_TRUE(WaitFor([this] { return !dialogs.shown.empty(); }));
    ASSERT_TRUE(connectedWhenAsked);
    // Kept only to compare addresses. A new object could land at an old address, which is why the
    // request count is compared too.
    const auto* factory = Frame()->GetFactory();
    const auto* port = Frame()->GetPort();
    const auto* engine = Frame()->GetEngine();

    // Gives anything wrongly started by the answer time to show itself before the checks.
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

// The installer runs while the window goes on: the system's password prompt
// must not freeze it. The launcher holds the run until the test has seen
// the window alive.
TEST_F(DriverCheck, AnsweringYesLetsGoOfTheInstrumentRunsTheInstallerWithoutFreezingAndReports)
{
    // Follows one real installer run from the question to the reconnected instrument, with the
    // launcher callback and the test handing over to each other through two flags.
    TestSupport::DriverStoreFixture store(InstalledDriver::None, KORVEL_PACKAGED_INF);
    const TestSupport::TempDirectory& root = store.Root();
    systemRoot = store.RootPath();
    std::filesystem::create_directories(root.Path() / "usr/bin");
    // A call to udevadm inside the root then succeeds and does nothing.
    std::filesystem::create_symlink(Platform::FindSystemProgram("true"), root.Path() / "usr/bin/udevadm");
    AnswerOnceConnected(wxID_YES);
    // The packaged installer really runs here, so its exit status and the files it leaves in the
    // root can be checked below.
    installerLauncher.runProgram = true;
    // The callback blocks while the GUI thread keeps its loop going, so the flags are shared
    // between threads. The two plain bools below are written before launched is set and read after
    // it was seen, which orders the accesses.
    std::atomic<bool> launched{false};
    std::atomic<bool> release{false};
    // Both start as true, the failing value, so the checks below cannot pass unless the callback
    // has overwritten them.
    bool instrumentWasOpen = true;
    bool objectsWereThere = true;
    installerLauncher.onLaunch = [&](const std::filesystem::path&) {
        instrumentWasOpen = InstrumentOpen();
        objectsWereThere = Frame()->GetFactory() || Frame()->GetPort() || Frame()->GetEngine();
        launched = true;
        // The limit ends the wait even if an assertion leaves the test before release is set.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!release && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };

    Open("");
    ASSERT_TRUE(WaitFor([&] { return launched.load(); }));
    ASSERT_TRUE(connectedWhenAsked);
    // The GUI thread runs its loop while the installer is out.
    EXPECT_TRUE(Frame()->IsInstallingDriver());
    EXPECT_EQ("Installing the USB access rule for the Tessaly...", Status());
    EXPECT_FALSE(Button()->IsEnabled());
    SaveScreenshot("installing-access-rule");
    release = true;
    // The first dialog was the question, so the second is the installer's report.
    ASSERT_TRUE(WaitFor([this] { return dialogs.shown.size() == 2; }));
    EXPECT_EQ("The USB access rule for the Tessaly is installed: access to the instrument is granted.",
              dialogs.shown[1].message);
    EXPECT_FALSE(instrumentWasOpen) << "the port was closed before the installer ran";
    EXPECT_FALSE(objectsWereThere) << "engine, port and factory were deleted";

    const TestSupport::RecordingLauncher::Call& call = installerLauncher.calls[0];
    EXPECT_EQ("Korvel USB Driver v4.04 Setup.exe", call.program.filename());
    // The root is passed on, which keeps the installer's writes inside the temporary directory.
    EXPECT_EQ((std::vector<std::string>{"install", "--root", root.Path().string()}), call.arguments);
    EXPECT_TRUE(call.exit.exited);
    EXPECT_EQ(0, call.exit.status) << call.exit.errors;
    EXPECT_FALSE(std::filesystem::exists(call.program.parent_path())) << "its private directory is gone";
    EXPECT_EQ("korvelwinusb.inf\n", root.Read("var/lib/korvel/driver-store/oem0.inf.original-name"));
    EXPECT_TRUE(std::filesystem::exists(root.Path() / "etc/udev/rules.d/70-korvel-tessaly.rules"));

    // New objects find the instrument again and ask for its versions again.
    ASSERT_NE(nullptr, Frame()->GetEngine());
    // An enabled button alone would not prove a new exchange; the count must also have grown past
    // the one taken while the question was open.
    EXPECT_TRUE(WaitFor([this] {
        return Button()->IsEnabled() &&
               Inspect([](const Sim::CSimInstrument& i) { return i.RequestsReceived(); }) > requestsWhenAsked;
    })) << Status();
    EXPECT_TRUE(Frame()->GetPort()->IsOpen());
    EXPECT_TRUE(InstrumentOpen());
    EXPECT_EQ(kCurrentOS, Status());
}

// Feeds the window prepared launcher results and looks for the matching explanation in the report
// dialog.
TEST_F(DriverCheck, TheInstallersOutcomeIsShownInItsOwnWords)
{
    using Run = Platform::ElevatedRun;
    // Each entry of said must occur somewhere in the report; the text around it is left open.
    struct Case {
        const char* name;
        const char* screenshot;
        Run answer;
        std::vector<std::string> said;
    };
    // The store's root has no installer: the report says how to get one.
    const std::string command = "No korvel-driver-installer is installed: install the package tessaly-os-update-cli";
    const Case cases[] = {
        {"installer failed",
         "failed",
         {Run::Outcome::Ended, 1, "korvel-driver-installer: cannot write /etc/udev: Read-only file system\n"},
         {"The USB access rule for the Tessaly could not be installed:\n\n"
          "korvel-driver-installer: cannot write /etc/udev: Read-only file system"}},
        {"no pkexec", "no-pkexec", {Run::Outcome::NoElevation, 0, ""}, {"This computer has no pkexec", command}},
        {"no authentication agent",
         "no-agent",
         {Run::Outcome::NotAuthorized, 127,
          "Error executing command as another user: No authentication agent found.\n"},
         {"could not be obtained: Error executing command as another user: No authentication agent found.", command}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::DriverStoreFixture store(InstalledDriver::None, KORVEL_PACKAGED_INF);
        systemRoot = store.RootPath();
        installerLauncher.answer = c.answer;
        dialogs.shown.clear();
        // Only the question gets a scripted answer; the report is closed by a key press from the
        // hook below.
        dialogs.answers = {wxID_YES};
        // The report opens on the screen, to be seen, and Return closes it.
        dialogs.whileShown = [this, &c] {
            // The hook runs for the question too, when the count is still 1, and must leave that
            // one alone.
            if (dialogs.shown.size() == 2)
                dialogs.AnswerOnScreen(DialogAnswers::By::Key, WXK_RETURN, [&c](wxDialog& report) {
                    SaveScreenshotOf(report, std::string("installer-report-") + c.screenshot);
                });
        };
        Open("");
        // The count reaches 2 while the report is still open, so the wait also needs the answer
        // given on the screen.
        ASSERT_TRUE(WaitFor([this] { return dialogs.shown.size() == 2 && dialogs.answeredOnScreen; }));
        EXPECT_EQ(wxICON_EXCLAMATION, dialogs.shown[1].style & wxICON_MASK);
        for (const std::string& said : c.said)
            EXPECT_NE(std::string::npos, dialogs.shown[1].message.utf8_string().find(said)) << said << "\n"
                                                                                            << dialogs.shown[1].message;
        EXPECT_EQ(wxString::npos, dialogs.shown[1].message.find("--cli")) << "the window is the desktop's program";
        EXPECT_EQ(wxString::npos, dialogs.shown[1].message.find("sudo korvel-driver-installer"))
            << "no such command is installed";
        EXPECT_NE(nullptr, Frame()->GetEngine()) << "the window goes on as after start";
        Frame()->Destroy();
        ASSERT_TRUE(WaitUntilClosed());
    }
}

// Closing the password prompt is the user's own answer: nothing to report.
TEST_F(DriverCheck, AClosedPasswordPromptIsNotReported)
{
    TestSupport::DriverStoreFixture store(InstalledDriver::None, KORVEL_PACKAGED_INF);
    systemRoot = store.RootPath();
    // Differs from the missing agent case above in its outcome: Dismissed ends quietly, where
    // NotAuthorized brings a report.
    installerLauncher.answer = {Platform::ElevatedRun::Outcome::Dismissed, 126, ""};
    dialogs.answers = {wxID_YES};
    Open("");
    // Answered at once, the question starts the installer in the same handler.
    ASSERT_TRUE(WaitFor([this] { return !dialogs.shown.empty() && !Frame()->IsInstallingDriver(); }));
    EXPECT_EQ(1u, installerLauncher.calls.size());
    // Leaves time for an unwanted report to open, so that the count of 1 below means something.
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(300));
    EXPECT_EQ(1u, dialogs.shown.size());
    EXPECT_NE(nullptr, Frame()->GetEngine());
}

// An instrument held by another program at start meets the driver question:
// the two dialogs open one after the other, never one over the other, and
// the status says the instrument is there.
TEST_F(DriverCheck, AnInstrumentInUseAtStartGetsOneDialogAtATime)
{
    TestSupport::DriverStoreFixture store(InstalledDriver::None, KORVEL_PACKAGED_INF);
    systemRoot = store.RootPath();
    // One answer for each of the two dialogs, OK for the notice and No for the driver question.
    dialogs.answers = {wxID_OK, wxID_NO};
    // Each dialog stays open well past the startup check.
    dialogs.whileShown = [] { TestSupport::RunEventLoopFor(std::chrono::milliseconds(kLongAfterTheCheckMs)); };
    Open("busy");
    ASSERT_TRUE(WaitFor([this] { return dialogs.shown.size() == 2; })) << Status();
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(300));
    EXPECT_EQ(1, dialogs.mostOpen) << "a dialog opened over another";
    std::vector<wxString> captions{dialogs.shown[0].caption, dialogs.shown[1].caption};
    // Sorted so that the comparison does not depend on which dialog came first.
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ((std::vector<wxString>{"Tessaly OS Update", "Unable To Contact Tessaly"}), captions);
    // Position 0 means the status begins with this sentence; more text may follow it.
    EXPECT_EQ(0u, Status().find("Your Tessaly is connected, but another program is using it.")) << Status();
    EXPECT_FALSE(Button()->IsEnabled());
    EXPECT_TRUE(installerLauncher.calls.empty());
}

// A refusal names the instrument and offers the installer right then; once
// the rule is installed, a refusal asks for a replug instead.
TEST_F(DriverCheck, APermissionRefusalNamesTheInstrumentAndOffersTheInstaller)
{
    constexpr const char* kRefusal = "Unable to open device: Permission denied: /dev/bus/usb/001/007 (usb:1-2:7:0)";
    // In order: Yes to the question, OK to the installer's report, OK to the request to replug.
    dialogs.answers = {wxID_YES, wxID_OK, wxID_OK};
    // No store is set here, so the root is the default one with the current driver. The startup
    // check therefore asks nothing, and the first dialog recorded comes from the refusal.
    Open("");
    ASSERT_TRUE(WaitFor([this] { return Button()->IsEnabled(); }));
    // Reports the refusal straight to the factory. EACCES supplies the words "Permission denied"
    // in the status, followed by the device node and then the instrument's path in brackets.
    Frame()->GetFactory()->OnPermissionDenied("usb:1-2:7:0", "/dev/bus/usb/001/007", {1, EACCES});
    ASSERT_TRUE(WaitFor([this] { return dialogs.shown.size() == 2; })) << Status();
    EXPECT_EQ(kQuestion, dialogs.shown[0].message);
    EXPECT_EQ("The USB access rule for the Tessaly is installed: access to the instrument is granted.",
              dialogs.shown[1].message);
    ASSERT_EQ(1u, installerLauncher.calls.size());
    EXPECT_EQ((std::vector<std::string>{"install", "--root", systemRoot.string()}),
              installerLauncher.calls[0].arguments);

    // The factory is fetched again because the installer run deleted the earlier one and a new one
    // took its place.
    Frame()->GetFactory()->OnPermissionDenied("usb:1-2:7:0", "/dev/bus/usb/001/007", {1, EACCES});
    ASSERT_TRUE(WaitFor([this] { return dialogs.shown.size() == 3; }));
    EXPECT_EQ(kRefusal, Status());
    EXPECT_NE(std::string::npos, dialogs.shown[2].message.find("Please unplug the Tessaly and plug it in again."));
    // Still the one run from the first refusal: the second brought a message and no new launch.
    EXPECT_EQ(1u, installerLauncher.calls.size()) << "not offered again";
}

}  // namespace
