#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Platform {

// Bytes linked into the executable at build time (tessaly_embed_resource in
// EmbedResource.cmake). Read-only and alive for the whole run; never copied.
struct ResourceBytes {
    const uint8_t* data;
    size_t size;
};

// The resource of this type and id, or nothing when the executable carries
// none; the caller reports that. Safe from any thread once main() has begun.
std::optional<ResourceBytes> FindResource(std::string_view type, int id);

// Made by the generated code of each embedded resource, during static
// initialisation, before any lookup can run.
class CResourceRegistration {
public:
    CResourceRegistration(const char* type, int id, const uint8_t* begin, const uint8_t* end);
};

}  // namespace Platform
