#include "PrivateTempDirectory.h"

#include "Caller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace Platform {

namespace {

// Root's files go where no caller chose: in a directory the caller owns, it
// could swap root's private directory for one of its own between the write
// and the reads.
std::string TempBase()
{
    const char* base = std::getenv("TMPDIR");
    if (ActsOnSomeoneElsesBehalf() || base == nullptr || *base != '/')
        return "/tmp";
    return base;
}

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

int WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

}  // namespace

CPrivateTempDirectory::CPrivateTempDirectory(const std::string& prefix)
{
    std::string pattern = TempBase() + "/" + prefix + "XXXXXX";
    // mkdtemp puts the final name into pattern itself; on failure path stays empty, so the
    // destructor has nothing to remove.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = errno;
        return;
    }
    path = pattern;
    // Files are created relative to the directory we made, whatever happens
    // to its name afterwards.
    directoryFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directoryFd < 0)
        error = errno;
}

CPrivateTempDirectory::~CPrivateTempDirectory()
{
    if (directoryFd >= 0)
        ::close(directoryFd);
    if (!path.empty()) {
        // remove_all removes links themselves, never what they point to.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

int CPrivateTempDirectory::WriteNewFile(const std::string& name, const uint8_t* data, size_t size, mode_t mode)
{
    if (directoryFd < 0)
        return error != 0 ? error : EBADF;
    if (!IsPlainFileName(name))
        return EINVAL;
    // O_EXCL makes an existing name fail here, before the unlink below, so a file that was there
    // already is kept.
    const int fd = ::openat(directoryFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    // The umask may have taken bits away; the caller asked for this mode.
    int result = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (result == 0)
        result = WriteAll(fd, data, size);
    // close can be the first to report a failed write, so its error counts, unless an earlier one
    // is already in result.
    if (::close(fd) != 0 && result == 0)
        result = errno;
    if (result != 0)
        ::unlinkat(directoryFd, name.c_str(), 0);
    return result;
}

}  // namespace Platform
