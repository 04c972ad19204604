/*
 * Holds the identification results of one device as plain values behind getters and setters, with
 * static helpers that name three of the numeric ones. Nothing is validated or locked here: the
 * setters store what they are given, and the values mean something only after identification has
 * copied its results in. Until then the defaults below show.
 */
#pragma once

#include <cstdint>
#include <string>

namespace Dromund::USB {

// Everything known about one instrument the USB layer found: its identifiers
// and strings, and what it reports about itself through vendor requests.
// Identification fills it; the manager keeps one per device slot.
class CUSBDeviceInfo {
public:
    // The slot number is fixed here; there is no setter for it.
    explicit CUSBDeviceInfo(uint8_t slot);

    int32_t GetInterfaceFunction() const { return interfaceFunction; }
    uint16_t GetInterfaceNumber() const { return interfaceNumber; }
    uint16_t GetVendorValue0() const { return vendorValue0; }
    uint16_t GetHardwareRevision() const { return hardwareRevision; }
    uint16_t GetFirmwareKind() const { return firmwareKind; }
    uint16_t GetBuildKind() const { return buildKind; }
    // The string getters return references into this object, so a caller that keeps the text
    // beyond the object's life or the next setter call has to copy it.
    const std::wstring& GetVendorString() const { return vendorString; }
    uint16_t GetVendorId() const { return vendorId; }
    int32_t GetProductId() const { return productId; }
    uint16_t GetVendorValue4() const { return vendorValue4; }
    uint16_t GetVendorValue5() const { return vendorValue5; }
    uint32_t GetBufferSize() const { return bufferSize; }
    bool GetHasEventChannel() const { return hasEventChannel; }
    const std::wstring& GetInterfaceType() const { return interfaceType; }
    const std::wstring& GetManufacturer() const { return manufacturer; }
    const std::wstring& GetDescription() const { return description; }
    const std::wstring& GetSerialNumber() const { return serialNumber; }
    uint8_t GetSlot() const { return slot; }
    bool GetLimitedDriver() const { return limitedDriver; }
    bool GetInUse() const { return inUse; }

    void SetInterfaceFunction(int32_t value) { interfaceFunction = value; }
    void SetInterfaceNumber(uint16_t value) { interfaceNumber = value; }
    void SetVendorValue0(uint16_t value) { vendorValue0 = value; }
    void SetHardwareRevision(uint16_t value) { hardwareRevision = value; }
    void SetFirmwareKind(uint16_t value) { firmwareKind = value; }
    void SetBuildKind(uint16_t value) { buildKind = value; }
    void SetVendorString(const std::wstring& value) { vendorString = value; }
    void SetVendorId(uint16_t value) { vendorId = value; }
    void SetProductId(int32_t value) { productId = value; }
    void SetVendorValue4(uint16_t value) { vendorValue4 = value; }
    void SetVendorValue5(uint16_t value) { vendorValue5 = value; }
    void SetBufferSize(uint32_t value) { bufferSize = value; }
    void SetHasEventChannel(bool value) { hasEventChannel = value; }
    void SetInterfaceType(const std::wstring& value) { interfaceType = value; }
    void SetManufacturer(const std::wstring& value) { manufacturer = value; }
    void SetDescription(const std::wstring& value) { description = value; }
    void SetSerialNumber(const std::wstring& value) { serialNumber = value; }
    void SetLimitedDriver(bool value) { limitedDriver = value; }
    void SetInUse(bool value) { inUse = value; }

    // "Main", "Trace", "DSP Monitor"; "OS", "Test", "Update"; "Release",
    // "Debug", "Checked"; any other value "Unknown (N)".
    static std::wstring InterfaceFunctionName(int32_t value);
    // Takes a wider type than the stored field, so the 16-bit getter's result can be passed
    // unchanged.
    static std::wstring FirmwareKindName(uint32_t value);
    static std::wstring BuildKindName(uint32_t value);

private:
    // -1 is outside the named functions and reads as "Unknown (-1)".
    int32_t interfaceFunction = -1;
    uint16_t interfaceNumber = 0;
    // Answer to vendor request 0. The next three fields take the answers to requests 1, 2 and 3;
    // identification stores 0xFFFF for one that stayed unanswered.
    uint16_t vendorValue0 = 0;
    uint16_t hardwareRevision = 0;
    uint16_t firmwareKind = 0;
    uint16_t buildKind = 0;
    std::wstring vendorString;
    uint16_t vendorId = 0;
    // Wider than the 16-bit USB product ID, so that -1 cannot collide with a real one.
    int32_t productId = -1;
    uint16_t vendorValue4 = 0;
    uint16_t vendorValue5 = 0;
    // 0 also after identification, when the device gave no acceptable frame size.
    uint32_t bufferSize = 0;
    // The driver's default, switched off for certain products when the results are copied in.
    bool hasEventChannel = false;
    std::wstring interfaceType;
    std::wstring manufacturer;
    std::wstring description;
    std::wstring serialNumber;
    uint8_t slot;
    // Set when the legacy driver answers no queries beyond its name; the other values are then the
    // driver table's defaults, not the device's answers.
    bool limitedDriver = false;
    // Not touched by the copying of identification results.
    bool inUse = false;
};

}  // namespace Dromund::USB
