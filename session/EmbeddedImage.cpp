#include "EmbeddedImage.h"

#include "ResourceIds.h"
#include "platform/resources/Resource.h"

#include <cstdint>

std::optional<EmbeddedImage> FindEmbeddedImage()
{
    const auto image = Platform::FindResource(ResourceIds::kImageType, ResourceIds::kImageId);
    // The window keeps the size as a signed 32-bit number.
    if (!image || image->size > static_cast<size_t>(INT32_MAX))
        return std::nullopt;
    return EmbeddedImage{image->data, static_cast<uint32_t>(image->size)};
}
