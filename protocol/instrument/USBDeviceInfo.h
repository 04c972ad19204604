#pragma once

#include "protocol/instrument/DeviceFilter.h"

#include <cstdint>
#include <string>

namespace Dromund::USB {

// What identification learned about the device of one slot. Texts are UTF-8.
// Written by identification on the GUI thread before the device is
// announced; afterwards only `inUse` changes, on the GUI thread.
class CUSBDeviceInfo {
public:
    explicit CUSBDeviceInfo(uint8_t slot) : slot(slot) {}

    // The product ID is accepted by the filter's list and the interface
    // function by its function.
    bool Matches(const DeviceFilter& filter) const;

    int32_t GetInterfaceFunction() const { return interfaceFunction; }
    uint16_t GetInterfaceNumber() const { return interfaceNumber; }
    uint16_t GetVendorValue0() const { return vendorValue0; }
    uint16_t GetHardwareRevision() const { return hardwareRevision; }
    uint16_t GetFirmwareKind() const { return firmwareKind; }
    uint16_t GetBuildKind() const { return buildKind; }
    const std::string& GetVendorString() const { return vendorString; }
    uint16_t GetVendorId() const { return vendorId; }
    int32_t GetProductId() const { return productId; }
    uint16_t GetVendorValue4() const { return vendorValue4; }
    uint16_t GetVendorValue5() const { return vendorValue5; }
    uint32_t GetBufferSize() const { return bufferSize; }
    bool HasEventChannel() const { return hasEventChannel; }
    const std::string& GetInterfaceType() const { return interfaceType; }
    const std::string& GetManufacturer() const { return manufacturer; }
    const std::string& GetDescription() const { return description; }
    const std::string& GetSerialNumber() const { return serialNumber; }
    uint8_t GetSlot() const { return slot; }
    bool IsLimitedDriver() const { return limitedDriver; }
    bool IsInUse() const { return inUse; }

    void SetInterfaceFunction(int32_t value) { interfaceFunction = value; }
    void SetInterfaceNumber(uint16_t value) { interfaceNumber = value; }
    void SetVendorValue0(uint16_t value) { vendorValue0 = value; }
    void SetHardwareRevision(uint16_t value) { hardwareRevision = value; }
    void SetFirmwareKind(uint16_t value) { firmwareKind = value; }
    void SetBuildKind(uint16_t value) { buildKind = value; }
    void SetVendorString(const std::string& value) { vendorString = value; }
    void SetVendorId(uint16_t value) { vendorId = value; }
    void SetProductId(int32_t value) { productId = value; }
    void SetVendorValue4(uint16_t value) { vendorValue4 = value; }
    void SetVendorValue5(uint16_t value) { vendorValue5 = value; }
    void SetBufferSize(uint32_t value) { bufferSize = value; }
    void SetHasEventChannel(bool value) { hasEventChannel = value; }
    void SetInterfaceType(const std::string& value) { interfaceType = value; }
    void SetManufacturer(const std::string& value) { manufacturer = value; }
    void SetDescription(const std::string& value) { description = value; }
    void SetSerialNumber(const std::string& value) { serialNumber = value; }
    void SetLimitedDriver(bool value) { limitedDriver = value; }
    void SetInUse(bool value) { inUse = value; }

private:
    int32_t interfaceFunction = -1;
    uint16_t interfaceNumber = 0;
    uint16_t vendorValue0 = 0;
    uint16_t hardwareRevision = 0;
    uint16_t firmwareKind = 0;
    uint16_t buildKind = 0;
    std::string vendorString;
    uint16_t vendorId = 0;
    int32_t productId = -1;
    uint16_t vendorValue4 = 0;
    uint16_t vendorValue5 = 0;
    uint32_t bufferSize = 0;
    bool hasEventChannel = false;
    std::string interfaceType;
    std::string manufacturer;
    std::string description;
    std::string serialNumber;
    uint8_t slot;
    bool limitedDriver = false;
    bool inUse = false;
};

// Names of the values: "Main", "Trace", "DSP Monitor"; "OS", "Test",
// "Update"; "Release", "Debug", "Checked"; any other "Unknown (n)".
std::string InterfaceFunctionName(int32_t interfaceFunction);
std::string FirmwareKindName(int32_t firmwareKind);
std::string BuildKindName(int32_t buildKind);

}  // namespace Dromund::USB
