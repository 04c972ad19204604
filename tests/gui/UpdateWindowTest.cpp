/*
 * Runs the program's window against simulated instruments and checks what a user sees from
 * connection to closing. A test opens the window with a list of faults, waits for the button to be
 * enabled, then acts through real clicks and keys or through calls on the frame. Since the
 * engine's work goes on in the event loop, results are waited for with a condition, not read
 * straight after the action. Where the way to the result matters, the texts and progress values
 * seen during the wait are collected and checked afterwards. Dialogs are answered from a queue
 * that a test fills beforehand.
 */
#include "ProgramVersion.h"
#include "WindowFixture.h"

#include "tests/support/WxEventLoop.h"
#include "usb/streams/USBEventTypes.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>

namespace {

constexpr const char* kConnectRequest = "Please connect your Tessaly to the USB port.";
constexpr const char* kCurrentOS = "Your current OS is v1.07, build 340.";
constexpr const char* kSuccess = "Update completed successfully.";

// What the window showed while the loop ran: every new status text and
// every new progress value, in order.
struct Shown {
    // Neighbouring entries differ, but a value may come back later in the list. What came and went
    // between two looks is missing.
    std::vector<wxString> statuses;
    std::vector<int> progress;
};

class UpdateWindow : public WindowTest {
protected:
    bool WaitForReady()
    {
        return WaitFor([this] { return Button()->IsEnabled(); });
    }

