#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

// The record of one session of either front end, kept so that a user can
// send it to support after a failed update: one time-stamped line per entry,
// naming the process that wrote it, written through at once so that it
// survives a crash. By default each session gets a new file in
// SessionLogDirectory() and old ones are removed there by
// RemoveOldSessionLogs(); a chosen file is appended to instead, and only a
// regular file is taken. The session holds a shared lock on its file for as
// long as it lives. A log that cannot be written never stops an update: it
// says why in Problem() and writes nothing more. GUI thread only.
class CSessionLog {
public:
    // A log that was named to a user must still be there when they look for
    // it, even after a batch of many runs: the newest kKeptLogs always stay,
    // and an older one goes only once it is older than kKeptDays.
    static constexpr size_t kKeptLogs = 100;
    static constexpr int kKeptDays = 30;

    // chosenFile empty: a new file in SessionLogDirectory(), its name ending
    // in the instrument's serial number when one is given (several sessions
    // of one process start in the same millisecond).
    explicit CSessionLog(const std::string& chosenFile = {}, const std::string& serialNumber = {});
    ~CSessionLog();
    CSessionLog(const CSessionLog&) = delete;
    CSessionLog& operator=(const CSessionLog&) = delete;

    // One line: the time stamp, the process, what kind of entry, the text. A
    // text of several lines is written as several entries of the same kind.
    // The texts carry what instruments and the system said: their other
    // control characters and bytes that are no UTF-8 are written as \xNN.
    void Write(const std::string& kind, const std::string& text);

    // Hears once of what Problem() says: at once of a problem already there
    // (the log could not be opened, or its first lines not written), or
    // later from the Write that fails when the log stops taking lines (a
    // full disk).
    void SetProblemSink(std::function<void(const std::string& problem)> sink);

    // The file written, as an absolute path; empty when nothing was
    // written.
    const std::string& Path() const { return path; }
    // Why nothing (or not everything) is written; empty while all is well.
    const std::string& Problem() const { return problem; }
    // Why the file named by Path() lacks the session's later lines ("No
    // space left on device"); empty while it takes every line.
    const std::string& Incomplete() const { return incomplete; }

private:
    void OpenNewFile(const std::string& directory, const std::string& serialNumber);
    void OpenChosenFile(const std::string& chosenFile);
    void Take(int opened);
    void Fail(const std::string& what, const std::string& why);
    void StopWriting(int error);

    int descriptor = -1;
    // Whether any line reached the file.
    bool written = false;
    std::string path;
    std::string problem;
    std::string incomplete;
    std::function<void(const std::string&)> problemSink;
};

// $XDG_STATE_HOME/tessaly-os-update, or ~/.local/state/tessaly-os-update when
// XDG_STATE_HOME is unset or not an absolute path; empty without a home.
std::string SessionLogDirectory();

// Removes the session logs in directory that nobody can still need, judged
// at `now`: a log goes only when CSessionLog::kKeptLogs newer ones are there,
// it was last written more than CSessionLog::kKeptDays ago, and no running
// session holds its lock. A log dated after `now` (written while the
// clock was ahead) is dated `now` from then on, so that its age counts from
// the first time it was seen. Only files named as the session's own are
// looked at; anything else in the directory is left alone.
void RemoveOldSessionLogs(const std::string& directory, std::chrono::system_clock::time_point now);
