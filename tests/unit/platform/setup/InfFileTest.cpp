/*
 * Feeds INF texts to the parser and checks the sections, keys and fields that come out, or the
 * message when a text is refused. Most tests go through Parsed, which reports a failed load with
 * its message, and compare whole lines by their fields joined with commas. Decoding comes before
 * parsing, so UTF-16 and UTF-8 input is covered here, together with the wide-text helpers.
 */
#include "platform/setup/InfFile.h"
#include "platform/setup/WideText.h"

#include <gtest/gtest.h>

using namespace Platform::Setup;

namespace {

CInfFile Parsed(const std::string& text)
{
    CInfFile file;
    std::string error;
    EXPECT_TRUE(CInfFile::Load(text, &file, &error)) << error;
    return file;
}

std::vector<std::wstring> Texts(const CInfSection& section)
{
    std::vector<std::wstring> texts;
    for (const CInfLine& line : section.lines)
        texts.push_back(line.Text());
    return texts;
}

// One text for many rules: a comment after a value, a line continued with a backslash, doubled
// quotes, and a section that appears twice in different case. [Strings] stands last, so its
// entries are used before they are defined.
const char* const kDriverInf =
    "; A driver package\n"
    "[Version]\n"
    "Signature = \"$Windows NT$\"\n"
    "Provider  = %Maker%\n"
    "DriverVer = 04/09/2024, 4.4.0.0 ; date, version\n"
    "\n"
    "[Devices.NTamd64]\n"
    "%DeviceName% = Install, USB\\VID_3A7E&PID_0038\n"
    "%DeviceName% = Install, \\\n"
    "    USB\\VID_3A7E&PID_0039\n"
    "[Install.HW.AddReg]\n"
    "HKR,,DeviceInterfaceGUIDs,0x10000,\"{C5628357-7AD6-479C-B504-C3014A938769}\"\n"
    "HKR,,Quoted,,\"a \"\"b\"\" ; c\"\n"
    "[devices.ntamd64]\n"
    "Merged = %Unknown%, 100%%, %maker%\n"
    "[Strings]\n"
    "Maker = \"Korvel\"\n"
    "DeviceName = \"Aurin Tessaly\"\n";

TEST(InfFile, ReadsSectionsKeysQuotesContinuationAndStrings)
{
    const CInfFile file = Parsed(kDriverInf);
    // Five headers make four sections, because [devices.ntamd64] continues [Devices.NTamd64]; the
    // spelling seen first is kept as the name.
    ASSERT_EQ(4u, file.SectionCount());

    std::wstring value;
    ASSERT_TRUE(file.FindValue(L"version", L"driverver", &value));
    EXPECT_EQ(L"04/09/2024,4.4.0.0", value);
    ASSERT_TRUE(file.FindValue(L"Version", L"Provider", &value));
    EXPECT_EQ(L"Korvel", value);
    EXPECT_FALSE(file.FindValue(L"Version", L"CatalogFile", &value));

    const CInfSection* devices = file.FindSection(L"DEVICES.NTAMD64");
    ASSERT_NE(nullptr, devices);
    EXPECT_EQ(L"Devices.NTamd64", devices->name);
    // %Unknown% has no entry in [Strings] and stays as written, 100%% becomes 100%, and %maker%
    // finds Maker whatever the case.
    EXPECT_EQ((std::vector<std::wstring>{L"Install,USB\\VID_3A7E&PID_0038", L"Install,USB\\VID_3A7E&PID_0039",
                                         L"%Unknown%,100%,Korvel"}),
              Texts(*devices));
    EXPECT_EQ(L"Aurin Tessaly", devices->lines[0].key);
    EXPECT_EQ(9, devices->lines[1].lineNumber);

    const CInfSection* addReg = file.FindSection(L"Install.HW.AddReg");
    ASSERT_NE(nullptr, addReg);
    // The outer quotes are dropped, doubled ones become a single quote, and a semicolon inside
    // quotes is text, not a comment.
    EXPECT_EQ((std::vector<std::wstring>{L"HKR,,DeviceInterfaceGUIDs,0x10000,{C5628357-7AD6-479C-B504-C3014A938769}",
                                         L"HKR,,Quoted,,a \"b\" ; c"}),
              Texts(*addReg));
    EXPECT_FALSE(addReg->lines[0].hasKey);
}

TEST(InfFile, KeepsBlanksInsideQuotesAndHandlesEmptyFields)
{
    // Four lines, four shapes: a key with three fields, the middle one empty; a bare word; a key
    // with no fields at all; and a quoted empty string, which does count as one field.
    const CInfFile file = Parsed("[S]\nk = \"  padded  \" , ,last\nbare\nempty =\n\"\"\n");
    const CInfSection& section = file.Section(0);
    ASSERT_EQ(4u, section.lines.size());
    EXPECT_EQ((std::vector<std::wstring>{L"  padded  ", L"", L"last"}), section.lines[0].fields);
    EXPECT_EQ(L"bare", section.lines[1].Text());
    EXPECT_TRUE(section.lines[2].hasKey);
    EXPECT_TRUE(section.lines[2].fields.empty());
    EXPECT_EQ(std::vector<std::wstring>{L""}, section.lines[3].fields);
}

TEST(InfFile, DecodesUtf16WithByteOrderMarkAndUtf8)
{
    const std::wstring expected = L"Ger\u00e4t";
    std::string utf16 = "\xFF\xFE";
    // The range covers the literal's terminating zero, hence the break. Each character fits in one
    // UTF-16 unit and is written low byte first, as the mark FF FE announces.
    for (wchar_t c : L"[S]\nName = Ger\u00e4t\n") {
        if (c == 0)
            break;
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    std::wstring value;
    ASSERT_TRUE(Parsed(utf16).FindValue(L"S", L"Name", &value));
    EXPECT_EQ(expected, value);
    // The mark has to be dropped before parsing, or the first line would not begin with a bracket.
    ASSERT_TRUE(Parsed("\xEF\xBB\xBF[S]\nName = Ger\xC3\xA4t\n").FindValue(L"S", L"Name", &value));
    EXPECT_EQ(expected, value);
}

TEST(InfFile, MalformedFilesAreRefusedWithTheLine)
{
    // The last text is the two-byte mark plus one byte, three in all. It fails while being
    // decoded, before there are lines to count, so its message names none.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"[Version]\nSignature = \"$Windows NT$\n", "line 2: unterminated quoted string"},
        {"; comment\n[Version\n", "line 2: section name without ']'"},
        {"Signature = x\n[Version]\n", "line 1: line outside any section"},
        {"[Version]\n[ ]\n", "line 2: empty section name"},
        {"[Version] x\n", "line 1: text after the section name"},
        {"\xFF\xFE[", "UTF-16 text with an odd number of bytes"},
    };
    for (const auto& test : cases) {
        CInfFile file;
        std::string error;
        EXPECT_FALSE(CInfFile::Load(test.text, &file, &error)) << test.text;
        EXPECT_EQ(test.error, error) << test.text;
    }

    // A megabyte of strings used seventeen times grows past the limit.
    std::string expanding = "[S]\n";
    // Sixteen uses of 2^20 characters make exactly 16M, so the seventeenth is the one that goes
    // over.
    for (int i = 0; i < 17; ++i)
        expanding += "%x%";
    expanding += "\n[Strings]\nx = " + std::string(1 << 20, 'y') + "\n";
    CInfFile file;
    std::string error;
    EXPECT_FALSE(CInfFile::Load(expanding, &file, &error));
    EXPECT_EQ("line 2: strings expand beyond 16M characters", error);
}

TEST(WideText, RoundTripsAndReplacesInvalidSequences)
{
    EXPECT_EQ("Ger\xC3\xA4t \xF0\x9F\x8E\xB9", ToUtf8(ToWide("Ger\xC3\xA4t \xF0\x9F\x8E\xB9")));
    // C0 AF and the cut E2 82 each give a single replacement character, not one for each byte.
    EXPECT_EQ(L"a\uFFFDb\uFFFD", ToWide("a\xC0\xAF"
                                        "b\xE2\x82"));
    EXPECT_TRUE(EqualsIgnoringCase(L"USB\\Vid_3a7e", L"usb\\VID_3A7E"));
    // A common prefix is not enough; the lengths must match too.
    EXPECT_FALSE(EqualsIgnoringCase(L"USB", L"USB1"));
}

}  // namespace
