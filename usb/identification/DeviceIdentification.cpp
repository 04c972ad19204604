#include "usb/identification/DeviceIdentification.h"

#include "protocol/instrument/USBDeviceInfo.h"
#include "usb/identification/IdentificationSteps.h"
#include "usb/identification/SupportedDrivers.h"
#include "usb/manager/DeviceSlot.h"
#include "usb/port/FactoryCallback.h"

#include "platform/usb/USBHost.h"
#include "protocol/port/PortUSBBase.h"

#include <algorithm>
#include <array>
#include <memory>

namespace Dromund::USB {

namespace {

using namespace Platform::USB;

// The maker's products that deliver interrupt data on the bulk channel
// instead of the legacy driver's event queue.
constexpr std::array<int32_t, 3> kProductsWithoutEventChannel = {3, 4, 5};

// Fills in what can be said without asking the device. The fields not set here keep the struct's
// own starting values, such as 0xFFFF for vendor values not asked.
IdentificationValues StartingValues(const SupportedDriver& driver)
{
    IdentificationValues values;
    values.manufacturer = kKorvelCompanyName;
    values.description = driver.driverDescription;
    values.serialNumber = "(unknown)";
    values.interfaceType = driver.interfaceType;
    values.vendorString = "(unknown)";
    values.vendorId = kKorvelVendorId;
    values.productId = driver.defaultProductId;
    return values;
}

void CopyInto(const IdentificationValues& values, bool eventChannelDefault, CUSBDeviceInfo& info)
{
    info.SetManufacturer(values.manufacturer);
    info.SetDescription(values.description);
    info.SetSerialNumber(values.serialNumber);
    info.SetInterfaceType(values.interfaceType);
    info.SetVendorString(values.vendorString);
    info.SetVendorId(values.vendorId);
    info.SetProductId(values.productId);
    info.SetInterfaceFunction(values.interfaceFunction);
    info.SetInterfaceNumber(values.interfaceNumber);
    // The array is indexed by vendor request number, so the positions here have to match the
    // requests that filled them.
    info.SetVendorValue0(values.vendorValues[0]);
    info.SetHardwareRevision(values.vendorValues[1]);
    info.SetFirmwareKind(values.vendorValues[2]);
    info.SetBuildKind(values.vendorValues[3]);
    info.SetVendorValue4(values.vendorValues[4]);
    info.SetVendorValue5(values.vendorValues[5]);
    info.SetBufferSize(values.bufferSize);
    info.SetLimitedDriver(values.limitedDriver);
    // The product overrides the driver: product 4 gets no event channel even where the driver's
    // default is true, while product 7 keeps that default.
    bool noEventChannel = std::find(kProductsWithoutEventChannel.begin(), kProductsWithoutEventChannel.end(),
                                    values.productId) != kProductsWithoutEventChannel.end();
    info.SetHasEventChannel(eventChannelDefault && !noEventChannel);
}

}  // namespace

bool AskVendorValue(const ControlChannel& control, uint8_t requestType, uint8_t request, uint16_t index,
                    uint16_t length, uint32_t* value)
{
    uint8_t answer[4] = {};
    SetupPacket setup{requestType, request, 0, index, length};
    size_t transferred = 0;
    // The length is tested first because the transfer may write that many bytes into the 4-byte
    // answer. On failure the caller's value is left untouched.
    if (length > sizeof answer || control(setup, answer, &transferred) != 0 || transferred != length)
        return false;
    *value = 0;
    // Runs from the last byte to the first because the lowest byte comes first: the answer 34 12
    // gives 0x12, then 0x1234.
    for (size_t i = length; i-- > 0;)
        *value = (*value << 8) | answer[i];
    return true;
}

bool AskBufferSize(const ControlChannel& control, uint32_t* bufferSize)
{
    bool answered = AskVendorValue(control, kRequestTypeVendorToDevice, 8, 0, 4, bufferSize);
    // The upper bound is the slot's transfer buffer of 0xC000 bytes; a larger frame would not fit
    // one read.
    if (answered && *bufferSize >= Kappel::Port::CPortUSBBase::kMinFrameSize && *bufferSize <= DeviceSlot::kBufferSize)
        return true;
    *bufferSize = 0;
    return false;
}

bool IsWholeStringDescriptor(const uint8_t* answer, size_t count)
{
    // The count test comes first so that both header bytes exist. Two characters make 6 bytes: the
    // header of 2 and 2 for each character. The constant carries the type in its high byte, hence
    // the shift.
    return count >= 2 && count == answer[0] && count % 2 == 0 && answer[1] == kDescriptorString >> 8;
}

// The count may be below 18, so a caller has to compare it with the end of the fields it reads.
size_t ReadDeviceDescriptor(const ControlChannel& control, uint8_t (&descriptor)[18])
{
    SetupPacket setup{kRequestTypeStandardToDevice, kRequestGetDescriptor, kDescriptorDevice, 0, kDeviceDescriptorSize};
    size_t transferred = 0;
    // Fewer than two bytes would leave the length and type tested below unanswered.
    if (control(setup, descriptor, &transferred) != 0 || transferred < 2)
        return 0;
    // Bytes that do not call themselves a device descriptor are not read as one.
    const bool isDeviceDescriptor = descriptor[0] == kDeviceDescriptorSize && descriptor[1] == kDescriptorDevice >> 8;
    return isDeviceDescriptor ? transferred : 0;
}

// Leaves info untouched unless the identification steps ran. An incomplete result is still copied,
// with the starting values in the gaps.
int QueryDeviceCapabilities(IUSBHost& host, IFactoryCallback& listener, const std::string& path,
                            const CGuid& interfaceClass, CUSBDeviceInfo& info, int* openError)
{
    const SupportedDriver* driver = FindSupportedDriver(interfaceClass);
    if (!driver) {
        listener.OnError({ResultUndefinedProductType, 0});
        return IdentificationNotOpened;
    }
    IdentificationValues values = StartingValues(*driver);
    bool winUSB = driver->access == DriverAccess::WinUSB;

    std::unique_ptr<IDeviceFile> file;
    int error = host.Open(path, winUSB ? OpenAccess::ReadWrite : OpenAccess::ReadOnly, &file);
    // Written after each attempt to open, so success stores 0; a class outside the table returns
    // earlier and writes nothing.
    if (openError)
        *openError = error;
    if (IsAccessDenied(error))
        return IdentificationAccessDenied;
    if (IsPermissionDenied(error))
        return IdentificationPermissionDenied;
    if (error != 0)
        return IdentificationNotOpened;

    int result = winUSB ? IdentifyWinUSB(*file, values) : IdentifyLegacy(*file, values);
    file.reset();
    if (result == IdentificationNotOpened)
        return result;
    CopyInto(values, driver->eventChannelDefault, info);
    return result;
}

}  // namespace Dromund::USB
