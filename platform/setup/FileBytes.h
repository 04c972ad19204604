#pragma once

#include <sys/types.h>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Platform::Setup {

// Whether a read goes through a symbolic link in the file's own place. Files
// of the driver store are read with Refuse (ELOOP for a link), so that a link
// planted there cannot make a tool running as root read something else.
enum class Links { Follow, Refuse };

// Whole-file reads and writes that report errno values, as the setup layer's
// callers log them. A file longer than `limit` gives EFBIG and is not read.
int ReadFileBytes(const std::filesystem::path& path, std::string* bytes, size_t limit, Links links = Links::Follow);

// Writes to a file that must not exist yet (O_EXCL, so never through a
// link): EEXIST when it does. The file gets exactly `mode`, whatever the
// umask.
int WriteNewFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Makes the directory and its missing parents; each directory made gets
// exactly `mode`, whatever the umask. 0 when it exists already.
int MakeDirectories(const std::filesystem::path& path, mode_t mode);

// One write to a file that must exist, such as a sysfs attribute. Sysfs
// ignores the offset, so appending changes nothing there and lets a fake tree
// keep every write in order.
int AppendToFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace Platform::Setup