    // Runs the loop until the button reads label and is enabled, noting what
    // the window showed on the way.
    bool WaitForButton(const wxString& label, Shown* shown = nullptr)
    {
        // The condition doubles as the recorder. It notes the window's state before it tests the
        // button, so the last entries belong to the look that ended the wait, and after a
        // successful wait neither list is empty.
        return WaitFor([&] {
            if (shown != nullptr) {
                if (shown->statuses.empty() || shown->statuses.back() != Status())
                    shown->statuses.push_back(Status());
                if (shown->progress.empty() || shown->progress.back() != Gauge()->GetValue())
                    shown->progress.push_back(Gauge()->GetValue());
            }
            return Button()->GetLabel() == label && Button()->IsEnabled();
        });
    }
};

TEST_F(UpdateWindow, AWholeUpdateFromConnectionToDoneThenSendAfterAReconnect)
{
    Open("reboot-ms=300");
    EXPECT_EQ("Tessaly OS Update", Frame()->GetTitle());
    EXPECT_FALSE(firstShown.buttonEnabled);
    EXPECT_EQ("Update", Button()->GetLabel());
    EXPECT_EQ(kConnectRequest, firstShown.status);
    EXPECT_EQ("v1.08", Label("ID_OS_STATIC_TEXT")->GetLabel());
    EXPECT_EQ("b" + std::to_string(ProgramVersion::kBuild), Label("ID_APP_BUILD_STATIC_TEXT")->GetLabel());
    EXPECT_EQ(0, Gauge()->GetValue());
    SaveScreenshot("connect-request");

    // The button stays disabled until the version chain has ended, which
    // the status line then says.
    wxString statusWhenEnabled;
    // The text is taken in the same look that finds the button enabled. Read after the wait, it
    // could be a later text and would not show that both changed together.
    ASSERT_TRUE(WaitFor([&] {
        if (Button()->IsEnabled())
            statusWhenEnabled = Status();
        return Button()->IsEnabled();
    }));
    EXPECT_EQ(kCurrentOS, statusWhenEnabled);
    EXPECT_FALSE(Label("ID_SERIAL_STATIC_TEXT")->IsShown()) << "one instrument needs no name";

    ClickButton();
    // The disabled button shows that the click was taken; only then is the sleep block checked.
    ASSERT_TRUE(WaitFor([&] { return !Button()->IsEnabled(); }));
    EXPECT_TRUE(Frame()->GetSleepInhibitor().IsSleepBlocked());
    Shown shown;
    ASSERT_TRUE(WaitForButton("Done", &shown)) << Status();
    const std::vector<wxString> steps = {"Rebooting to update mode...", "Freeing space for update...",
                                         "Sending update...", "Waiting for reboot to complete...", kSuccess};
    // Texts the engine replaces at once ("Restarting...") may come and go
    // between two looks; these stay long enough to be seen.
    auto step = shown.statuses.begin();
    // Each search starts where the previous one ended, so other texts may lie between the steps
    // but the steps cannot change places. The match itself is searched again, which does no harm
    // because the expected texts all differ.
    for (const wxString& expected : steps) {
        step = std::find(step, shown.statuses.end(), expected);
        ASSERT_NE(shown.statuses.end(), step) << "missing or out of order: " << expected;
    }
    EXPECT_EQ(100, shown.progress.back());
    EXPECT_GT(shown.progress.size(), 10u) << "the bar followed the transfer";
    EXPECT_EQ(kSuccess, Status());
    EXPECT_FALSE(Frame()->GetSleepInhibitor().IsSleepBlocked());
    // The version is a whole number: 108 is the v1.08 that the window's label offers, 107 the
    // v1.07 the instrument came with.
    EXPECT_EQ(108u, Inspect([](const Sim::CSimInstrument& i) { return i.RunningVersion().version; }));
    const std::string screenshot = SaveScreenshot("update-done");
    std::cout << "screenshot: " << screenshot << "\n";

    Instrument().Unplug();
    // The label alone would not do: the button must also be disabled while there is no instrument
    // to send to. It is enabled again after PlugIn().
    ASSERT_TRUE(WaitFor([&] { return Button()->GetLabel() == "Send" && !Button()->IsEnabled(); }));
    // The stream gave its device up before the engine heard of it, so the
    // engine asks for an instrument rather than naming the one that went.
    EXPECT_EQ("Please connect your Tessaly to the USB port.", Status());
    Instrument().PlugIn();
    ASSERT_TRUE(WaitForButton("Send"));
    SaveScreenshot("send-after-reconnect");

    ClickButton();
    ASSERT_TRUE(WaitForButton("Done")) << Status();
    // The same button now closes the window, so this click needs the wait for "Done" before it; a
    // moment earlier it would have met a disabled button.
    ClickButton();
    EXPECT_TRUE(WaitUntilClosed());
    EXPECT_TRUE(dialogs.shown.empty());
}

// With several instruments connected the window names the one it takes,
// below the status line and above the button, and keeps naming it through
// its restarts; the others are left as they were.
TEST_F(UpdateWindow, WithSeveralInstrumentsItNamesTheOneItUpdates)
{
    Open("instruments=2,reboot-ms=300");
    ASSERT_TRUE(WaitForReady());
    wxStaticText* serial = Label("ID_SERIAL_STATIC_TEXT");
    ASSERT_TRUE(WaitFor([&] { return serial->IsShown(); }));
    EXPECT_EQ("Serial number: TSY-0245-0001", serial->GetLabel());
    EXPECT_EQ(kCurrentOS, Status());
    // GetScreenRect() gives screen coordinates, so the client area is moved to them before the two
    // are compared.
    const wxRect client(Frame()->ClientToScreen(wxPoint(0, 0)), Frame()->GetClientSize());
    const wxRect shown = serial->GetScreenRect();
    EXPECT_TRUE(client.Contains(shown)) << "inside the window";
    EXPECT_GE(shown.GetTop(), Label("ID_STATIC_TEXT")->GetScreenRect().GetBottom());
    EXPECT_LE(shown.GetBottom(), Button()->GetScreenRect().GetTop());
    EXPECT_GE(shown.GetWidth(), serial->GetBestSize().GetWidth()) << "the whole text";
    std::cout << "screenshot: " << SaveScreenshot("serial-number") << "\n";

    ClickButton();
    // Every look adds the label's text, or "(hidden)" when it is not shown. A set that ends with
    // one element proves that no look found the label hidden or naming another instrument, even
    // during the restarts.
    std::set<wxString> named;
    ASSERT_TRUE(WaitFor([&] {
        named.insert(serial->IsShown() ? serial->GetLabel() : "(hidden)");
        return Button()->GetLabel() == "Done" && Button()->IsEnabled();
    })) << Status();
    EXPECT_EQ(std::set<wxString>{"Serial number: TSY-0245-0001"}, named);
    EXPECT_EQ(108u, Inspect([](const Sim::CSimInstrument& i) { return i.RunningVersion().version; }));
    // The fixture's Inspect() reads instrument 1, so the second one is asked directly and hands
    // its version out through a captured variable.
    uint32_t otherVersion = 0;
    Instrument(2).Inspect([&](const Sim::CSimInstrument& other) { otherVersion = other.RunningVersion().version; });
    EXPECT_EQ(107u, otherVersion);
}

// --serial picks the instrument; the name goes once no other is connected.
TEST_F(UpdateWindow, TheSerialNumberChosenIsShownWhileOthersAreConnected)
{
    Open("instruments=3", "TSY-0245-0002");
    ASSERT_TRUE(WaitForReady());
    wxStaticText* serial = Label("ID_SERIAL_STATIC_TEXT");
    ASSERT_TRUE(WaitFor([&] { return serial->IsShown(); }));
    EXPECT_EQ("Serial number: TSY-0245-0002", serial->GetLabel());
    // Measured while the serial number is shown, to be compared once it is hidden.
    const int height = Frame()->GetClientSize().GetHeight();
    // Of three instruments the second is in use. Without the third, two remain and the name must
    // stay; without the first, only the chosen one remains and the name goes.
    Instrument(3).Unplug();
    // No change is expected here, so there is no condition to wait for; the loop runs for a fixed
    // time to give a wrong change the chance to appear.
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(serial->IsShown()) << "two are still connected";
    Instrument(1).Unplug();
    ASSERT_TRUE(WaitFor([&] { return !serial->IsShown(); }));
    EXPECT_LT(Frame()->GetClientSize().GetHeight(), height) << "the window shrinks back";
    EXPECT_TRUE(Button()->IsEnabled());
}

// The user of a failed update learns where its story is; the log has what
// the window showed and what happened to the instrument.
TEST_F(UpdateWindow, AFailedUpdateNamesTheSessionLogBelowItsError)
{
    Open("reboot-ms=300,erase-nak=3");
    ASSERT_TRUE(WaitForReady());
    ClickButton();
    const std::string prefix =
        "Erase sector 3 failed\nYour Tessaly has no OS now. Unplug it and plug it in again, then update it once more: "
        "that finishes the update.\nThe log of this session:";
    // The whole text is compared, so the path must not be part of the status line; it is read from
    // its own label below.
    ASSERT_TRUE(WaitFor([&] { return Status().utf8_string() == prefix; })) << Status();
    SaveScreenshot("update-failed");
    // The whole path below, apart, to be copied as it stands.
    const wxStaticText* path = Label("ID_LOG_PATH_TEXT");
    ASSERT_TRUE(path->IsShown());
    std::ifstream file(path->GetLabelText().utf8_string());
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Each entry is searched from the beginning of the log, so this checks that they are present,
    // not their order. On failure the whole log is printed.
    for (const char* entry :
         {"start      front end: window", "connect    Tessaly, serial number TSY-0245-0001",
          "state      StartingTransfer (13) -> Transferring (14)", "text       Freeing space for update...",
          "error      Erase sector 3 failed", "result     The update failed."})
        EXPECT_NE(std::string::npos, log.find(entry)) << entry << "\n" << log;
}

TEST_F(UpdateWindow, TheEnabledButtonTakesTheKeyboardFocusSoReturnOrSpacePressesIt)
{
    Open("reboot-ms=300");
    ASSERT_TRUE(WaitForReady());
    // Nothing was clicked before, so the key can only work if the window itself gave the button
    // the focus.
    PressKey(WXK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return !Button()->IsEnabled(); })) << "Return did not start the update";
    ASSERT_TRUE(WaitForButton("Done")) << Status();
    PressKey(WXK_SPACE);
    EXPECT_TRUE(WaitUntilClosed()) << "Space did not press Done";
}

