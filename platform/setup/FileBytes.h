#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Dromund::Setup {

// Whole-file reads and writes that report errno values, as the setup layer's
// callers log them. A file longer than `limit` gives EFBIG and is not read.
int ReadFileBytes(const std::filesystem::path& path, std::string& bytes, size_t limit);

// Writes to a file that must not exist yet (O_EXCL): EEXIST when it does.
int WriteNewFile(const std::filesystem::path& path, std::string_view bytes);

// One write to a file that must exist, such as a sysfs attribute. Sysfs
// ignores the offset, so appending changes nothing there and lets a fake tree
// keep every write in order.
int AppendToFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace Dromund::Setup
