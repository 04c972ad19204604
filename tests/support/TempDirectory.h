/*
 * Gives a test a fresh directory of its own, with helpers that write and read files by a path
 * relative to it.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace TestSupport {

// A private directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes.
class TempDirectory {
public:
    TempDirectory()
    {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp overwrites the six X characters in place, so
        // pattern then holds the real name.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessaly-test-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDirectory()
    {
        // The overload taking an error code reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Path() const { return path; }

    // Writes `content` to the relative path, creating its directories.
    std::filesystem::path Write(const std::filesystem::path& relative, const std::string& content) const
    {
        const std::filesystem::path file = path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    std::string Read(const std::filesystem::path& relative) const
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream file(path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path;
};

}  // namespace TestSupport
