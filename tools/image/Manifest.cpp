/*
 * Builds a container in memory from a JSON manifest. PackManifest reads the text and
 * PackManifestText parses it, then walks the entries in order: each is either an image assembled
 * from sections or the bytes of a file, and the list goes to WriteCabFile. Values are reached
 * through Field, which carries its path along, so a bad value is reported with its place. Problems
 * found on the way are thrown as std::runtime_error.
 */
#include "Manifest.h"

#include "FileBytes.h"
#include "osimage/BinFileWriter.h"
#include "osimage/CabFileWriter.h"
#include "osimage/SyntheticContent.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>
#include <string>

namespace ImageTool {

namespace {

using nlohmann::json;

// One field of the manifest with the path to it, so every error says where.
struct Field {
    // Refers into the parsed document and copies nothing, so the document must outlive every Field
    // made from it.
    const json& value;
    std::string where;

    [[noreturn]] void Fail(const std::string& problem) const
    {
        throw std::runtime_error("manifest " + where + ": " + problem);
    }

    // Also false when the value is no object, so looking up a key in an array or number is
    // reported as a missing key with its path.
    bool Has(const char* key) const { return value.is_object() && value.contains(key); }

    // The path grows with each step: $, then $.entries, then $.entries[1], then $.entries[1].file.
    Field operator[](const char* key) const
    {
        if (!Has(key))
            Fail(std::string("missing \"") + key + "\"");
        return {value.at(key), where + "." + key};
    }

    // Relies on the caller for the range: the loops here take the index below Array().size(),
    // which also checks that the value is an array.
    Field operator[](size_t index) const { return {value.at(index), where + "[" + std::to_string(index) + "]"}; }

    const json& Array() const
    {
        if (!value.is_array())
            Fail("expected an array");
        return value;
    }

    // A number, or a string in C notation ("0x80000000") for addresses.
    uint64_t Unsigned(uint64_t max) const
    {
        uint64_t number = 0;
        if (value.is_number_unsigned()) {
            number = value.get<uint64_t>();
        } else if (value.is_string()) {
            const std::string text = value.get<std::string>();
            size_t used = 0;
            try {
                // Base 0 goes by the prefix: "0x10" is 16, "010" is octal 8 and "10" is 10.
                number = std::stoull(text, &used, 0);
            } catch (const std::exception&) {
                used = 0;
            }
            // used counts the characters read, so "12x" stops at 2 of 3 and is refused. stoull
            // accepts "-1" and wraps it to a huge value, hence the test for the sign.
            if (used == 0 || used != text.size() || text[0] == '-')
                Fail("\"" + text + "\" is not a number");
        } else {
            Fail("expected an unsigned number");
        }
        if (number > max)
            Fail(std::to_string(number) + " is larger than " + std::to_string(max));
        return number;
    }

    std::string String() const
    {
        if (!value.is_string())
            Fail("expected a string");
        return value.get<std::string>();
    }

    bool Boolean() const
    {
        if (!value.is_boolean())
            Fail("expected true or false");
        return value.get<bool>();
    }

    double Share() const
    {
        if (!value.is_number() || value.get<double>() < 0.0 || value.get<double>() > 1.0)
            Fail("expected a number from 0 to 1");
        return value.get<double>();
    }
};

// A relative name is looked up under base; an absolute one replaces base, as operator/ of
// std::filesystem does.
std::vector<uint8_t> ReadContentFile(const Field& field, const std::filesystem::path& base)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(base / field.String(), &bytes, &error))
        field.Fail(error);
    return bytes;
}

std::vector<uint8_t> SectionContent(const Field& section, const std::filesystem::path& base)
{
    // Equal answers mean that both keys are present or neither is.
    if (section.Has("file") == section.Has("synthetic"))
        section.Fail("needs exactly one of \"file\" and \"synthetic\"");
    if (section.Has("file"))
        return ReadContentFile(section["file"], base);
    const Field synthetic = section["synthetic"];
    // As large as a content file may be: a length near 4 GiB would be made
    // in memory before the container could refuse it.
    const auto length = static_cast<size_t>(synthetic["length"].Unsigned(kMaxFileSize));
    const auto seed = static_cast<uint32_t>(synthetic["seed"].Unsigned(std::numeric_limits<uint32_t>::max()));
    return Kappel::SyntheticContent(length, seed, synthetic["randomShare"].Share());
}

std::vector<uint8_t> OsImageFile(const Field& image, const std::filesystem::path& base)
{
    Kappel::BinFileLayout layout;
    // The limit matches the target type, so the cast loses no bits: 65535 fits, and 65536 has
    // already failed.
    layout.version = static_cast<uint16_t>(image["version"].Unsigned(0xFFFF));
    layout.build = static_cast<uint16_t>(image["build"].Unsigned(0xFFFF));
    if (image.Has("format"))
        layout.format = static_cast<uint8_t>(image["format"].Unsigned(0xFF));
    const Field sections = image["sections"];
    for (size_t k = 0; k < sections.Array().size(); ++k) {
        const Field section = sections[k];
        Kappel::SectionLayout sectionLayout;
        sectionLayout.name = section["name"].String();
        sectionLayout.loadAddress = static_cast<uint32_t>(section["loadAddress"].Unsigned(0xFFFFFFFF));
        sectionLayout.compress = section.Has("compress") && section["compress"].Boolean();
        sectionLayout.content = SectionContent(section, base);
        layout.sections.push_back(std::move(sectionLayout));
    }
    try {
        return Kappel::WriteBinFile(layout);
    } catch (const std::invalid_argument& e) {
        // Puts the image's path in front of the writer's complaint and turns it into the
        // std::runtime_error used for other manifest problems.
        image.Fail(e.what());
    }
}

}  // namespace

std::vector<uint8_t> PackManifest(const std::filesystem::path& manifest)
{
    std::vector<uint8_t> text;
    std::string error;
    if (!ReadFileBytes(manifest, &text, &error))
        throw std::runtime_error(error);
    return PackManifestText(text, manifest);
}

// The path is not opened here: it names the source in parse errors and gives the directory for
// content files. For a bare "m.json" that directory is empty, so relative names resolve against
// the working directory.
std::vector<uint8_t> PackManifestText(const std::vector<uint8_t>& text, const std::filesystem::path& manifest)
{
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        // Not only a parse error: a number too large for a double is an
        // out_of_range one.
        throw std::runtime_error("manifest " + manifest.string() + ": " + e.what());
    }

    const std::filesystem::path base = manifest.parent_path();
    const Field root{document, "$"};
    const Field entries = root["entries"];
    std::vector<std::vector<uint8_t>> files;
    for (size_t i = 0; i < entries.Array().size(); ++i) {
        const Field entry = entries[i];
        if (entry.Has("osImage") == entry.Has("file"))
            entry.Fail("needs exactly one of \"osImage\" and \"file\"");
        files.push_back(entry.Has("osImage") ? OsImageFile(entry["osImage"], base)
                                             : ReadContentFile(entry["file"], base));
    }
    try {
        return Kappel::WriteCabFile(files);
    } catch (const std::invalid_argument& e) {
        entries.Fail(e.what());
    }
}

}  // namespace ImageTool
