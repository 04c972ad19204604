#pragma once

namespace UmockdevTest {

// umockdev's emulation lives in a preloaded library: a program started
// without it starts itself again with it (and tells AddressSanitizer not to
// mind the preload coming first). Returns only when the preload is in place.
void EnsureUmockdevPreload(char** argv);

}  // namespace UmockdevTest
