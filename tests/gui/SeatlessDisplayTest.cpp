// The window on a Wayland compositor without a seat (no keyboard, no
// pointer), run by run-on-wayland.sh: the toolkit's modal dialogs would
// release a pointer that is not there and crash.
#include "WindowFixture.h"
#include "app/window/DisplaySeat.h"
#include "tests/support/DriverStoreFixture.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/xrc/xmlres.h>
// After wx/msgdlg.h, which declares its base.
#include <wx/generic/msgdlgg.h>

#include <cstdlib>

namespace {

class SeatlessDisplay : public WindowTest {
protected:
    void SetUp() override
    {
        if (std::getenv("WAYLAND_DISPLAY") == nullptr || DisplayHasSeat())
            GTEST_SKIP() << "no Wayland compositor without a seat here (run-on-wayland.sh needs weston)";
    }

    // The dialog is the generic one, up over the window, which takes no
    // input meanwhile.
    void ExpectModalOverTheWindow(wxDialog& dialog)
    {
        EXPECT_NE(nullptr, dynamic_cast<wxGenericMessageDialog*>(&dialog));
        EXPECT_TRUE(dialog.IsShown());
        EXPECT_FALSE(Frame()->IsEnabled()) << "the window behind takes input";
    }
};

TEST_F(SeatlessDisplay, TheDriverQuestionAndTheQuitQuestionOpenAndTakeTheirAnswers)
{
    TestSupport::DriverStoreFixture store(TestSupport::InstalledDriver::None, KORVEL_PACKAGED_INF);
    systemRoot = store.RootPath();
    dialogs.AnswerOnScreen(DialogAnswers::By::Button, wxID_NO, [this](wxDialog& question) {
        ExpectModalOverTheWindow(question);
        SaveScreenshotOf(question, "seatless-driver-question");
    });
    OpenUnpainted("reboot-ms=300,erase-ms=100");
    ASSERT_TRUE(WaitFor([this] { return dialogs.answeredOnScreen; })) << "the driver question";
    ASSERT_EQ(1u, dialogs.shown.size());
    EXPECT_EQ("Do you want to start the installation now?", dialogs.shown[0].message.AfterLast('\n'));
    EXPECT_TRUE(installerLauncher.calls.empty()) << "No starts nothing";
    EXPECT_TRUE(Frame()->IsEnabled());
    ASSERT_TRUE(WaitFor([this] { return Button()->IsEnabled(); })) << Status();

    // Nothing can click here: the button is pressed as a click would.
    wxCommandEvent press(wxEVT_BUTTON, XRCID("ID_UPDATE_BUTTON"));
    press.SetEventObject(Button());
    Button()->ProcessWindowEvent(press);
    ASSERT_TRUE(WaitFor([this] { return Status() == "Freeing space for update..."; })) << Status();
    dialogs.AnswerOnScreen(DialogAnswers::By::Button, wxID_NO, [this](wxDialog& question) {
        ExpectModalOverTheWindow(question);
        SaveScreenshotOf(question, "seatless-quit-question");
    });
    Frame()->Close();
    EXPECT_TRUE(dialogs.answeredOnScreen) << "the quit question";
    ASSERT_EQ(2u, dialogs.shown.size());
    EXPECT_EQ("Update is in progress. Are you sure you want to quit?", dialogs.shown[1].message);
    ASSERT_TRUE(WaitFor([this] { return Button()->GetLabel() == "Done" && Button()->IsEnabled(); })) << Status();
    EXPECT_EQ("Update completed successfully.", Status());
}

}  // namespace
