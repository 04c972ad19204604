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

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

namespace {

// A dialog shown for a key that does not close it is closed after this.
constexpr auto kKeyAnswerLimit = std::chrono::seconds(5);
// Mapped is not yet drawn and given the keyboard: a moment more.
constexpr auto kSettleTime = std::chrono::milliseconds(300);

GtkWidget* ShownWidget(wxDialog* dialog)
{
    auto* widget = static_cast<GtkWidget*>(dialog->GetHandle());
    return widget != nullptr && gtk_widget_get_mapped(widget) ? widget : nullptr;
}

// A dialog of the toolkit's own is no window of the program's to blit: the
// screen itself is read.
std::string SaveScreenArea(const std::string& name, int x, int y, int width, int height)
{
    const std::string path = std::string(TESSALY_SCREENSHOT_DIR) + "/" + name + ".png";
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
    EXPECT_NE(nullptr, pixels) << path;
    if (pixels == nullptr)
        return path;
    GError* error = nullptr;
    EXPECT_TRUE(gdk_pixbuf_save(pixels, path.c_str(), "png", &error, nullptr)) << path;
    if (error != nullptr)
        g_error_free(error);
    g_object_unref(pixels);
    return path;
}

}  // namespace

DialogAnswers::DialogAnswers()
{
    keyTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PressKeyOnceShown(); });
    Register();
}

DialogAnswers::~DialogAnswers()
{
    keyTimer.Stop();
    Unregister();
}

int DialogAnswers::Enter(wxDialog* dialog)
{
    // The toolkit's native dialog or its generic one.
    auto* message = dynamic_cast<wxMessageDialogBase*>(dialog);
    shown.push_back({message ? message->GetCaption() : dialog->GetTitle(), message ? message->GetMessage() : "",
                     message ? message->GetMessageDialogStyle() : 0});
    ++open;
    mostOpen = std::max(mostOpen, open);
    if (whileShown)
        whileShown();
    --open;
    if (keyToPress != 0) {
        // Open on the screen until Exit.
        ++open;
        onScreen = dialog;
        keyPressed = std::exchange(keyToPress, 0);
        keyAnswered = false;
        waitingSince = std::chrono::steady_clock::now();
        keyTimer.Start(50);
        return wxID_NONE;
    }
    if (answers.empty())
        return wxID_CANCEL;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

void DialogAnswers::Exit(wxDialog* dialog)
{
    if (dialog != onScreen)
        return;
    keyTimer.Stop();
    --open;
    onScreen = nullptr;
    keyAnswered = keyPressed == 0;
}

// Without a window manager the key goes to the window under the pointer: it
// rests on the dialog's middle.
void DialogAnswers::PressKeyOnceShown()
{
    const auto waited = std::chrono::steady_clock::now() - waitingSince;
    GtkWidget* widget = ShownWidget(onScreen);
    if (widget == nullptr || (keyPressed != 0 && waited < kSettleTime)) {
        if (widget == nullptr)
            waitingSince = std::chrono::steady_clock::now();
        return;
    }
    if (keyPressed != 0) {
        int x = 0;
        int y = 0;
        gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
        const int width = gtk_widget_get_allocated_width(widget);
        const int height = gtk_widget_get_allocated_height(widget);
        if (!screenshotName.empty())
            screenshots.push_back(SaveScreenArea(std::exchange(screenshotName, {}), x, y, width, height));
        wxUIActionSimulator keyboard;
        keyboard.MouseMove(x + width / 2, y + height / 2);
        keyboard.Char(std::exchange(keyPressed, 0));
        waitingSince = std::chrono::steady_clock::now();
        return;
    }
    if (waited < kKeyAnswerLimit)
        return;
    // The key left it open: closed here, and not answered by the key.
    keyPressed = -1;
    gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
}

void WindowTest::TearDown()
{
    if (Frame() != nullptr)
        Frame()->Destroy();
    EXPECT_TRUE(WaitUntilClosed());
}

void WindowTest::Open(const std::string& faults)
{
    const Sim::SimBusSettingsResult settings = Sim::ParseSimBusSettings(faults, Sim::SimSettings::Realistic());
    ASSERT_TRUE(settings.ok) << settings.error;
    TransportOptions options;
    options.simulation = settings.bus;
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
        redCaptures = PaintedColour(corner) == wxColour(0xb3, 0x15, 0x15) ? redCaptures + 1 : 0;
        return redCaptures >= 2;
    }));
}

std::filesystem::path& WindowTest::DefaultSystemRoot()
{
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
