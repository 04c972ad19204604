#pragma once

#include <cstdint>

namespace Platform::USB {

// The byte-level device I/O controls of the maker's older kernel drivers
// (buffered, device type 0x22, any access). Registering and unregistering
// the event-queue event are typed operations of the device file instead,
// because an event object cannot travel as bytes here.
constexpr uint32_t kControlTakeEventRecord = 0x22200C;    // out: up to 16 bytes, 0 when empty
constexpr uint32_t kControlDriverName = 0x222080;         // out: up to 255 single-byte chars
constexpr uint32_t kControlManufacturerIndex = 0x2220C0;  // out: 1 byte
constexpr uint32_t kControlProductIndex = 0x2220C4;       // out: 1 byte
constexpr uint32_t kControlSerialNumberIndex = 0x2220C8;  // out: 1 byte
constexpr uint32_t kControlInterfaceIndex = 0x2220CC;     // out: 1 byte
constexpr uint32_t kControlInterfaceNumber = 0x2220D0;    // out: 2 bytes
constexpr uint32_t kControlTransfer = 0x222100;           // in: SETUP packet; out: data stage

constexpr size_t kEventRecordSize = 16;
constexpr size_t kDriverNameCapacity = 255;

}  // namespace Platform::USB
