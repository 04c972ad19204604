// Arbitrary bytes as what the session log is handed: the instrument's serial
// number, which names the log's file, and entries whose texts carry what
// the instrument and the system said (names and serial numbers with control
// characters, bytes that are no UTF-8, texts of any length). Input: serial
// number length (1) and bytes, then entries until the input ends, each: kind
// (1, one of the kinds the program writes), length (2, big-endian) and text.
// What the log promises, besides not crashing:
// - its file is in the log directory and named as the session's own: once
//   old, the removal of old logs takes it;
// - the file is whole UTF-8 without control characters but the line ends;
// - every line is one entry's: the time stamp, the process, the kind, then
//   one line of the text; an entry has as many lines as its text;
// - a text without a backslash reads back as it was given, with the bytes
//   that could not stand as they are written \xNN.
#include "CleanText.h"
#include "FuzzInput.h"

#include "session/SessionLog.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

using FuzzTest::CFuzzInput;
using FuzzTest::IsCleanText;
using FuzzTest::Require;

const char* const kKinds[] = {"start",   "connect", "disconnect", "text",  "error",
                              "warning", "next",    "progress",   "state", "result"};

// A state directory of its own, so that the machine's logs stay untouched,
// holding as many newer logs as are always kept.
const std::string& LogDirectory()
{
    static const std::string directory = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/tessaly-fuzz-log-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        ::setenv("XDG_STATE_HOME", pattern.c_str(), 1);
        for (size_t i = 0; i < CSessionLog::kKeptLogs; ++i)
            CSessionLog({}, "KEPT-" + std::to_string(i)).Write("start", "kept");
        return SessionLogDirectory();
    }();
    return directory;
}

struct Entry {
    std::string kind;
    std::string text;
};

// The text's lines as the log writes them: a last line break ends the text
// rather than starting an empty line.
std::vector<std::string> Lines(const std::string& text)
{
    const std::string body = !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = body.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(body.substr(start, end - start));
    lines.push_back(body.substr(start));
    return lines;
}

std::string Unescaped(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\x") == 0 && i + 4 <= text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

void CheckFile(const std::string& path, const std::vector<Entry>& entries)
{
    std::ifstream file(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Require(content.empty() || content.back() == '\n', "the log ends with a whole line");
    std::vector<std::string> logged = Lines(content);
    if (logged.size() == 1 && logged.front().empty())
        logged.clear();
    static const std::regex kTimeStamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
    std::string process = std::to_string(getpid());
    process.resize(std::max<size_t>(process.size(), 7), ' ');
    size_t next = 0;
    for (const Entry& entry : entries) {
        for (const std::string& line : Lines(entry.text)) {
            Require(next < logged.size(), "every line of an entry is logged");
            const std::string& written = logged[next++];
            Require(IsCleanText(written), "a log line is clean UTF-8");
            std::smatch stamp;
            Require(std::regex_search(written, stamp, kTimeStamp, std::regex_constants::match_continuous),
                    "a log line starts with its time stamp");
            std::string kind = entry.kind;
            kind.resize(std::max<size_t>(kind.size(), 10), ' ');
            const std::string prefix = stamp.str() + "  " + process + " " + kind + " ";
            Require(written.compare(0, prefix.size(), prefix) == 0, "a log line names its process and its kind");
            if (line.find('\\') == std::string::npos)
                Require(Unescaped(written.substr(prefix.size())) == line, "a text reads back as it was given");
        }
    }
    Require(next == logged.size(), "nothing but the entries is logged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& directory = LogDirectory();
    CFuzzInput input(data, size);
    const std::vector<uint8_t> serial = input.Bytes(input.Byte());
    std::vector<Entry> entries;
    std::filesystem::path path;
    {
        CSessionLog log({}, std::string(serial.begin(), serial.end()));
        Require(log.Problem().empty(), "a log in a writable directory is written");
        path = log.Path();
        Require(path.parent_path() == directory, "the log is in the log directory");
        while (!input.AtEnd()) {
            const std::string kind = kKinds[input.Byte() % std::size(kKinds)];
            const std::vector<uint8_t> text = input.Bytes(input.BigEndianWord());
            entries.push_back({kind, std::string(text.begin(), text.end())});
            log.Write(entries.back().kind, entries.back().text);
        }
        CheckFile(log.Path(), entries);
    }
    // Removal finds the file by its name: a year old, with the newest
    // kKeptLogs besides it, it must go.
    std::filesystem::last_write_time(path,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    RemoveOldSessionLogs(directory, std::chrono::system_clock::now());
    Require(!std::filesystem::exists(path), "an old session's log is removed as one");
    return 0;
}
