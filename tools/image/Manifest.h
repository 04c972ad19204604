#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ImageTool {

// Builds the container a JSON manifest describes (format in README.md,
// "The image tool"). Content files are found relative to the manifest's
// directory. Throws std::runtime_error naming the offending field or file.
std::vector<uint8_t> PackManifest(const std::filesystem::path& manifest);

// The same for a manifest's text as read from the file manifest.
std::vector<uint8_t> PackManifestText(const std::vector<uint8_t>& text, const std::filesystem::path& manifest);

}  // namespace ImageTool
