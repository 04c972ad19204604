#include "WindowFixture.h"

#include "session/UserTexts.h"
#include "tests/support/WxEventLoop.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <fstream>
#include <iterator>

namespace {

constexpr const char* kNextStep = "To try again, unplug your Tessaly and plug it in again.";
constexpr const char* kNoOS =
    "Your Tessaly has no OS now. Unplug it and plug it in again, then update it once more: that finishes the update.";

class UpdateFailure : public WindowTest {
protected:
    // Opens the window on an instrument with these faults and presses Update
    // once the instrument has told its versions.
    void StartUpdate(const std::string& faults)
    {
        Open(faults);
        ASSERT_TRUE(WaitFor([&] { return Button()->IsEnabled(); }));
        ClickButton();
        // The sleep block is the sign that the update has begun, so the tests wait for failure
        // only after it was seen.
        ASSERT_TRUE(WaitFor([&] { return Frame()->GetSleepInhibitor().IsSleepBlocked(); }));
    }

    // The status above the lines that name the session's log.
    wxString StatusAboveTheLog() const
    {
        const wxString status = Status();
        const int log = status.Find("\nThe log of this session:");
        return log == wxNOT_FOUND ? status : status.Left(static_cast<size_t>(log));
    }

    bool WaitForStatus(const wxString& status)
    {
        return WaitFor([&] { return StatusAboveTheLog() == status; });
    }
};

TEST_F(UpdateFailure, AFailedTransferLetsTheSystemSleepSaysWhatToDoAndClosesWithoutAsking)
{
    StartUpdate("xfr-data-nak=2,reboot-ms=300");
    ASSERT_TRUE(WaitForStatus(wxString("ERROR: Sending update failed.\n") + kNoOS)) << Status();
    EXPECT_TRUE(Status().EndsWith("\nThe log of this session:")) << Status();
    EXPECT_TRUE(Label("ID_LOG_PATH_TEXT")->IsShown());
    EXPECT_FALSE(Frame()->GetSleepInhibitor().IsSleepBlocked());
    EXPECT_FALSE(Frame()->GetSleepInhibitor().HoldsLock());
    EXPECT_FALSE(Button()->IsEnabled());
    SaveScreenshot("transfer-failed");

    // The engine waits on after its transfer failed, but nothing is in
    // progress: no "Update is in progress" question.
    Frame()->Close();
    EXPECT_TRUE(WaitUntilClosed());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(UpdateFailure, AfterAStoppedUpdateTheErrorStaysUntilAReplugEnablesUpdateAgain)
{
    StartUpdate("version-after=107.340,reboot-ms=300");
    const wxString failed =
        wxString("ERROR: Update seems to have failed. Tessaly has version 107, build 340\n") + kNextStep;
    ASSERT_TRUE(WaitForStatus(failed)) << Status();
    EXPECT_FALSE(Frame()->GetSleepInhibitor().IsSleepBlocked());
    EXPECT_EQ(0, Gauge()->GetValue()) << "the whole image was sent, but a full bar would read as success";
    SaveScreenshot("update-seems-failed");

    TestSupport::RunEventLoopFor(std::chrono::milliseconds(1000));
    EXPECT_FALSE(Button()->IsEnabled());
    EXPECT_EQ(failed, StatusAboveTheLog());

    Instrument().Unplug();
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(500));
    EXPECT_EQ(failed, StatusAboveTheLog()) << "the error stays while the instrument is away";
    Instrument().PlugIn();
    ASSERT_TRUE(WaitFor([&] { return Button()->IsEnabled(); }));
    EXPECT_EQ("Your current OS is v1.07, build 340.", Status());
    EXPECT_EQ("Update", Button()->GetLabel());
}

// Request 101 is a progress request for the display while the OS is sent.
// Whichever the port tells first, the transfer failing for want of the
// instrument or its going, the status line ends with the next step and the
// log once the update has ended, and stays so: a text told after the end
// (the port's error heard once more) does not take their place. Plugged in
// again, the instrument is asked anew.
TEST_F(UpdateFailure, AnUnplugWhileSendingLeavesTheNextStepAndTheLogOnTheStatusLine)
{
    StartUpdate("unplug=101");
    const wxString ending = wxString("\n") + kNoOS + "\n" + UserTexts::SessionLogHeading();
    ASSERT_TRUE(WaitFor([&] { return Status().EndsWith(ending); })) << Status();
    EXPECT_EQ(Frame()->GetSession().Log().Path(), Label("ID_LOG_PATH_TEXT")->GetLabelText().utf8_string());
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(1000));
    EXPECT_TRUE(Status().EndsWith(ending)) << Status();
    Frame()->ShowMessage("CtrlProtocol::OnError 19 (Bulk pipe read failed: No such device)");
    EXPECT_TRUE(Status().EndsWith(ending)) << Status();
    EXPECT_FALSE(Button()->IsEnabled());

    Instrument().PlugIn();
    ASSERT_TRUE(WaitFor([&] { return Button()->IsEnabled(); }));
    EXPECT_EQ("Your current OS is v1.07, build 340.", Status());
}

// Gone at its first request, before the button was ever enabled: nothing
// was being updated, and the window asks for the instrument back instead of
// a retry; the log ends the same way.
TEST_F(UpdateFailure, AnInstrumentLostBeforeUpdateWasPressedIsAskedBackNotRetried)
{
    Open("unplug=1,reboot-ms=300");
    const wxString reconnect = "Your Tessaly was disconnected before an update started. Please connect it again.";
    ASSERT_TRUE(WaitFor([&] { return StatusAboveTheLog().EndsWith(reconnect); })) << Status();
    EXPECT_TRUE(StatusAboveTheLog().StartsWith("ERROR: Lost contact with")) << Status();
    EXPECT_FALSE(Status().Contains("To try again")) << Status();
    EXPECT_FALSE(Button()->IsEnabled());
    SaveScreenshot("lost-before-update");
    std::ifstream file(Frame()->GetSession().Log().Path());
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, log.find("result     Nothing was updated.")) << log;
    EXPECT_EQ(std::string::npos, log.find("The update failed.")) << log;
    EXPECT_EQ(std::string::npos, log.find("To try again")) << log;

    // Closing asks nothing: nothing is in progress.
    EXPECT_FALSE(Frame()->GetSession().IsUpdating());
    Instrument().PlugIn();
    ASSERT_TRUE(WaitFor([&] { return Button()->IsEnabled(); }));
    EXPECT_EQ("Your current OS is v1.07, build 340.", Status());
}

TEST_F(UpdateFailure, AnUpdateTheEngineRefusesLetsTheSystemSleep)
{
    Open("busy");
    // Enabled by hand, because with a busy instrument the window leaves the button disabled and
    // the click could not reach the engine.
    Frame()->EnableUpdate(true);
    ClickButton();
    ASSERT_TRUE(WaitForStatus("ERROR: No Tessaly connected.")) << Status();
    EXPECT_FALSE(Frame()->GetSleepInhibitor().IsSleepBlocked());
}

}  // namespace
