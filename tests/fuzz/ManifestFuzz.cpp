// Arbitrary bytes as the image tool's manifest, packed beside two content
// files (arm0.bin, 12 bytes, and empty.bin). What it promises, besides not
// crashing:
// - a manifest it cannot pack fails with a text that says where ("manifest
//   $.entries[0]...: ..." or the parse error), never with another exception;
// - a packed container holds the manifest's entries in its order: a file
//   entry as the file's bytes, an OS image file with the manifest's version,
//   build, format and sections (names, load addresses, stored compressed or
//   not) and every checksum right.
// The fuzzer must not read the machine's own files, and large synthetic
// sections are the same work as small ones, only slower: a manifest that
// names another file or asks for more than 64 KiB of synthetic content
// altogether is skipped.
#include "FuzzInput.h"

#include "osimage/BinFile.h"
#include "osimage/CabFile.h"
#include "tools/image/Manifest.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using FuzzTest::Require;
using nlohmann::json;

constexpr uint64_t kMostSynthetic = 64 * 1024;
const std::vector<uint8_t> kArm0(12, 0x42);

// The directory of the manifest, with its content files, made once.
const fs::path& ManifestDirectory()
{
    static const fs::path directory = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/tessaly-fuzz-manifest-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::ofstream(fs::path(pattern) / "arm0.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(kArm0.data()), static_cast<std::streamsize>(kArm0.size()));
        std::ofstream(fs::path(pattern) / "empty.bin", std::ios::binary);
        return fs::path(pattern);
    }();
    return directory;
}

uint64_t NumberIn(const json& value)
{
    if (value.is_number_unsigned())
        return value.get<uint64_t>();
    if (value.is_string()) {
        try {
            return std::stoull(value.get<std::string>(), nullptr, 0);
        } catch (const std::exception&) {
        }
    }
    return 0;
}

// Whether the manifest keeps to the content files here and to small
// synthetic sections: every "file" names one of them, every "length" adds up.
bool StaysSmallAndHere(const json& value, uint64_t* synthetic)
{
    static const std::set<std::string> kFiles = {"arm0.bin", "empty.bin", "missing.bin"};
    if (value.is_array()) {
        for (const json& item : value)
            if (!StaysSmallAndHere(item, synthetic))
                return false;
    }
    if (!value.is_object())
        return true;
    for (const auto& [key, item] : value.items()) {
        if (key == "file" && item.is_string() && kFiles.count(item.get<std::string>()) == 0)
            return false;
        if (key == "length") {
            const uint64_t length = NumberIn(item);
            if (length > kMostSynthetic || *synthetic + length > kMostSynthetic)
                return false;
            *synthetic += length;
        }
        if (!StaysSmallAndHere(item, synthetic))
            return false;
    }
    return true;
}

void CheckOsImageFile(const json& image, const uint8_t* data, size_t size)
{
    const Kappel::CBinFile bin(data, size);
    const Kappel::BinCheck check = bin.Check().check;
    // What the manifest chooses (its format, its sections' names) may make an
    // image the program refuses; the checksums and the layout never.
    Require(check == Kappel::BinCheck::Passed || check == Kappel::BinCheck::Format ||
                check == Kappel::BinCheck::CodeSection,
            "a packed OS image file has its layout and checksums right");
    if (image["version"].is_number_unsigned())
        Require(bin.Version() == image["version"].get<uint64_t>(), "the version is the manifest's");
    if (image["build"].is_number_unsigned())
        Require(bin.Build() == image["build"].get<uint64_t>(), "the build is the manifest's");
    Require(bin.Format() == (image.contains("format") ? NumberIn(image["format"]) : Kappel::CBinFile::kFormat),
            "the format is the manifest's");
    const json& sections = image["sections"];
    Require(bin.SectionCount() == sections.size(), "every section is in the header");
    for (size_t k = 0; k < sections.size(); ++k) {
        const Kappel::BinSection& section = bin.Section(k);
        const std::string name = sections[k]["name"].get<std::string>();
        Require(std::string(section.name.begin(), section.name.end()) == name, "a section has its name");
        Require(section.loadAddress == NumberIn(sections[k]["loadAddress"]), "a section has its load address");
        const bool compress = sections[k].contains("compress") && sections[k]["compress"].get<bool>();
        Require(section.IsCompressed() == compress, "a section is compressed when the manifest says so");
        if (sections[k].contains("file"))
            Require(section.size == (sections[k]["file"] == "arm0.bin" ? kArm0.size() : 0),
                    "a section from a file has the file's size");
        else
            Require(section.size == NumberIn(sections[k]["synthetic"]["length"]), "a synthetic section has its length");
    }
}

void CheckPacked(const json& manifest, const std::vector<uint8_t>& packed)
{
    const Kappel::CCabFile cab(packed.data(), packed.size());
    Require(cab.IsValid(), "a packed container is valid");
    const json& entries = manifest["entries"];
    for (size_t i = 0; i < Kappel::CCabFile::kEntryCount; ++i) {
        Require(cab.IsEntryPresent(i) == (i < entries.size()), "the container holds the manifest's entries");
        if (i >= entries.size())
            continue;
        Require(cab.IsEntryInsideData(i), "an entry lies inside the container");
        if (entries[i].contains("file"))
            Require(std::vector<uint8_t>(cab.EntryData(i), cab.EntryData(i) + cab.EntrySize(i)) == kArm0,
                    "a file entry is the file's bytes");
        else
            CheckOsImageFile(entries[i]["osImage"], cab.EntryData(i), cab.EntrySize(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> text(data, data + size);
    const json manifest = json::parse(text.begin(), text.end(), nullptr, false);
    uint64_t synthetic = 0;
    if (!StaysSmallAndHere(manifest, &synthetic))
        return 0;
    std::vector<uint8_t> packed;
    try {
        packed = ImageTool::PackManifestText(text, ManifestDirectory() / "image.json");
    } catch (const std::runtime_error& e) {
        Require(std::string(e.what()).rfind("manifest ", 0) == 0, "a manifest error says where");
        return 0;
    }
    Require(!manifest.is_discarded(), "only a manifest that parses is packed");
    CheckPacked(manifest, packed);
    return 0;
}
