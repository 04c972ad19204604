/*
 * Reads and writes whole files in binary mode. Both functions return false on failure and only
 * then set error; after a failed read, bytes may hold part of the file and must not be used.
 */
#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace ImageTool {

namespace {

std::string Failure(const char* what, const std::filesystem::path& path, int error)
{
    return std::string("cannot ") + what + " " + path.string() + ": " + std::strerror(error);
}

}  // namespace

bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = Failure("read", path, errno);
        return false;
    }
    bytes->clear();
    char buffer[64 * 1024];
    // The last read usually comes up short and ends the loop; gcount still tells how many bytes it
    // delivered.
    while (file) {
        file.read(buffer, sizeof buffer);
        bytes->insert(bytes->end(), buffer, buffer + file.gcount());
        // Checked after each block, so an endless input stops at most 64 KiB past the limit; a
        // file of exactly kMaxFileSize passes.
        if (bytes->size() > kMaxFileSize) {
            *error = "cannot read " + path.string() + ": larger than " + std::to_string(kMaxFileSize) + " bytes";
            return false;
        }
    }
    // Reaching the end also sets failbit, so only bad() marks a real read error.
    if (file.bad()) {
        *error = Failure("read", path, errno);
        return false;
    }
    return true;
}

bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered data, so a late write error shows up in the test below.
    if (file)
        file.close();
    if (!file) {
        *error = Failure("write", path, errno);
        return false;
    }
    return true;
}

}  // namespace ImageTool
