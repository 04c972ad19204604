// Runs the built tessaly-frames on a file of frames and checks its exact
// output, line by line.
#include "tests/support/RecordingPort.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::MakeFrame;

namespace {

// Turns bytes into the tool's input form: 0x07, 0xAB becomes "07 AB ", with a space after the last
// byte as well.
std::string HexLine(const std::vector<uint8_t>& frame)
{
    std::string line;
    // Two digits, a space and the terminating null fill the four bytes exactly.
    char byte[4];
    for (uint8_t b : frame) {
        std::snprintf(byte, sizeof byte, "%02X ", b);
        line += byte;
    }
    return line;
}

// A text whose length announces 40 characters, of which 33 follow.
std::vector<uint8_t> Text40With33()
{
    const std::string carried =
        std::string{0, 0, 0, 0, 0, 0, 40} + std::string("0123456789abcdefghijklmnopqrstuvwxyzABCD").substr(0, 33);
    return std::vector<uint8_t>(carried.begin(), carried.end());
}

// The outcome of one run. The status stays -1 unless the command was started and exited normally,
// so -1 can't be mistaken for an exit code.
struct ToolRun {
    std::vector<std::string> lines;
    int status = -1;
};

// Gives a test its own input file and runs the tool on it through the shell. The file name carries
// the test name and the process id, so tests running at the same time don't overwrite each other's
// input.
class FramesTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        input = std::filesystem::temp_directory_path() /
                (std::string("tessaly-frames-") + info->name() + "-" + std::to_string(::getpid()) + ".txt");
    }
    void TearDown() override { std::filesystem::remove(input); }

    // Writes the lines to the input file, runs the tool and collects its standard output. The file
    // is not passed on by itself: the arguments must name it, as a path or as a redirection.
    ToolRun Run(const std::vector<std::string>& inputLines, const std::string& arguments)
    {
        std::ofstream file(input);
        for (const std::string& line : inputLines)
            file << line << '\n';
        // Closing flushes the stream. The tool opens the file on its own and could otherwise find
        // it empty or cut short.
        file.close();
        // The shell interprets the arguments, which is what lets a caller pass "< file". Standard
        // error is dropped, so the tests see only the status and the standard output.
        const std::string command = std::string(TESSALY_FRAMES_TOOL) + " " + arguments + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        ToolRun run;
        if (!pipe)
            return run;
        std::string output;
        char buffer[4096];
        size_t n;
        // Reads until the end of the output before pclose, so the tool can't be left blocked on a
        // full pipe or cut off while writing.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        const int status = ::pclose(pipe);
        // pclose returns a wait status, not the exit code, which has to be extracted first.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream stream(output);
        // getline drops the newline, and the one that ends the output adds no empty last line.
        for (std::string line; std::getline(stream, line);)
            run.lines.push_back(line);
        return run;
    }

    std::filesystem::path input;
};

