// The window as it is drawn in the look this run has (run-on-virtual-display.sh
// sets it from TESSALY_TEST_LOOK): every line of the longest texts shown,
// a progress bar that stands out, a logo drawn at the screen's own
// resolution. Screenshots are named after the look.
#include "WindowFixture.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

std::string Look()
{
    const char* look = std::getenv("TESSALY_TEST_LOOK");
    return look != nullptr && look[0] != '\0' ? look : "text-1.0";
}

// The relative luminance of a colour and the contrast of two, as the web's
// accessibility guidelines count them (3:1 for what must be seen).
double Luminance(const wxColour& colour)
{
    const auto linear = [](unsigned char channel) {
        const double value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.Red()) + 0.7152 * linear(colour.Green()) + 0.0722 * linear(colour.Blue());
}

double Contrast(const wxColour& a, const wxColour& b)
{
    const double lighter = std::max(Luminance(a), Luminance(b));
    const double darker = std::min(Luminance(a), Luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

const wxColour kPanel(0xb3, 0x15, 0x15);

class WindowLook : public WindowTest {
protected:
    // The window as the X server holds it, in the screen's own pixels (twice
    // the toolkit's at double scale).
    wxImage DevicePixels()
    {
        Capture();
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(Frame()->GetHandle()));
        const wxSize size = Frame()->GetSize();
        GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, 0, 0, size.GetWidth(), size.GetHeight());
        wxImage image(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                const guchar* pixel = pixels + y * stride + x * channels;
                image.SetRGB(x, y, pixel[0], pixel[1], pixel[2]);
            }
        g_object_unref(pixbuf);
        return image;
    }

    int Scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(Frame()->GetHandle())); }

    // Where a control lies in the window, in the screen's own pixels.
    wxRect DeviceRect(const wxWindow& control) const
    {
        const wxPoint at = control.GetScreenPosition() - Frame()->GetScreenPosition();
        const wxSize size = control.GetSize();
        return wxRect(at.x * Scale(), at.y * Scale(), size.GetWidth() * Scale(), size.GetHeight() * Scale());
    }

    std::string Screenshot(const std::string& name, const wxImage& image)
    {
        return SaveScreenshot(name + "-" + Look(), wxBitmap(image));
    }
};

// Every line GTK laid the label's text out in lies inside the space the label
// was given, and shows some of the label's white text.
void ExpectEveryLineShown(const wxImage& window, int scale, const wxRect& given, wxStaticText& label)
{
    SCOPED_TRACE(label.GetLabelText().utf8_string());
    PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label.GetHandle()));
    int offsetX = 0;
    int offsetY = 0;
    gtk_label_get_layout_offsets(GTK_LABEL(label.GetHandle()), &offsetX, &offsetY);
    GtkAllocation allocation;
    gtk_widget_get_allocation(GTK_WIDGET(label.GetHandle()), &allocation);
    offsetX -= allocation.x;
    offsetY -= allocation.y;
    const int lines = pango_layout_get_line_count(layout);
    EXPECT_GE(lines, 1);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    for (int line = 1; line <= lines; ++line, pango_layout_iter_next_line(iter)) {
        PangoRectangle extents;
        pango_layout_iter_get_line_extents(iter, nullptr, &extents);
        pango_extents_to_pixels(&extents, nullptr);
        const wxRect drawn(offsetX + extents.x, offsetY + extents.y, extents.width, extents.height);
        EXPECT_TRUE(wxRect(wxPoint(0, 0), label.GetSize()).Contains(drawn))
            << "line " << line << " of " << lines << " at " << drawn.x << "," << drawn.y << " " << drawn.width << "x"
            << drawn.height << " outside the label's " << label.GetSize().x << "x" << label.GetSize().y;
        bool white = false;
        for (int y = drawn.GetTop() * scale; y <= drawn.GetBottom() * scale && !white; ++y)
            for (int x = drawn.GetLeft() * scale; x <= drawn.GetRight() * scale && !white; ++x) {
                const wxPoint pixel = given.GetTopLeft() + wxPoint(x, y);
                white = wxRect(window.GetSize()).Contains(pixel) && window.GetRed(pixel.x, pixel.y) > 200 &&
                        window.GetGreen(pixel.x, pixel.y) > 200 && window.GetBlue(pixel.x, pixel.y) > 200;
            }
        EXPECT_TRUE(white) << "line " << line << " of " << lines << " is blank";
    }
    pango_layout_iter_free(iter);
}

