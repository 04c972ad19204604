/*
 * Reads, creates and appends to whole files through raw descriptors and returns failures as errno
 * values. CFileDescriptor closes the descriptor as the function returns, after the return value
 * has been taken from errno, so closing cannot change the reported error. Both writers end in
 * WriteAll, which copes with interrupted and short writes.
 */
#include "FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace Platform::Setup {

namespace {

// Closes the descriptor on every way out.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : fd(fd) {}
    ~CFileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write may take fewer bytes than asked; the rest goes in the next round.
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return 0;
}

}  // namespace

int ReadFileBytes(const std::filesystem::path& path, std::string* bytes, size_t limit, Links links)
{
    CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0)));
    if (file.Get() < 0)
        return errno;
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    // Cleared once the file is open and known not to be a directory. After EFBIG or a read error
    // it holds the bytes read so far.
    bytes->clear();
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(file.Get(), chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (count == 0)
            return 0;
        // Checked before appending, so the string never grows past limit; a file of exactly limit
        // bytes passes.
        if (bytes->size() + static_cast<size_t>(count) > limit)
            return EFBIG;
        bytes->append(chunk, static_cast<size_t>(count));
    }
}

int WriteNewFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode)
{
    CFileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (file.Get() < 0)
        return errno;
    // The umask may have taken bits from mode at open, so they are set again before any content is
    // written.
    if (::fchmod(file.Get(), mode) != 0)
        return errno;
    return WriteAll(file.Get(), bytes);
}

int MakeDirectories(const std::filesystem::path& path, mode_t mode)
{
    // Grows by one component at a time: a/b/c makes a, then a/b, then a/b/c. Directories that
    // exist already keep their mode.
    std::filesystem::path made;
    for (const std::filesystem::path& part : path) {
        made /= part;
        if (::mkdir(made.c_str(), mode) == 0) {
            if (::chmod(made.c_str(), mode) != 0)
                return errno;
        } else if (errno != EEXIST) {
            return errno;
        }
    }
    // mkdir also gives EEXIST for a plain file, so the full path must still prove to be a
    // directory.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return errno;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

int AppendToFile(const std::filesystem::path& path, std::string_view bytes)
{
    CFileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (file.Get() < 0)
        return errno;
    return WriteAll(file.Get(), bytes);
}

}  // namespace Platform::Setup
