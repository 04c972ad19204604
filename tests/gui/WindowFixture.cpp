#include "WindowFixture.h"

#include "platform/process/ChildProcess.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/WxEventLoop.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <gdk/gdkwayland.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

namespace {

// A dialog its answer did not close is closed after this.
constexpr auto kAnswerLimit = std::chrono::seconds(5);
// Mapped is not yet drawn and given the keyboard: a moment more.
constexpr auto kSettleTime = std::chrono::milliseconds(300);

GtkWidget* ShownWidget(wxDialog* dialog)
{
    auto* widget = static_cast<GtkWidget*>(dialog->GetHandle());
    return widget != nullptr && gtk_widget_get_mapped(widget) ? widget : nullptr;
}

wxRect ScreenRect(GtkWidget* widget)
{
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    return wxRect(x, y, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
}

std::string ScreenshotPath(const std::string& name)
{
    return std::string(TESSALY_SCREENSHOT_DIR) + "/" + name + ".png";
}

// The compositor's own screenshot client, allowed by its debug option, saves
// the whole screen into its working directory.
std::string SaveWaylandScreen(const std::string& name)
{
    const std::string path = ScreenshotPath(name);
    const TestSupport::TempDirectory directory;
    const Platform::ChildExit shot =
        Platform::RunAndWait({Platform::FindSystemProgram("weston-screenshooter").string()}, directory.Path());
    EXPECT_TRUE(shot.exited && shot.status == 0) << "weston-screenshooter: " << shot.status;
    for (const auto& entry : std::filesystem::directory_iterator(directory.Path()))
        std::filesystem::rename(entry.path(), path);
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    return path;
}

}  // namespace

std::string SaveScreenshotOf(wxDialog& dialog, const std::string& name)
{
    if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()))
        return SaveWaylandScreen(name);
    const std::string path = ScreenshotPath(name);
    GtkWidget* widget = ShownWidget(&dialog);
    EXPECT_NE(nullptr, widget) << "not on the screen: " << path;
    if (widget == nullptr)
        return path;
    const wxRect area = ScreenRect(widget);
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.GetX(), area.GetY(),
                                                   area.GetWidth(), area.GetHeight());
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

DialogAnswers::DialogAnswers()
{
    answerTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { AnswerOnceShown(); });
    Register();
}

DialogAnswers::~DialogAnswers()
{
    answerTimer.Stop();
    Unregister();
}

void DialogAnswers::AnswerOnScreen(By by, int answer, std::function<void(wxDialog&)> whenShown)
{
    next = OnScreen{by, answer, std::move(whenShown)};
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
    if (next) {
        // Open on the screen until Exit.
        ++open;
        onScreen = dialog;
        pending = std::exchange(next, std::nullopt);
        answeredOnScreen = false;
        waitingSince = std::chrono::steady_clock::now();
        answerTimer.Start(50);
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
    answerTimer.Stop();
    --open;
    onScreen = nullptr;
    // Given, and not taken back by the closing below.
    answeredOnScreen = pending && pending->answer == 0;
    pending.reset();
}

void DialogAnswers::AnswerOnceShown()
{
    const auto waited = std::chrono::steady_clock::now() - waitingSince;
    GtkWidget* widget = ShownWidget(onScreen);
    if (widget == nullptr) {
        waitingSince = std::chrono::steady_clock::now();
        return;
    }
    if (pending->answer != 0) {
        if (waited < kSettleTime)
            return;
        if (pending->whenShown)
            std::exchange(pending->whenShown, {})(*onScreen);
        const int answer = std::exchange(pending->answer, 0);
        waitingSince = std::chrono::steady_clock::now();
        if (pending->by == By::Key) {
            // Without a window manager the key goes to the window under the
            // pointer: it rests on the dialog's middle.
            const wxRect area = ScreenRect(widget);
            wxUIActionSimulator keyboard;
            keyboard.MouseMove(area.GetX() + area.GetWidth() / 2, area.GetY() + area.GetHeight() / 2);
            keyboard.Char(answer);
            return;
        }
        auto* button = dynamic_cast<wxButton*>(onScreen->FindWindow(answer));
        EXPECT_NE(nullptr, button) << "the dialog has no button " << answer;
        if (button != nullptr) {
            wxCommandEvent click(wxEVT_BUTTON, answer);
            click.SetEventObject(button);
            button->ProcessWindowEvent(click);
        }
        return;
    }
    if (waited < kAnswerLimit)
        return;
    // The answer left it open: closed here, and not answered.
    pending->answer = -1;
    if (GTK_IS_DIALOG(widget))
        gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
    else
        onScreen->EndModal(wxID_CANCEL);
}

void WindowTest::TearDown()
{
    if (Frame() != nullptr)
        Frame()->Destroy();
    EXPECT_TRUE(WaitUntilClosed());
}

void WindowTest::Open(const std::string& faults, const std::string& serialNumber)
{
    ASSERT_NO_FATAL_FAILURE(OpenUnpainted(faults, serialNumber));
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

void WindowTest::OpenUnpainted(const std::string& faults, const std::string& serialNumber)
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
