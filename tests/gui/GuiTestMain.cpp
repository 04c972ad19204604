// main() for tests of the window: the program's own application object,
// with the toolkit started (a display is needed) but its loop not run; each
// test opens the window through the application's OnInit and runs the loop
// itself (tests/support/WxEventLoop.h).
#include "WindowFixture.h"
#include "app/window/ImageTransferApp.h"
#include "tests/support/DriverStoreFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE() << "toolkit assertion at " << file << ":" << line << " in " << function << ": " << condition << " "
                  << message;
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    auto* application = new CImageTransferApp;
    wxApp::SetInstance(application);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit: no display?\n");
        return 2;
    }
    application->SetExitOnFrameDelete(false);
    // A log window or an assertion dialog would wait for a click forever.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // Opening the window again re-adds the image handlers; the toolkit's
    // debug notes about that are noise here.
    wxLog::SetLogLevel(wxLOG_Info);
    wxSetAssertHandler(&FailOnAssert);
    // The current driver is installed unless a test says otherwise, so the
    // window does not offer the driver installer.
    const TestSupport::DriverStoreFixture currentDriver(TestSupport::InstalledDriver::Current, KORVEL_PACKAGED_INF);
    WindowTest::DefaultSystemRoot() = currentDriver.RootPath();
    // The window's session logs go here, never into the real home.
    const TestSupport::TempDirectory state;
    const TestSupport::ScopedEnvironment stateHome("XDG_STATE_HOME", state.Path().string());
    const int result = RUN_ALL_TESTS();
    application->OnExit();
    wxEntryCleanup();
    return result;
}