TEST_F(UpdateWindow, CloseDuringAnUpdateAsksAndNoKeepsTheUpdateGoing)
{
    Open("reboot-ms=300,erase-ms=100");
    ASSERT_TRUE(WaitForReady());
    Frame()->Close();
    // Close() may have deleted the window by the time of a look, so the null test must come before
    // IsBeingDeleted().
    ASSERT_TRUE(WaitFor([&] { return Frame() == nullptr || Frame()->IsBeingDeleted(); }));
    EXPECT_TRUE(dialogs.shown.empty()) << "an idle window closes without a question";
    ASSERT_TRUE(WaitUntilClosed());

    // The second window needs the first one gone, which the wait above ensures: the application
    // holds one frame, and Frame() must mean the new one.
    Open("reboot-ms=300,erase-ms=100");
    ASSERT_TRUE(WaitForReady());
    ClickButton();
    ASSERT_TRUE(WaitFor([&] { return Status() == "Freeing space for update..."; }));
    // The answer is queued before Close() because the question is put and answered inside that
    // call; this is also why the dialog can be counted right after it without a wait.
    dialogs.answers = {wxID_NO};
    Frame()->Close();
    ASSERT_EQ(1u, dialogs.shown.size());
    EXPECT_EQ("Aurin Update Tool", dialogs.shown[0].caption);
    EXPECT_EQ("Update is in progress. Are you sure you want to quit?", dialogs.shown[0].message);
    // The mask leaves out other style bits, so the check holds whatever else the dialog sets.
    EXPECT_EQ(wxYES_NO | wxICON_QUESTION, dialogs.shown[0].style & (wxYES_NO | wxICON_QUESTION));
    ASSERT_TRUE(WaitForButton("Done")) << Status();
    EXPECT_EQ(kSuccess, Status());
}

