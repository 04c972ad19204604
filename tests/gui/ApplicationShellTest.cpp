#include "WindowFixture.h"

#include "app/window/GuiResources.h"
#include "session/ProgramInfo.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/filesys.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// What a command prints on standard output.
std::string CommandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[65536];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, read);
    pclose(pipe);
    return output;
}

// The sizes of the icons in a window's _NET_WM_ICON as xprop prints it in
// numbers: width, height and that many pixels, one icon after another.
std::set<int> IconSizes(const std::string& property)
{
    std::set<int> sizes;
    std::string numbers = property.substr(property.find('=') + 1);
    for (char& c : numbers)
        if (c == ',')
            c = ' ';
    std::istringstream in(numbers);
    long width = 0;
    long height = 0;
    while (in >> width >> height) {
        if (width != height)
            return {};
        sizes.insert(static_cast<int>(width));
        long pixel = 0;
        for (long i = 0; i < width * height && in >> pixel; ++i) {
        }
    }
    return sizes;
}

// Gives null when there is no such file; otherwise the caller owns the opened file.
std::unique_ptr<wxFSFile> OpenMemoryFile(const char* name)
{
    wxFileSystem fileSystem;
    return std::unique_ptr<wxFSFile>(fileSystem.OpenFile(wxString("memory:") + name));
}

TEST_F(WindowTest, TheApplicationShowsItsWindowOnTopWithTitleNamesAndIcons)
{
    Open("");
    EXPECT_EQ("Tessaly OS Update", wxTheApp->GetAppName());
    EXPECT_EQ("Korvel", wxTheApp->GetVendorName());
    EXPECT_EQ(Frame(), wxTheApp->GetTopWindow());
    EXPECT_TRUE(Frame()->IsShown());
    const wxIconBundle& icons = Frame()->GetIcons();
    ASSERT_EQ(4u, icons.GetIconCount());
    // FALLBACK_NONE accepts only an exact match, so a missing size cannot pass as a scaled
    // neighbour.
    for (int size : {16, 32, 48, 256})
        EXPECT_EQ(size, icons.GetIcon(size, wxIconBundle::FALLBACK_NONE).GetWidth()) << size;
    EXPECT_EQ(wxDEFAULT_DIALOG_STYLE, Frame()->GetWindowStyleFlag() & wxDEFAULT_DIALOG_STYLE);
}

// A desktop ties a window to its launcher and icon by the desktop entry's
// name: the Wayland application id (GTK's program name) and the X11 class
// must be it, and the entry must say so for desktops that look there.
TEST_F(WindowTest, TheDesktopKnowsTheWindowByItsEntrysNameAndGetsEveryIconSize)
{
    Open("");
    const std::string id = ProgramInfo::kDesktopId;
    EXPECT_EQ(id, g_get_prgname());
    const unsigned long window = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(Frame()->GetHandle())));
    const std::string xprop = "xprop -len 10000000 -id " + std::to_string(window) + " ";
    EXPECT_EQ("WM_CLASS(STRING) = \"" + id + "\", \"" + id + "\"\n", CommandOutput(xprop + "WM_CLASS"));

    std::ifstream entry(std::string(TESSALY_APP_RESOURCES) + "/" + id + ".desktop");
    ASSERT_TRUE(entry.is_open()) << "no desktop entry named " << id << ".desktop";
    std::string line;
    std::string startupClass;
    while (std::getline(entry, line))
        if (line.rfind("StartupWMClass=", 0) == 0)
            startupClass = line.substr(line.find('=') + 1);
    EXPECT_EQ(id, startupClass);

    // xprop cuts a property off at 250000 bytes unless told otherwise: the
    // 256 px icon alone fills that.
    EXPECT_EQ((std::set<int>{16, 32, 48, 256}), IconSizes(CommandOutput(xprop + "-notype 32c _NET_WM_ICON")));
}

TEST(GuiResources, LayoutAndLogoAreInMemoryAndTheProbeIsGone)
{
    // The application adds the image handlers when it starts; this case
    // may run on its own, before any application has started.
    wxImage::AddHandler(new wxPNGHandler);
    // The second round shows that loading again over files already in memory works too.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(LoadGuiResources());
        EXPECT_TRUE(wxFileSystem::HasHandlerForPath("memory:XRC_resource/x"));
        // The handler must be known while this file is absent, so both are checked.
        EXPECT_EQ(nullptr, OpenMemoryFile("XRC_resource/dummy_file"));
        const auto logo = OpenMemoryFile(kLogoMemoryFile);
        ASSERT_NE(nullptr, logo);
        const wxImage image(*logo->GetStream(), wxBITMAP_TYPE_PNG);
        EXPECT_EQ(wxSize(499, 111), image.GetSize());
        EXPECT_NE(nullptr, OpenMemoryFile(kLayoutMemoryFile));
    }
}

}  // namespace
