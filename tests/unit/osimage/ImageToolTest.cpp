/*
 * Runs the image tool through the shell and checks what its caller sees: exit code, stdout and
 * stderr. Each test has its own temporary directory for captured output, damaged image copies and
 * manifests. WithByteFlipped derives a damaged image from the reference image, Tool runs a command
 * and returns a ToolRun, and the tests compare that with the expected verdict. What pack writes is
 * fed back into verify.
 */
#include "osimage/ImageTexts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

class ImageTool : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so it needs this writable string, which holds the
        // real directory name afterwards.
        std::string pattern = (fs::temp_directory_path() / "image-tool-test-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string Slurp(const fs::path& path)
    {
        // A file that can't be opened reads as an empty string, not as an error.
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    ToolRun Tool(const std::string& arguments) const
    {
        // The arguments reach the shell as they stand, so quoting a path inside them is up to the
        // caller. Each run overwrites the out and err files of the run before.
        const std::string command = std::string("'") + TESSALY_IMAGE_TOOL + "' " + arguments + " >'" +
                                    (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
        const int status = std::system(command.c_str());
        // system() returns a wait status, from which WEXITSTATUS takes the exit code. -1 marks a
        // run that did not exit normally and matches no code the tests expect.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir / "out"), Slurp(dir / "err")};
    }

    fs::path WithByteFlipped(size_t at) const
    {
        std::string bytes = Slurp(TESSALY_REFERENCE_IMAGE);
        // at() throws for an offset past the end, and the XOR changes the byte whatever it held.
        bytes.at(at) ^= 0x10;
        const fs::path path = dir / "changed.bin";
        // The temporary stream is flushed and closed when this statement ends, so the tool finds
        // the whole file. A second call in the same test replaces the first copy.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path dir;
};

TEST_F(ImageTool, InfoReportsTheReferenceImageAsValid)
{
    const ToolRun run = Tool(std::string("info ") + TESSALY_REFERENCE_IMAGE);
    ASSERT_EQ(0, run.exitCode) << run.err;
    const auto info = nlohmann::json::parse(run.out);
    EXPECT_EQ(108, info["osImage"]["version"]);
    EXPECT_EQ(362, info["osImage"]["build"]);
    EXPECT_EQ(3u, info["osImage"]["sections"].size());
    EXPECT_EQ("CODE", info["osImage"]["sections"][1]["name"]);
    EXPECT_EQ(4u, info["entries"].size());
    EXPECT_EQ(true, info["valid"]);
    EXPECT_FALSE(info.contains("failure"));
}

TEST_F(ImageTool, InfoNamesTheFailedCheckAndSection)
{
    // Byte 1000 of the container lies in SRAM's data.
    const ToolRun run = Tool("info '" + WithByteFlipped(1000).string() + "'");
    // info exits with 0 for a broken image too; the verdict is in the JSON.
    ASSERT_EQ(0, run.exitCode) << run.err;
    const auto info = nlohmann::json::parse(run.out);
    EXPECT_EQ(false, info["valid"]);
    EXPECT_EQ("section-checksum", info["failure"]["check"]);
    EXPECT_EQ(0, info["failure"]["section"]);
    EXPECT_EQ(Kappel::ImageTexts::kBinFileBroken, info["failure"]["text"]);
}

TEST_F(ImageTool, VerifyExitsWithTheProgramsVerdict)
{
    const ToolRun valid = Tool(std::string("verify ") + TESSALY_REFERENCE_IMAGE);
    EXPECT_EQ(0, valid.exitCode);
    EXPECT_EQ("", valid.out + valid.err);

    struct Case {
        size_t byte;
        const char* text;
    };
    // Byte 3 moves entry 0 from 0x20 to 0x30, so it runs into entry 1; byte 40
    // lies in the range the OS image file's header checksum covers.
    for (const Case c : {Case{3, Kappel::ImageTexts::kCabInvalid}, Case{40, Kappel::ImageTexts::kBinFileBroken}}) {
        // Entry 0 starts at 32, so container byte 40 is byte 8 of the OS image header.
        const ToolRun run = Tool("verify '" + WithByteFlipped(c.byte).string() + "'");
        EXPECT_EQ(1, run.exitCode) << "byte " << c.byte;
        EXPECT_EQ(std::string(c.text) + "\n", run.out) << "byte " << c.byte;
    }

    // Exit code 2 tells a file that can't be opened from a rejected image, which gives 1.
    const ToolRun missing = Tool("verify '" + (dir / "absent.bin").string() + "'");
    EXPECT_EQ(2, missing.exitCode);
    EXPECT_EQ("", missing.out);
    EXPECT_NE(std::string::npos, missing.err.find("absent.bin: No such file or directory")) << missing.err;
}

TEST_F(ImageTool, PackWritesWhatVerifyAcceptsAndReportsManifestErrors)
{
    std::ofstream(dir / "image.json") << R"({"entries": [{"osImage": {"version": 1, "build": 2, "sections": [
        {"name": "CODE", "loadAddress": 0, "compress": true,
         "synthetic": {"length": 3000, "seed": 1, "randomShare": 0.5}}]}}]})";
    const ToolRun pack = Tool("pack '" + (dir / "image.json").string() + "' '" + (dir / "image.bin").string() + "'");
    ASSERT_EQ(0, pack.exitCode) << pack.err;
    EXPECT_EQ(0, Tool("verify '" + (dir / "image.bin").string() + "'").exitCode);

    std::ofstream(dir / "bad.json") << R"({"entries": 3})";
    const ToolRun bad = Tool("pack '" + (dir / "bad.json").string() + "' '" + (dir / "bad.bin").string() + "'");
    EXPECT_EQ(1, bad.exitCode);
    EXPECT_NE(std::string::npos, bad.err.find("$.entries: expected an array")) << bad.err;
    // A rejected manifest must not leave an output file behind.
    EXPECT_FALSE(fs::exists(dir / "bad.bin"));
}

}  // namespace
