/*
 * Generates repeatable test bytes from a seed by first filling eight motif chunks, then appending
 * fresh or repeated chunks until the length is reached. The order of the generator's draws decides
 * the output, so an added or moved draw changes the content for a given seed.
 */
#include "SyntheticContent.h"

#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>

namespace Kappel {

namespace {

constexpr size_t kChunk = 64;
constexpr size_t kMotifCount = 8;

using Chunk = std::array<uint8_t, kChunk>;

// Raw engine output only: the standard fixes std::mt19937's sequence, but not
// that of its distributions.
void Fill(Chunk* chunk, std::mt19937& random)
{
    for (uint8_t& byte : *chunk)
        byte = static_cast<uint8_t>(random() >> 24);
}

}  // namespace

std::vector<uint8_t> SyntheticContent(size_t length, uint32_t seed, double randomShare)
{
    // Written as a negation so that NaN is rejected too.
    if (!(randomShare >= 0.0 && randomShare <= 1.0))
        throw std::invalid_argument("randomShare must lie between 0 and 1");
    std::mt19937 random(seed);
    std::array<Chunk, kMotifCount> motifs;
    for (Chunk& motif : motifs)
        Fill(&motif, random);

    // Scaled to 2^32: a share of 0.25 gives 1073741824. A share of 1 gives 4294967296, above every
    // draw, hence the 64 bits.
    const auto threshold = static_cast<uint64_t>(randomShare * 4294967296.0);
    std::vector<uint8_t> content;
    content.reserve(length);
    Chunk chunk;
    while (content.size() < length) {
        if (random() < threshold)
            Fill(&chunk, random);
        else
            chunk = motifs[random() % kMotifCount];
        // The last chunk is cut to fit: length 100 takes 64 bytes, then 36.
        const size_t take = std::min(kChunk, length - content.size());
        content.insert(content.end(), chunk.begin(), chunk.begin() + static_cast<long>(take));
    }
    return content;
}

}  // namespace Kappel
