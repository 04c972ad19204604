#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kappel {

// Deterministic stand-in content for image sections: 64-byte chunks that are
// either fresh pseudo-random bytes (a share of randomShare, 0 to 1) or copies
// of a few recurring chunks, so a compressor shrinks the content to roughly
// that share. The same length, seed and share always give the same bytes.
std::vector<uint8_t> SyntheticContent(size_t length, uint32_t seed, double randomShare);

}  // namespace Kappel
