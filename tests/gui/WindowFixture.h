#pragma once

#include "app/window/ImageTransferApp.h"
#include "app/window/ImageTransferFrame.h"
#include "tests/support/RecordingLauncher.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/modalhook.h>
#include <wx/string.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class wxButton;
class wxGauge;
class wxStaticText;

// Answers the window's modal dialogs instead of a person and remembers what
// they said. Unplanned dialogs are cancelled.
class DialogAnswers : public wxModalDialogHook {
public:
    struct Shown {
        wxString caption;
        wxString message;
        long style;
    };

    DialogAnswers() { Register(); }
    ~DialogAnswers() override { Unregister(); }

    std::deque<int> answers;
    std::vector<Shown> shown;
    // Runs while a dialog is up, before it is answered: a person taking a
    // moment, while the program's events go on as in a real modal loop.
    std::function<void()> whileShown;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

// The world of a window test: the program's application opens its window on
// a simulated instrument with the given faults (over the realistic timing).
// The driver installer is never started elevated: installerLauncher stands
// in for the launcher. The window looks for the installed driver below
// systemRoot: by default a root whose store holds the current driver.
class WindowTest : public testing::Test {
protected:
    void TearDown() override;

    // Opens the window on simulated instruments with these faults; only on
    // the one with serialNumber when one is given (--serial).
    void Open(const std::string& faults, const std::string& serialNumber = "");
    CImageTransferFrame* Frame() const { return GetImageTransferApp().GetFrame(); }
    // Simulated instrument number (from 1).
    Sim::CSimUSBInstrument& Instrument(size_t number = 1) const
    {
        return *Frame()->GetUSBBackend()->SimulatedInstrument(number);
    }
    // Reads the instrument on its own thread.
    template <typename Read>
    auto Inspect(Read read) const
    {
        decltype(read(std::declval<const Sim::CSimInstrument&>())) value{};
        Instrument().Inspect([&](const Sim::CSimInstrument& instrument) { value = read(instrument); });
        return value;
    }

    wxButton* Button() const;
    wxGauge* Gauge() const;
    wxStaticText* Label(const char* name) const;
    wxString Status() const;

    // Runs the event loop until done() holds; false after timeoutMs.
    static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000);
    bool WaitUntilClosed();
    // A real mouse click on the button, through the X server.
    void ClickButton();
    // A real key press through the X server, the pointer resting on the
    // window away from the button.
    void PressKey(int key);
    // The window's client area as painted.
    wxBitmap Capture() const;
    // The window's client area (or a capture of it) as a PNG under the build
    // directory; its path.
    std::string SaveScreenshot(const std::string& name) const;
    static std::string SaveScreenshot(const std::string& name, const wxBitmap& capture);
    // The colour of a pixel of the window as it was painted.
    wxColour PaintedColour(const wxPoint& point) const;

    // What the window showed when it first appeared, before the event loop
    // ran (the simulated instrument may be plugged in while the window is
    // being painted).
    struct FirstShown {
        bool buttonEnabled = false;
        wxString status;
    };
    FirstShown firstShown;

    DialogAnswers dialogs;
    TestSupport::RecordingLauncher installerLauncher;
    std::filesystem::path systemRoot = DefaultSystemRoot();

public:
    // The root every test starts with (set once by main()).
    static std::filesystem::path& DefaultSystemRoot();
};
