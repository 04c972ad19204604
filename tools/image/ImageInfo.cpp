/*
 * Describes an OS image as JSON in two independent ways: the readers list what the container and
 * its entry 0 hold, and CheckOsImage gives the verdict. The readers' part is filled in for invalid
 * images too, as far as the data reaches, so a broken image can still be inspected. Parts that lie
 * outside the data become an empty array or null.
 */
#include "ImageInfo.h"

#include "osimage/BinFile.h"
#include "osimage/CabFile.h"
#include "osimage/ImageCheck.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace ImageTool {

namespace {

using nlohmann::ordered_json;

// Section names are four bytes from the file; anything unprintable is shown
// escaped so the output stays valid UTF-8.
std::string NameText(const std::array<uint8_t, 4>& name)
{
    std::string text;
    for (const uint8_t c : name) {
        // The backslash is escaped too, so a \x in the output always starts an escape: the bytes
        // 41 00 5C 42 become A\x00\x5CB.
        if (c >= 0x20 && c <= 0x7E && c != '\\') {
            text += static_cast<char>(c);
        } else {
            // Four characters such as \x1F and the terminating zero.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

ordered_json DescribeEntries(const Kappel::CCabFile& cab)
{
    ordered_json entries = ordered_json::array();
    // Entry offsets and sizes are read from the header, so without a complete header there is
    // nothing to list.
    if (!cab.IsHeaderInsideData())
        return entries;
    for (size_t i = 0; i < Kappel::CCabFile::kEntryCount; ++i) {
        entries.push_back({{"index", i},
                           {"offset", cab.EntryOffset(i)},
                           {"size", cab.EntrySize(i)},
                           {"present", cab.IsEntryPresent(i)}});
    }
    return entries;
}

ordered_json DescribeSection(const Kappel::BinSection& section)
{
    ordered_json reserved = ordered_json::array();
    // Added one by one as numbers, so the bytes show as a JSON array of integers.
    for (const uint8_t byte : section.reserved)
        reserved.push_back(byte);
    return {
        {"name", NameText(section.name)},           {"offset", section.offset},     {"size", section.size},
        {"loadAddress", section.loadAddress},       {"checksum", section.checksum}, {"storedSize", section.storedSize},
        {"storedChecksum", section.storedChecksum}, {"reserved", reserved}};
}

ordered_json DescribeOsImage(const Kappel::CCabFile& cab)
{
    // The order matters: entry 0 can only be located once the header is known to be there. nullptr
    // becomes JSON null, which tells "no OS image to read" from one with no sections.
    if (!cab.IsHeaderInsideData() || !cab.IsEntryInsideData(0))
        return nullptr;
    const Kappel::CBinFile bin(cab.EntryData(0), cab.EntrySize(0));
    if (!bin.IsHeaderInsideData())
        return nullptr;
    ordered_json sections = ordered_json::array();
    // The count comes from the file and may be larger than the reader's maximum, so the loop is
    // capped. sectionCount below still shows the stored value, which can therefore exceed the
    // number of listed sections.
    const size_t shown = std::min<size_t>(bin.SectionCount(), Kappel::CBinFile::kMaxSections);
    for (size_t k = 0; k < shown; ++k)
        sections.push_back(DescribeSection(bin.Section(k)));
    return {{"version", bin.Version()},
            {"build", bin.Build()},
            {"format", bin.Format()},
            {"headerChecksum", bin.HeaderChecksum()},
            {"sectionCount", bin.SectionCount()},
            {"sections", sections}};
}

// Call this only for a result that is not valid. The fault decides which part of the result names
// the check: the container's check, a fixed name for the parse error, or else the check of the
// binary inside.
ordered_json DescribeFailure(const Kappel::ImageCheckResult& result)
{
    ordered_json failure = {{"text", Kappel::ImageFaultText(result.fault)}};
    if (result.fault == Kappel::ImageFault::CabInvalid)
        failure["check"] = Kappel::CabCheckName(result.cab);
    else if (result.fault == Kappel::ImageFault::CabParseError)
        failure["check"] = "entry0-offset-zero";
    else
        failure["check"] = Kappel::BinCheckName(result.bin.check);
    // A negative section means the fault belongs to no particular one; 0 is a real section and is
    // shown.
    if (result.bin.section >= 0)
        failure["section"] = result.bin.section;
    return failure;
}

}  // namespace

ordered_json DescribeImage(const uint8_t* data, size_t size)
{
    const Kappel::CCabFile cab(data, size);
    const Kappel::ImageCheckResult result = Kappel::CheckOsImage(data, size);
    ordered_json info = {{"size", size},
                         {"entries", DescribeEntries(cab)},
                         {"osImage", DescribeOsImage(cab)},
                         {"valid", result.IsValid()}};
    // The failure key is absent for a valid image, so readers of the output should test valid
    // first.
    if (!result.IsValid())
        info["failure"] = DescribeFailure(result);
    return info;
}

}  // namespace ImageTool
