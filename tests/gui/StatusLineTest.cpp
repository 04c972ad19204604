/*
 * Checks how the window makes room for status texts of different lengths. A one-line text first
 * gives the baseline: line height, label width and window size. Each case then sets its text,
 * captures the window and compares the label's rectangle and the painted pixels with that
 * baseline. At the end a short text must bring the baseline window size back.
 */
#include "WindowFixture.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/stattext.h>

namespace {

class StatusLine : public WindowTest {
protected:
    // Where a control lies in the window's client area.
    wxRect ClientRect(const wxWindow& control) const
    {
        return wxRect(Frame()->ScreenToClient(control.GetScreenPosition()), control.GetSize());
    }
};

// Whether the capture shows some of the status line's white text inside area
// (the panel around it is red).
bool ShowsText(const wxImage& capture, const wxRect& area)
{
    // GetBottom() and GetRight() still belong to the rectangle, hence <=. The panel's red (0xb3,
    // 0x15, 0x15) reaches 179 at most, so it cannot pass the 200 that all three channels must
    // exceed.
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
            if (capture.GetRed(x, y) > 200 && capture.GetGreen(x, y) > 200 && capture.GetBlue(x, y) > 200)
                return true;
    return false;
}

TEST_F(StatusLine, LongTextsWrapWithinTheLineAndTheWindowGrowsToShowEveryLine)
{
    Open("busy");
    // Held by another program, the instrument says nothing more once the
    // window has said so: the status line is the test's.
    ASSERT_TRUE(WaitFor([this] { return !dialogs.shown.empty(); }));
    Frame()->ShowStatus("Please connect your Tessaly to the USB port.");
    const wxSize oneLineWindow = Frame()->GetClientSize();
    const int lineHeight = Label("ID_STATIC_TEXT")->GetSize().GetHeight();
    const int width = Label("ID_STATIC_TEXT")->GetSize().GetWidth();
    EXPECT_EQ(400, width);

    struct Case {
        const char* name;
        wxString text;
        int lines;
    };
    const Case cases[] = {
        {"connect-request", "Please connect your Tessaly to the USB port.", 1},
        {"update-seems-failed", "ERROR: Update seems to have failed. Tessaly has version 107, build 340", 2},
        {"lost-contact-in-transfer", "CITProtocol::OnError 19 (Bulk pipe read failed: No such device)", 2},
        {"error-and-next-step",
         "ERROR: Update seems to have failed. Tessaly has version 107, build 340\n"
         "To try again, unplug your Tessaly and plug it in again.",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame()->ShowStatus(c.text);
        EXPECT_EQ(c.text, Status()) << "the text itself is not changed";
        const wxBitmap capture = Capture();
        SaveScreenshot(std::string("status-") + c.name, capture);

        const wxRect status = ClientRect(*Label("ID_STATIC_TEXT"));
        // Only the height may grow: the three-line case must still be 400 wide, and three times
        // lineHeight high.
        EXPECT_EQ(wxSize(width, c.lines * lineHeight), status.GetSize());
        EXPECT_TRUE(wxRect(Frame()->GetClientSize()).Contains(status)) << "the window grew around it";
        EXPECT_LT(status.GetBottom(), ClientRect(*Button()).GetTop()) << "the button moved down";
        const wxImage image = capture.ConvertToImage();
        for (int line = 0; line < c.lines; ++line)
            EXPECT_TRUE(
                ShowsText(image, wxRect(status.GetLeft(), status.GetTop() + line * lineHeight, width, lineHeight)))
                << "line " << line + 1 << " of " << c.lines << " is blank";
    }

    Frame()->ShowStatus("Sending update...");
    EXPECT_EQ(oneLineWindow, Frame()->GetClientSize()) << "a short text shrinks the window back";
}

}  // namespace