TEST_F(WindowLook, EveryLineOfAFailureAndOfALongLogPathIsShown)
{
    // A state directory as deep as a user's may be, with a name too long
    // for one line that has no place to break.
    const TestSupport::TempDirectory state;
    const std::filesystem::path deep = state.Path() / "home-of-a-user-with-a-rather-long-name" / ".local" / "state" /
                                       (std::string(90, 'x') + "-state");
    const TestSupport::ScopedEnvironment stateHome("XDG_STATE_HOME", deep.string());
    Open("reboot-ms=300,version-after=107.340");
    ASSERT_TRUE(WaitFor([&] { return Button()->IsEnabled(); }));
    ClickButton();
    wxStaticText* logPath = Label("ID_LOG_PATH_TEXT");
    ASSERT_TRUE(WaitFor([&] { return logPath->IsShown(); })) << Status();
    EXPECT_TRUE(logPath->GetLabelText().StartsWith(deep.string()));

    const wxImage window = DevicePixels();
    Screenshot("look-failure", window);
    for (wxStaticText* label : {Label("ID_STATIC_TEXT"), logPath})
        ExpectEveryLineShown(window, Scale(), DeviceRect(*label), *label);
    const wxRect button = DeviceRect(*Frame()->FindWindow(XRCID("ID_OPEN_LOG_FOLDER_BUTTON")));
    EXPECT_LT(DeviceRect(*logPath).GetBottom(), button.GetTop()) << "the button covers the path";
    EXPECT_TRUE(wxRect(wxPoint(0, 0), window.GetSize()).Contains(DeviceRect(*Button())));
}

// The bar half done: the done part against the rest, and the bar's frame
// against the panel, each at least 3:1; the bar as tall as the layout
// means it (12 px), not a line.
TEST_F(WindowLook, TheProgressBarStandsOutFromThePanel)
{
    Open("busy");
    Frame()->SetProgress(50);
    const wxImage window = DevicePixels();
    Screenshot("look-progress", window);
    const wxRect bar = DeviceRect(*Gauge());
    const int middle = bar.GetTop() + bar.GetHeight() / 2;
    const auto at = [&](int x, int y) {
        return wxColour(window.GetRed(x, y), window.GetGreen(x, y), window.GetBlue(x, y));
    };
    const wxColour done = at(bar.GetLeft() + bar.GetWidth() / 4, middle);
    const wxColour rest = at(bar.GetLeft() + bar.GetWidth() * 3 / 4, middle);
    EXPECT_GE(Contrast(done, rest), 3.0) << "done " << done.GetAsString(wxC2S_HTML_SYNTAX) << ", rest "
                                         << rest.GetAsString(wxC2S_HTML_SYNTAX);

    // Down the empty part: the frame is whatever differs from the panel.
    const int column = bar.GetLeft() + bar.GetWidth() * 3 / 4;
    int top = -1;
    int bottom = -1;
    for (int y = bar.GetTop() - 4 * Scale(); y <= bar.GetBottom() + 4 * Scale(); ++y) {
        if (Contrast(at(column, y), kPanel) < 1.2)
            continue;
        top = top < 0 ? y : top;
        bottom = y;
    }
    ASSERT_GE(top, 0) << "the empty bar is not seen on the panel";
    EXPECT_GE(Contrast(at(column, top), kPanel), 3.0) << at(column, top).GetAsString(wxC2S_HTML_SYNTAX);
    EXPECT_GE(bottom - top + 1, 10 * Scale()) << "the bar is drawn as a line";
}

// At double scale GTK draws the logo from the image made at twice its size,
// pixel for pixel, not the small one enlarged into blocks.
TEST_F(WindowLook, TheLogoIsDrawnFromTheImageForTheScreensScale)
{
    Open("busy");
    const wxImage window = DevicePixels();
    const wxString file = Scale() == 2 ? "logo@2x.png" : "logo.png";
    const wxImage logo(wxString(TESSALY_APP_RESOURCES) + "/" + file, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(logo.IsOk());
    const wxRect area = DeviceRect(*Frame()->FindWindow(XRCID("ID_LOGO")));
    ASSERT_EQ(logo.GetSize(), area.GetSize());
    Screenshot("look-logo", window.GetSubImage(area));
    int differing = 0;
    for (int y = 0; y < logo.GetHeight(); ++y)
        for (int x = 0; x < logo.GetWidth(); ++x) {
            const int px = area.x + x;
            const int py = area.y + y;
            if (std::abs(window.GetRed(px, py) - logo.GetRed(x, y)) > 16 ||
                std::abs(window.GetGreen(px, py) - logo.GetGreen(x, y)) > 16 ||
                std::abs(window.GetBlue(px, py) - logo.GetBlue(x, y)) > 16)
                ++differing;
        }
    EXPECT_LT(differing, logo.GetWidth() * logo.GetHeight() / 200) << "pixels unlike " << file;
}

}  // namespace
