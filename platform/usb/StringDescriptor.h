#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform::USB {

// A USB string descriptor for a UTF-8 text: length byte, type 3, UTF-16LE.
// Texts longer than a descriptor can hold (126 characters) are cut.
std::vector<uint8_t> EncodeStringDescriptor(const std::string& text);

// A device's texts as UTF-8. Both end at the first NUL, as devices pad
// their texts with it; other control characters become U+FFFD.
// UTF-16LE code units: an odd last byte is ignored and unpaired surrogates
// become U+FFFD.
std::string DecodeUtf16Le(const uint8_t* bytes, size_t length);

// Single-byte text (ISO 8859-1, the legacy drivers' code page).
std::string DecodeLatin1(const uint8_t* bytes, size_t length);

}  // namespace Platform::USB
