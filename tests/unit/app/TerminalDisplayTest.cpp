#include "app/TerminalDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Everything a display printed, through a memory stream.
class PrintedText {
public:
    PrintedText() : stream(open_memstream(&buffer, &size)) {}
    ~PrintedText()
    {
        std::fclose(stream);
        std::free(buffer);
    }
    std::FILE* Stream() { return stream; }
    std::string Text()
    {
        std::fflush(stream);
        return std::string(buffer, size);
    }

private:
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream;
};

TEST(TerminalDisplay, PlainOutputPrintsALinePerTextAndPerNewProgressValue)
{
    PrintedText printed;
    CTerminalDisplay display(printed.Stream(), false);
    display.Line("Sending update...");
    display.Progress(30);
    display.Progress(30);
    display.Progress(31);
    display.Line("ERROR: Sending update failed.");
    display.Line("ERROR: Sending update failed.");
    display.Finish();
    EXPECT_EQ("Sending update...\nProgress: 30%\nProgress: 31%\nERROR: Sending update failed.\n", printed.Text());
}

TEST(TerminalDisplay, OnATerminalTheBarIsRedrawnInPlaceAndTextsGoAboveIt)
{
    PrintedText printed;
    CTerminalDisplay display(printed.Stream(), true);
    display.Progress(50);
    display.Line("Restarting...");
    display.Progress(150);
    display.Finish();
    const std::string half = "[" + std::string(20, '#') + std::string(20, '.') + "]  50%";
    const std::string full = "[" + std::string(40, '#') + "] 100%";
    EXPECT_EQ("\r" + half + "\r\033[KRestarting...\n\r" + half + "\r" + full + "\n", printed.Text());
}

}  // namespace
