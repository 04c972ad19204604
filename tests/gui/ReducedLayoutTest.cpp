// The window built from a layout that lacks the OS version text and the
// build label, in a program that carries no OS image.
#include "ProgramVersion.h"
#include "WindowFixture.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

namespace {

TEST_F(WindowTest, TheBuildLabelIsAddedOutsideThePanelAndTheMissingImageIsReported)
{
    Open("reboot-ms=300");
    wxStaticText* build = nullptr;
    for (wxWindow* child : Frame()->GetChildren()) {
        if (child->GetName() == "staticText")
            build = dynamic_cast<wxStaticText*>(child);
    }
    ASSERT_NE(nullptr, build) << "no build label among the window's own children";
    EXPECT_EQ("b" + std::to_string(ProgramVersion::kBuild), build->GetLabel());
    EXPECT_EQ(wxColour(0x63, 0x05, 0x05), build->GetForegroundColour());
    EXPECT_EQ(wxColour(0xb3, 0x15, 0x15), build->GetBackgroundColour());
    EXPECT_EQ(nullptr, Frame()->FindWindow(XRCID("ID_OS_STATIC_TEXT")));
    EXPECT_EQ("ERROR: No OS resource! Please contact Aurin Keyboards.", Status());
    SaveScreenshot("reduced-layout");

    // The engine still lets the user try once an instrument is there, and
    // then refuses the missing image without touching the instrument.
    ASSERT_TRUE(WaitFor([&] { return Button()->IsEnabled(); }));
    const auto requests = [](const Sim::CSimInstrument& i) { return i.RequestsReceived(); };
    const uint32_t requestsBefore = Inspect(requests);
    ClickButton();
    ASSERT_TRUE(WaitFor([&] { return Status() == "ERROR: CAB-file header is invalid."; })) << Status();
    EXPECT_FALSE(Button()->IsEnabled());
    EXPECT_EQ(requestsBefore, Inspect(requests));
}

}  // namespace
