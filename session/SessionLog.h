#pragma once

#include <cstdio>
#include <string>

// The record of one session of either front end, kept so that a user can
// send it to support after a failed update: one time-stamped line per entry,
// written through at once so that it survives a crash. By default each
// session gets a new file in SessionLogDirectory(), of which the newest
// kKeptLogs stay; a chosen file is appended to instead. A log that cannot
// be written never stops an update: it says why in Problem() and writes
// nothing. GUI thread only.
class CSessionLog {
public:
    static constexpr size_t kKeptLogs = 10;

    // chosenFile empty: a new file in SessionLogDirectory().
    explicit CSessionLog(const std::string& chosenFile = {});
    ~CSessionLog();
    CSessionLog(const CSessionLog&) = delete;
    CSessionLog& operator=(const CSessionLog&) = delete;

    // One line: the time stamp, what kind of entry, the text. A text of
    // several lines is written as several entries of the same kind.
    void Write(const std::string& kind, const std::string& text);

    // The file written, as an absolute path; empty when nothing was
    // written.
    const std::string& Path() const { return path; }
    // Why nothing (or not everything) is written; empty while all is well.
    const std::string& Problem() const { return problem; }

private:
    void OpenNewFile(const std::string& directory);
    void RemoveOldLogs(const std::string& directory);
    void Fail(const std::string& what, int error);

    std::FILE* file = nullptr;
    // Whether any line reached the file.
    bool written = false;
    std::string path;
    std::string problem;
};

// $XDG_STATE_HOME/tessaly-os-update, or ~/.local/state/tessaly-os-update when
// XDG_STATE_HOME is unset or not an absolute path; empty without a home.
std::string SessionLogDirectory();
