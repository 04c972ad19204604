// The session's log after a failed update: its path shown whole, to select
// and copy, and its folder opened in the desktop's file manager.
#include "WindowFixture.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The desktop's xdg-open stands in for whatever file manager it would
// start: this one writes down how many arguments it got and each of them.
class SessionLogPath : public WindowTest {
protected:
    void SetUp() override
    {
        std::ofstream script(fakeOpener.Path() / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >\"" << opened.string() << ".part\"\nmv \""
               << opened.string() << ".part\" \"" << opened.string() << "\"\n";
        script.close();
        chmod((fakeOpener.Path() / "xdg-open").c_str(), 0755);
    }

    void Click(const wxWindow& control)
    {
        wxUIActionSimulator mouse;
        const wxRect area = control.GetScreenRect();
        mouse.MouseMove(area.GetLeft() + area.GetWidth() / 2, area.GetTop() + area.GetHeight() / 2);
        mouse.MouseClick();
    }

    TestSupport::TempDirectory fakeOpener;
    const std::filesystem::path opened = fakeOpener.Path() / "opened";
    const TestSupport::ScopedEnvironment path{"PATH", fakeOpener.Path().string() + ":" + std::getenv("PATH")};
};

TEST_F(SessionLogPath, ThePathIsCopiedWholeAndTheButtonOpensItsFolderInTheFileManager)
{
    Open("reboot-ms=300,erase-nak=3");
    ASSERT_TRUE(WaitFor([&] { return Button()->IsEnabled(); }));
    ClickButton();
    wxStaticText* logPath = Label("ID_LOG_PATH_TEXT");
    ASSERT_TRUE(WaitFor([&] { return logPath->IsShown(); }));
    const std::string log = Frame()->GetSession().Log().Path();
    EXPECT_EQ(log, logPath->GetLabelText().utf8_string());
    auto* openFolder = dynamic_cast<wxButton*>(Frame()->FindWindow(XRCID("ID_OPEN_LOG_FOLDER_BUTTON")));
    ASSERT_NE(nullptr, openFolder);
    EXPECT_TRUE(openFolder->IsShown());
    EXPECT_EQ(openFolder, wxWindow::FindFocus()) << "after a failure the focus is on what there is to do";

    // Taking the focus selects the whole path; Ctrl+C copies it.
    logPath->SetFocus();
    wxUIActionSimulator keyboard;
    keyboard.Char('c', wxMOD_CONTROL);
    std::string copied;
    ASSERT_TRUE(WaitFor([&] {
        wxClipboardLocker clipboard;
        wxTextDataObject text;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(text))
            copied = text.GetText().utf8_string();
        return !copied.empty();
    }));
    EXPECT_EQ(log, copied);

    Click(*openFolder);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(opened); })) << "xdg-open was not started";
    EXPECT_EQ("1\n" + std::filesystem::path(log).parent_path().string() + "\n", FileText(opened));
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
