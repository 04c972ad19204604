#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Platform {

// How a child process ended.
struct ChildExit {
    int startError = 0;   // errno value when it could not be started; then nothing else holds
    bool exited = false;  // it returned from main or called exit
    int status = 0;       // its exit status when it exited, else the signal that ended it
    std::string errors;   // what it wrote on its standard error, when that was captured
};

// Starts arguments[0] (a path, never looked up in $PATH) with these
// arguments and this process's environment, in workingDirectory when one is
// given, and waits for it to end however long that takes. Blocks the
// calling thread.
ChildExit RunAndWait(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory = {});

// The same, with the child's standard error read into ChildExit::errors (the
// first 64 KB of it) instead of going to this process's.
ChildExit RunAndWaitCapturingErrors(const std::vector<std::string>& arguments,
                                    const std::filesystem::path& workingDirectory = {});

// The program name from the first of directories that holds it as a regular
// file owned by root, executable and writable by root alone: something this
// process may hand to the superuser to run. Empty when none does.
std::filesystem::path FindRootOwnedProgram(const std::string& name,
                                           const std::vector<std::filesystem::path>& directories);

// A program of the operating system itself, from /usr/bin, /bin, /usr/sbin
// or /sbin in that order (never from $PATH, since what it finds may run with
// the superuser's rights); empty when none of them has it.
std::filesystem::path FindSystemProgram(const std::string& name);

}  // namespace Platform
