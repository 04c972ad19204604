/*
 * Packs one to four files into a container by appending them after a zeroed header while noting
 * where each starts, then writing the entries. Files of 100 and 50 bytes get offsets 32 and 132.
 */
#include "CabFileWriter.h"

#include "CabFile.h"
#include "protocol/streams/BitStream.h"

#include <limits>
#include <stdexcept>

namespace Kappel {

std::vector<uint8_t> WriteCabFile(const std::vector<std::vector<uint8_t>>& files)
{
    if (files.empty() || files.size() > CCabFile::kEntryCount)
        throw std::invalid_argument("a container holds one to four files");

    std::vector<uint8_t> container(CCabFile::kHeaderSize, 0);
    std::vector<uint32_t> offsets;
    for (const std::vector<uint8_t>& file : files) {
        // An empty file would be written as an absent entry and silently lost.
        if (file.empty())
            throw std::invalid_argument("a container entry must not be empty");
        // Limiting the end of the file also limits its offset and size, so the casts to 32 bits
        // lose nothing.
        if (container.size() + file.size() > std::numeric_limits<uint32_t>::max())
            throw std::invalid_argument("the container does not fit in 32-bit offsets");
        offsets.push_back(static_cast<uint32_t>(container.size()));
        container.insert(container.end(), file.begin(), file.end());
    }

    // Created only after the last append, since growing the vector may move the bytes the stream
    // writes to.
    CBitStreamO header(container.data(), static_cast<int32_t>(CCabFile::kHeaderSize * 8));
    for (size_t i = 0; i < files.size(); ++i) {
        header.WriteDWord(offsets[i]);
        header.WriteDWord(static_cast<uint32_t>(files[i].size()));
    }
    return container;
}

}  // namespace Kappel
