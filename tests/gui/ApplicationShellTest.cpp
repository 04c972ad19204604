#include "WindowFixture.h"

#include "app/window/GuiResources.h"

#include <wx/filesys.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/xrc/xmlres.h>

#include <memory>

namespace {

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
    for (int size : {16, 32, 48, 256})
        EXPECT_EQ(size, icons.GetIcon(size, wxIconBundle::FALLBACK_NONE).GetWidth()) << size;
    EXPECT_EQ(wxDEFAULT_DIALOG_STYLE, Frame()->GetWindowStyleFlag() & wxDEFAULT_DIALOG_STYLE);
}

TEST(GuiResources, LayoutAndLogoAreInMemoryAndTheProbeIsGone)
{
    // The application adds the image handlers when it starts; this case
    // may run on its own, before any application has started.
    wxImage::AddHandler(new wxPNGHandler);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(LoadGuiResources());
        EXPECT_TRUE(wxFileSystem::HasHandlerForPath("memory:XRC_resource/x"));
        EXPECT_EQ(nullptr, OpenMemoryFile("XRC_resource/dummy_file"));
        const auto logo = OpenMemoryFile(kLogoMemoryFile);
        ASSERT_NE(nullptr, logo);
        const wxImage image(*logo->GetStream(), wxBITMAP_TYPE_PNG);
        EXPECT_EQ(wxSize(499, 111), image.GetSize());
        EXPECT_NE(nullptr, OpenMemoryFile(kLayoutMemoryFile));
    }
}

}  // namespace
