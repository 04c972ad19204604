#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

namespace ImageTool {

// Everything the readers see in an image, as one JSON object: the
// container's entries, entry 0's header and sections, whether the image is
// valid and, when not, which check failed and the text the program shows.
nlohmann::ordered_json DescribeImage(const uint8_t* data, size_t size);

}  // namespace ImageTool
