/*
 * Feeds JSON manifests to ImageTool::PackManifest and judges what comes out, either container
 * bytes or an exception's text. The fixture makes a fresh temporary directory for each test and
 * puts a manifest in it as image.json beside arm0.bin, so a relative file name has to resolve
 * against the manifest's directory. Good output is read back through CheckOsImage, CCabFile and
 * CBinFile; bad manifests go through PackError, which turns the exception into a string to search.
 */
#include "osimage/BinFile.h"
#include "osimage/CabFile.h"
#include "osimage/ImageCheck.h"
#include "tools/image/Manifest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

class Manifest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "manifest-test-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs a writable buffer, and pattern holds
        // the real name only after this call.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        dir = pattern;
        // The temporary stream closes at the end of the statement, so the 12 bytes are on disk
        // before a manifest refers to them.
        std::ofstream(dir / "arm0.bin", std::ios::binary) << std::string(12, '\x42');
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path Write(const std::string& text)
    {
        const fs::path path = dir / "image.json";
        std::ofstream(path) << text;
        return path;
    }

    // Catches std::runtime_error alone. The JSON library's own exceptions derive from
    // std::exception instead, so the number overflow case passes only if PackManifest rethrows
    // them as runtime_error with the file name in front.
    std::string PackError(const std::string& text)
    {
        try {
            ImageTool::PackManifest(Write(text));
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "(packed without error)";
    }

    fs::path dir;
};

TEST_F(Manifest, PacksOsImageAndPlainEntriesWithRelativeFilesAndHexAddresses)
{
    const std::vector<uint8_t> image = ImageTool::PackManifest(Write(R"({
      "entries": [
        {"osImage": {"version": 7, "build": 9, "sections": [
          {"name": "CODE", "loadAddress": "0xC0000000", "compress": true,
           "synthetic": {"length": 5000, "seed": 3, "randomShare": 0.2}},
          {"name": "ARM0", "loadAddress": 4294901792, "file": "arm0.bin"}]}},
        {"file": "arm0.bin"}
      ]})"));
    const Kappel::ImageCheckResult result = Kappel::CheckOsImage(image.data(), image.size());
    // Fatal on failure, because the readers below index entries and sections that a bad image
    // might not have.
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(7, result.version);
    EXPECT_EQ(9, result.build);

    const Kappel::CCabFile cab(image.data(), image.size());
    EXPECT_EQ(12u, cab.EntrySize(1));
    const Kappel::CBinFile bin(cab.EntryData(0), cab.EntrySize(0));
    EXPECT_EQ(0xC0000000u, bin.Section(0).loadAddress);
    // The size is that of the unpacked content: 5000 as in the manifest, although the section is
    // stored compressed.
    EXPECT_EQ(5000u, bin.Section(0).size);
    EXPECT_TRUE(bin.Section(0).IsCompressed());
    // The manifest gives this address as a plain number: 4294901792 is 4294901760 (0xFFFF0000)
    // plus 32 (0x20).
    EXPECT_EQ(0xFFFF0020u, bin.Section(1).loadAddress);
    EXPECT_EQ(12u, bin.Section(1).size);
}

TEST_F(Manifest, ErrorsNameTheFieldAndTheProblem)
{
    struct Case {
        const char* manifest;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"entry": []})", "manifest $: missing \"entries\""},
        {R"({"entries": [{}]})", "$.entries[0]: needs exactly one of \"osImage\" and \"file\""},
        {R"({"entries": []})", "a container holds one to four files"},
        {R"({"entries": [{"file": "missing.bin"}]})", "missing.bin: No such file or directory"},
        {R"({"entries": [{"osImage": {"version": 70000, "build": 1, "sections": []}}]})",
         "$.entries[0].osImage.version: 70000 is larger than 65535"},
        {R"({"entries": [{"osImage": {"version": 1, "build": 1, "sections": [
            {"name": "CODE", "loadAddress": "0x12zz", "file": "arm0.bin"}]}}]})",
         "sections[0].loadAddress: \"0x12zz\" is not a number"},
        {R"({"entries": [{"osImage": {"version": 1, "build": 1, "sections": [
            {"name": "CODE", "loadAddress": 0, "file": "arm0.bin", "synthetic": {}}]}}]})",
         "sections[0]: needs exactly one of \"file\" and \"synthetic\""},
        {R"({"entries": [{"osImage": {"version": 1, "build": 1, "sections": [
            {"name": "CODE", "loadAddress": 0, "synthetic": {"length": 1, "seed": 1, "randomShare": 2}}]}}]})",
         "randomShare: expected a number from 0 to 1"},
        {R"({"entries": [{"osImage": {"version": 1, "build": 1, "sections": [
            {"name": "CODE", "loadAddress": 0, "synthetic": {"length": 4294967295, "seed": 1, "randomShare": 1}}]}}]})",
         "synthetic.length: 4294967295 is larger than 268435456"},
        {R"({"entries": [{"osImage": {"version": 1, "build": 1, "sections": [
            {"name": "CODES", "loadAddress": 0, "file": "arm0.bin"}]}}]})",
         "section name \"CODES\" is not four printable ASCII characters"},
        {R"({"entries": [)", "parse error"},
        {R"({"entries": [1E400]})", "image.json: [json.exception.out_of_range.406] number overflow"},
    };
    // A substring search lets a case leave out the temporary directory's changing path.
    for (const Case& c : cases)
        EXPECT_NE(std::string::npos, PackError(c.manifest).find(c.expected)) << PackError(c.manifest);
}

}  // namespace
