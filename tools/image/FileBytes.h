#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ImageTool {

// Larger than any OS image the program carries; keeps `info /dev/zero` from
// reading forever.
constexpr uintmax_t kMaxFileSize = 256u * 1024 * 1024;

// Whole-file reads and writes; false with a message naming the file and the
// reason when they fail.
bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error);
bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace ImageTool
