/*
 * Puts the window tests' fixture to work: it starts the application on a simulated bus, finds
 * controls by their resource names, sends real mouse and key input, and reads back painted pixels.
 * Open() hands over all settings before it initialises the application and returns once the window
 * is seen painted. The waits run the event loop, without which neither the window nor the engine
 * would get on. TearDown() destroys a window that a test left open and waits until it is gone, so
 * the next test starts without one.
 */
#include "WindowFixture.h"

#include "tests/support/WxEventLoop.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

int DialogAnswers::Enter(wxDialog* dialog)
{
    // Only a message dialog has a message and style to record; another dialog leaves its title, an
    // empty text and 0.
    auto* message = dynamic_cast<wxMessageDialog*>(dialog);
    shown.push_back({message ? message->GetCaption() : dialog->GetTitle(), message ? message->GetMessage() : "",
                     message ? message->GetMessageDialogStyle() : 0});
    // Runs after the dialog is recorded, so the callback can already find it in shown.
    if (whileShown)
        whileShown();
    // Any result but wxID_NONE makes wxWidgets take it as the dialog's answer without showing the
    // dialog, so a test never hangs on one.
    if (answers.empty())
        return wxID_CANCEL;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

void WindowTest::TearDown()
{
    // Destroy() skips the close handling, so a window left in the middle of an update goes without
    // its question.
    if (Frame() != nullptr)
        Frame()->Destroy();
    EXPECT_TRUE(WaitUntilClosed());
}

void WindowTest::Open(const std::string& faults, const std::string& serialNumber)
{
    const Sim::SimBusSettingsResult settings = Sim::ParseSimBusSettings(faults, Sim::SimSettings::Realistic());
    ASSERT_TRUE(settings.ok) << settings.error;
    TransportOptions options;
    options.simulation = settings.bus;
    options.serialNumber = serialNumber;
    GetImageTransferApp().SetTransportOptions(options);
    GetImageTransferApp().SetDriverInstallerLauncher(installerLauncher);
    GetImageTransferApp().SetSystemRoot(systemRoot);
    ASSERT_TRUE(GetImageTransferApp().OnInit());
    ASSERT_NE(nullptr, Frame());
    firstShown = {Button()->IsEnabled(), Status()};
    // Painted: the panel's red in the bottom right corner, which no control
    // covers, twice in a row.
    const wxPoint corner =
        wxPoint(Frame()->GetClientSize().GetWidth(), Frame()->GetClientSize().GetHeight()) - wxPoint(3, 3);
    int redCaptures = 0;
    ASSERT_TRUE(WaitFor([&] {
        // A capture of another colour sets the count back to 0, so red, other, red does not pass;
        // two reds in a row do.
        redCaptures = PaintedColour(corner) == wxColour(0xb3, 0x15, 0x15) ? redCaptures + 1 : 0;
        return redCaptures >= 2;
    }));
}

std::filesystem::path& WindowTest::DefaultSystemRoot()
{
    // Created at the first call, so it exists whenever a fixture copies it into systemRoot.
    static std::filesystem::path root;
    return root;
}

wxButton* WindowTest::Button() const
{
    return XRCCTRL(*Frame(), "ID_UPDATE_BUTTON", wxButton);
}

wxGauge* WindowTest::Gauge() const
{
    return XRCCTRL(*Frame(), "ID_PROGRESS_BAR", wxGauge);
}

wxStaticText* WindowTest::Label(const char* name) const
{
    // Gives null when there is no such window or it is not a static text, so callers need a name
    // that exists.
    return dynamic_cast<wxStaticText*>(Frame()->FindWindow(XRCID(name)));
}

wxString WindowTest::Status() const
{
    return Label("ID_STATIC_TEXT")->GetLabel();
}

bool WindowTest::WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    return TestSupport::RunEventLoopUntil(done, std::chrono::milliseconds(timeoutMs));
}

bool WindowTest::WaitUntilClosed()
{
    // A destroyed window is deleted when the toolkit is next idle.
    return WaitFor([] {
        wxTheApp->ProcessIdle();
        return GetImageTransferApp().GetFrame() == nullptr;
    });
}

void WindowTest::ClickButton()
{
    wxUIActionSimulator mouse;
    const wxRect area = Button()->GetScreenRect();
    mouse.MouseMove(area.GetLeft() + area.GetWidth() / 2, area.GetTop() + area.GetHeight() / 2);
    mouse.MouseClick();
}

wxBitmap WindowTest::Capture() const
{
    // Labels changed since the last paint are drawn when the toolkit gets to
    // it; give it that chance.
    Frame()->Refresh();
    Frame()->Update();
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(300));
    const wxSize size = Frame()->GetClientSize();
    wxBitmap bitmap(size);
    wxClientDC window(Frame());
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, size.GetWidth(), size.GetHeight(), &window, 0, 0);
    // The bitmap must be released from the memory DC before others use it.
    memory.SelectObject(wxNullBitmap);
    return bitmap;
}

void WindowTest::PressKey(int key)
{
    // Without a window manager the key goes to the window under the pointer.
    wxUIActionSimulator keyboard;
    const wxPoint corner = Frame()->ClientToScreen(wxPoint(10, 10));
    keyboard.MouseMove(corner.x, corner.y);
    keyboard.Char(key);
}

std::string WindowTest::SaveScreenshot(const std::string& name) const
{
    return SaveScreenshot(name, Capture());
}

std::string WindowTest::SaveScreenshot(const std::string& name, const wxBitmap& capture)
{
    const std::string path = std::string(TESSALY_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(capture.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
    return path;
}

wxColour WindowTest::PaintedColour(const wxPoint& point) const
{
    wxClientDC window(Frame());
    wxBitmap pixel(1, 1);
    wxMemoryDC memory(pixel);
    memory.Blit(0, 0, 1, 1, &window, point.x, point.y);
    wxColour colour;
    memory.GetPixel(0, 0, &colour);
    return colour;
}
