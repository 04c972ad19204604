#include "Resource.h"

#include <string>
#include <vector>

namespace Platform {

namespace {

struct Registered {
    std::string type;
    int id;
    ResourceBytes bytes;
};

// A function-local table, so registrations from any translation unit find it
// constructed whatever the order of static initialisation.
std::vector<Registered>& Registry()
{
    static std::vector<Registered> registry;
    return registry;
}

}  // namespace

CResourceRegistration::CResourceRegistration(const char* type, int id, const uint8_t* begin, const uint8_t* end)
{
    const auto size = static_cast<size_t>(reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(begin));
    Registry().push_back({type, id, {begin, size}});
}

std::optional<ResourceBytes> FindResource(std::string_view type, int id)
{
    for (const Registered& resource : Registry()) {
        if (resource.type == type && resource.id == id)
            return resource.bytes;
    }
    return std::nullopt;
}

}  // namespace Platform
