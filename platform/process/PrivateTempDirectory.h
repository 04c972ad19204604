#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace Platform {

// A directory of this process's own under $TMPDIR (or /tmp, always for a
// process on someone else's behalf), made with mkdtemp: mode 0700, so no
// other local user can look into it, plant a file in it or swap one. Files go in only as new files, never through a
// link. The directory and everything in it are removed when the object goes. One thread at a time.
class CPrivateTempDirectory {
public:
    // The directory's name starts with prefix; Error() tells whether it
    // could be made.
    explicit CPrivateTempDirectory(const std::string& prefix);
    ~CPrivateTempDirectory();

    CPrivateTempDirectory(const CPrivateTempDirectory&) = delete;
    CPrivateTempDirectory& operator=(const CPrivateTempDirectory&) = delete;

    // 0, or the errno value of the failure to make the directory.
    int Error() const { return error; }
    const std::filesystem::path& Path() const { return path; }

    // Creates the file name (a plain name, no slash) in the directory with
    // exactly this mode and writes size bytes into it. The file must not
    // exist yet, not even as a link. 0, or an errno value: EEXIST for
    // anything already under that name, EINVAL for a name that is not a
    // plain file name; a partly written file is removed again.
    int WriteNewFile(const std::string& name, const uint8_t* data, size_t size, mode_t mode);

private:
    std::filesystem::path path;
    int directoryFd = -1;
    int error = 0;
};

}  // namespace Platform