TEST_F(UpdateWindow, CloseDuringAnUpdateAnsweredYesEndsTheProgram)
{
    Open("reboot-ms=300,erase-ms=100");
    ASSERT_TRUE(WaitForReady());
    ClickButton();
    ASSERT_TRUE(WaitFor([&] { return Status() == "Freeing space for update..."; }));
    dialogs.answers = {wxID_YES};
    Frame()->Close();
    EXPECT_EQ(1u, dialogs.shown.size());
    EXPECT_TRUE(WaitUntilClosed());
}

TEST_F(UpdateWindow, AnInstrumentHeldByAnotherProgramGetsTheWarning)
{
    Open("busy");
    ASSERT_TRUE(WaitFor([&] { return !dialogs.shown.empty(); }));
    // This refers into a vector that grows with each dialog, so it is good only until the next one
    // is recorded. Nothing below runs the event loop.
    const DialogAnswers::Shown& warning = dialogs.shown[0];
    EXPECT_EQ("Unable To Contact Tessaly", warning.caption);
    EXPECT_EQ(
        "Unable to contact the Tessaly connected to the USB-port. The instrument appears to be in use by "
        "another application.\n\nPlease make sure that you have no other Aurin applications running, then "
        "re-connect instrument or restart this application.",
        warning.message);
    EXPECT_EQ(wxOK | wxICON_EXCLAMATION, warning.style & (wxOK | wxICON_EXCLAMATION));
    EXPECT_EQ(kConnectRequest, Status());
    EXPECT_FALSE(Button()->IsEnabled());
}

TEST_F(UpdateWindow, AnInstrumentLeftHalfWrittenByAnInterruptedUpdateIsUpdated)
{
    Open("half-written,reboot-ms=300");
    ASSERT_TRUE(WaitForReady()) << Status();
    ClickButton();
    // The texts are collected to show that one of them did not appear, which the final status
    // could not tell.
    Shown shown;
    ASSERT_TRUE(WaitForButton("Done", &shown)) << Status();
    EXPECT_EQ(shown.statuses.end(),
              std::find(shown.statuses.begin(), shown.statuses.end(), "Rebooting to update mode..."))
        << "it was in update mode already";
    EXPECT_EQ(kSuccess, Status());
    EXPECT_EQ(100, Gauge()->GetValue());
    EXPECT_EQ(108u, Inspect([](const Sim::CSimInstrument& i) { return i.RunningVersion().version; }));
    EXPECT_EQ(Sim::ModeOS, Inspect([](const Sim::CSimInstrument& i) { return i.RunningMode(); }));
    EXPECT_EQ(1u, Inspect([](const Sim::CSimInstrument& i) { return i.RebootCount(); })) << "only into the OS";
}

TEST_F(UpdateWindow, TheStatusLineShowsTheLastTextWhoeverSentIt)
{
    Open("busy");
    Dromund::USB::CEvent error(EVT_USB_DEVICE_ERROR);
    error.SetText("Device enumeration failed");
    // A posted event is queued and handled when the loop runs, hence the wait. The direct calls
    // below show their text at once and are checked without one.
    wxPostEvent(&Frame()->GetSession(), error);
    ASSERT_TRUE(WaitFor([&] { return Status() == "Device enumeration failed"; }));

    Frame()->ShowStatus("first");
    Frame()->ShowMessage("second");
    EXPECT_EQ("second", Status());
    // The version summary is the exception: it must leave the status line as it was.
    Frame()->ShowVersionSummary("Tessaly OS (HW 3): Boot v1.01 b12");
    EXPECT_EQ("second", Status());

    Frame()->EnableUpdate(true);
    Frame()->EnableUpdate(false);
    EXPECT_EQ("Update", Button()->GetLabel());
    EXPECT_FALSE(Button()->IsEnabled());
}

}  // namespace