TEST_F(FramesTool, PrintsOneJsonObjectPerFrame)
{
    const std::vector<uint8_t> versionReply =
        MakeFrame(7, 0, 1, {1, 2, 0x03, 0x04, 4, 6, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E});
    std::vector<uint8_t> badCrc = MakeFrame(7, 0, 0, {});
    badCrc.back() ^= 1;
    const std::vector<std::string> frames = {
        "# a reply of each family, with a comment line and a blank line",
        "",
        HexLine(versionReply) + " # the running program",
        HexLine(MakeFrame(7, 0, 3, {2, 2, 3, 6, 1})),
        "00000012000000070000000000000002 6791",
        HexLine(MakeFrame(2, 1, 4, {0, 0, 0, 3, 0xAB, 0x00, 0x7f})),
        HexLine(MakeFrame(2, 1, 9, {0, 1})),
        HexLine(MakeFrame(6, 1, 5, {0, 0, 0, 0, 1, 1, 2, 3})),
        HexLine(MakeFrame(6, 1, 6, {0, 0, 0, 0, 0, 0, 2, 'O', 'K'})),
        HexLine(MakeFrame(6, 1, 6, Text40With33())),
        "00 00 00 13 00 00 00 07 00 00 00 00 00 00 00 00 47 D3",
        HexLine(badCrc),
        HexLine(MakeFrame(2, 9, 4, {})),
        HexLine(MakeFrame(2, 1, 4, {0, 0, 0, 9, 1})),
        HexLine(MakeFrame(5, 0, 0, {})),
    };
    const ToolRun run = Run(frames, input.string());
    EXPECT_EQ(0, run.status);
    const std::vector<std::string> expected = {
        R"({"protocol":7,"version":0,"type":1,"class":"CRpyVersion","fields":{"info0":1,"info1":2,"info2":772,"mode":4,"info4":6,"info5":1800,"info6":2314,"info7":185339150}})",
        R"({"protocol":7,"version":0,"type":3,"class":"CRpyProtocol","fields":{"supported":[false,false,true,false,false,false,true,false,false,false,false,false,false,false,false,false],"versions":[0,0,3,0,0,0,1,0,0,0,0,0,0,0,0,0]}})",
        R"({"protocol":7,"version":0,"type":2,"class":"CQryProtocol","fields":{}})",
        R"({"protocol":2,"version":1,"type":4,"class":"CReqXfrData","fields":{"length":3,"data":"ab007f"}})",
        R"({"protocol":2,"version":1,"type":9,"class":"CAckErase","fields":{"result":1}})",
        R"({"protocol":6,"version":1,"type":5,"class":"CRpyInfo","fields":{"result":0,"count":1,"items":[{"first":1,"second":2,"third":3}]}})",
        R"({"protocol":6,"version":1,"type":6,"class":"CReqText","fields":{"first":0,"second":0,"third":0,"text":"OK"}})",
        R"({"protocol":6,"version":1,"type":6,"class":"CReqText","fields":{"first":0,"second":0,"third":0,"text":"0123456789abcdefghijklmnopqrstuv"}})",
        R"({"error":3,"text":"Buffer size error"})",
        R"({"error":2,"text":"Message CRC error"})",
        R"({"dropped":true,"protocol":2,"version":9,"type":4})",
        R"({"dropped":true,"protocol":2,"version":1,"type":4})",
        R"({"dropped":true,"protocol":5,"version":0,"type":0})",
    };
    EXPECT_EQ(expected, run.lines);
}

TEST_F(FramesTool, ImageTransferVersionComesFromTheHeaderUnlessFixed)
{
    // One region in the version 2 layout (12 bytes): too short for version 3.
    const std::vector<uint8_t> info = MakeFrame(2, 2, 1, {0, 1, 0, 0, 0, 0x10, 0, 0, 0, 2, 0, 0, 0x04, 0, 0, 0, 0, 0});
    // The body reads as count 1, base address 0x10 = 16, sector count 2 and sector size 0x400 =
    // 1024, followed by two lists with count 0.
    const std::string regionV2 = R"({"protocol":2,"version":2,"type":1,"class":"CRpyInfo","fields":{"lists":[)"
                                 R"({"count":1,"regions":[{"baseAddress":16,"sectorCount":2,"sectorSize":1024}]},)"
                                 R"({"count":0,"regions":[]},{"count":0,"regions":[]}]}})";
    EXPECT_EQ(std::vector<std::string>{regionV2}, Run({HexLine(info)}, input.string()).lines);
    // The option overrides the version used for decoding, while the printed version is still the 2
    // from the header. This run also feeds the tool through standard input.
    EXPECT_EQ(std::vector<std::string>{R"({"dropped":true,"protocol":2,"version":2,"type":1})"},
              Run({HexLine(info)}, "--it-version 3 < " + input.string()).lines);
}

TEST_F(FramesTool, MalformedLinesFailTheRunButNotTheOtherLines)
{
    // The first line has an odd number of digits and the second has no hex digits. Neither puts
    // anything on standard output, and the good frame after them must still be decoded.
    const ToolRun run = Run({"00 0", "xy", HexLine(MakeFrame(7, 0, 0, {}))}, input.string());
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(std::vector<std::string>{R"({"protocol":7,"version":0,"type":0,"class":"CQryVersion","fields":{}})"},
              run.lines);
    // With no input lines, the failure can only come from the version argument.
    EXPECT_NE(0, Run({}, "--it-version 5 " + input.string()).status);
}

}  // namespace
