/*
 * Identifies a device behind the legacy driver. IdentifyLegacy asks for the driver's name first,
 * and a limited driver ends the matter there. Otherwise AskEverything puts its questions through
 * CLegacyQueries, partly as driver controls and partly as USB control requests tunnelled through
 * one of those controls. Answers land in the values as they arrive, so a failed step makes the
 * result incomplete but does not undo the others.
 */
#include "usb/identification/IdentificationSteps.h"

#include "usb/identification/DeviceIdentification.h"

#include "platform/usb/LegacyControlCodes.h"
#include "platform/usb/StringDescriptor.h"
#include "platform/usb/USBHost.h"

#include <algorithm>
#include <array>

namespace Dromund::USB {

namespace {

using namespace Platform::USB;

// The older generic driver answers nothing but its name.
constexpr const char* kLimitedDriverPrefix = "KORVELUSB";
constexpr size_t kTextLimit = 254;
constexpr uint16_t kVendorStringLength = 255;

// Wraps the open file in typed questions. Each returns false on failure, and the result parameter
// is written only on success.
class CLegacyQueries {
public:
    explicit CLegacyQueries(IDeviceFile& file) : file(file)
    {
        // The lambda keeps this, so the object has to stay where it was built; a copy's channel
        // would still point at the original. It is therefore passed on by reference.
        control = [this](const SetupPacket& setup, uint8_t* buffer, size_t* transferred) {
            std::array<uint8_t, SetupPacket::kSize> packet = setup.ToBytes();
            return this->file.IoControl(kControlTransfer, packet.data(), packet.size(), buffer, setup.length,
                                        transferred);
        };
    }

    const ControlChannel& Control() const { return control; }

    // Output of a control that takes no input; false when it failed.
    bool Ask(uint32_t code, uint8_t* output, size_t outputLength, size_t* returned)
    {
        return file.IoControl(code, nullptr, 0, output, outputLength, returned) == 0;
    }

    bool DriverName(std::string* name)
    {
        uint8_t buffer[kDriverNameCapacity] = {};
        size_t returned = 0;
        if (!Ask(kControlDriverName, buffer, sizeof buffer, &returned))
            return false;
        name->assign(reinterpret_cast<const char*>(buffer), std::min(returned, kTextLimit));
        return true;
    }

    // The string whose index the control names: its first two bytes tell the
    // descriptor's length, then the whole descriptor is read; each UTF-16
    // character's low byte is the single-byte text the driver family uses.
    // Index 0 names no string (it is the language table): the text is empty.
    // An answer that is not a whole string descriptor is a failure.
    bool String(uint32_t indexControl, std::string* text)
    {
        uint8_t index = 0;
        size_t returned = 0;
        if (!Ask(indexControl, &index, 1, &returned) || returned != 1)
            return false;
        if (index == 0) {
            text->clear();
            return true;
        }
        // Descriptor type in the high byte, string index in the low one; the index is a single
        // byte and cannot spill into the type.
        uint16_t value = static_cast<uint16_t>(kDescriptorString + index);
        uint8_t head[2] = {};
        size_t count = 0;
        SetupPacket first{kRequestTypeStandardToDevice, kRequestGetDescriptor, value, kLanguageEnglishUS, 2};
        // One byte is enough here, since only the length in head[0] is used.
        if (control(first, head, &count) != 0 || count < 1)
            return false;
        uint8_t descriptor[255] = {};
        // The length asked is at most 255, the size of the buffer, whatever the device put in
        // head[0].
        SetupPacket whole{kRequestTypeStandardToDevice, kRequestGetDescriptor, value, kLanguageEnglishUS, head[0]};
        if (control(whole, descriptor, &count) != 0 || !IsWholeStringDescriptor(descriptor, count))
            return false;
        uint8_t lowBytes[127] = {};
        size_t characters = 0;
        // Skips the 2-byte header and takes every second byte: 06 03 41 00 42 00 gives 41 42,
        // "AB". A whole descriptor has at most 254 bytes, so 126 characters fit the 127.
        for (size_t i = 2; i < count; i += 2)
            lowBytes[characters++] = descriptor[i];
        *text = DecodeLatin1(lowBytes, characters);
        return true;
    }

    bool InterfaceNumber(uint16_t* number)
    {
        uint8_t answer[2] = {};
        size_t returned = 0;
        // A short answer counts as a failure, because both bytes are needed to form the number,
        // low byte first.
        if (!Ask(kControlInterfaceNumber, answer, sizeof answer, &returned) || returned != sizeof answer)
            return false;
        *number = static_cast<uint16_t>(answer[0] | answer[1] << 8);
        return true;
    }

    bool VendorString(uint16_t interfaceNumber, std::string* text)
    {
        uint8_t answer[kVendorStringLength] = {};
        SetupPacket setup{kRequestTypeVendorToInterface, 6, 0, interfaceNumber, kVendorStringLength};
        size_t count = 0;
        // Unlike String, this takes the bytes as plain text with no descriptor header, and accepts
        // an answer of whatever length.
        if (control(setup, answer, &count) != 0)
            return false;
        *text = DecodeLatin1(answer, std::min(count, kTextLimit));
        return true;
    }

private:
    IDeviceFile& file;
    ControlChannel control;
};

// Everything the driver can be asked, in the order the driver family
// expects; every step is tried even when an earlier one failed.
bool AskEverything(CLegacyQueries& ask, IdentificationValues& values)
{
    bool complete = true;
    // The argument is evaluated before the call, so a question is still asked after complete has
    // turned false; chaining the questions with && would skip the rest.
    auto step = [&](bool ok) { complete = complete && ok; };

    uint8_t descriptor[kDeviceDescriptorSize] = {};
    // The two IDs occupy bytes 8 to 11, so 12 of the 18 bytes suffice.
    bool descriptorRead = ReadDeviceDescriptor(ask.Control(), descriptor) >= 12;
    if (descriptorRead) {
        values.vendorId = static_cast<uint16_t>(descriptor[8] | descriptor[9] << 8);
        values.productId = descriptor[10] | descriptor[11] << 8;
    }
    step(descriptorRead);
    step(ask.String(kControlManufacturerIndex, &values.manufacturer));
    step(ask.String(kControlProductIndex, &values.description));
    step(ask.String(kControlInterfaceIndex, &values.interfaceType));
    // Has to come before the function and vendor string requests, which send this number as their
    // index.
    step(ask.InterfaceNumber(&values.interfaceNumber));

    uint32_t value = 0;
    bool functionRead =
        AskVendorValue(ask.Control(), kRequestTypeVendorToInterface, 9, values.interfaceNumber, 2, &value);
    if (functionRead)
        values.interfaceFunction = static_cast<int32_t>(value);
    step(functionRead);
    step(AskBufferSize(ask.Control(), &values.bufferSize));
    step(ask.String(kControlSerialNumberIndex, &values.serialNumber));
    // The request number is also the index into vendorValues. An unanswered request leaves its
    // 0xFFFF in place, so value, which still holds an earlier answer, is not stored.
    for (uint8_t request : {4, 5, 2, 3, 1, 0}) {
        bool answered = AskVendorValue(ask.Control(), kRequestTypeVendorToDevice, request, 0, 2, &value);
        if (answered)
            values.vendorValues[request] = static_cast<uint16_t>(value);
        step(answered);
    }
    step(ask.VendorString(values.interfaceNumber, &values.vendorString));
    return complete;
}

}  // namespace

int IdentifyLegacy(IDeviceFile& file, IdentificationValues& values)
{
    CLegacyQueries ask(file);
    std::string driverName;
    // rfind from position 0 matches only at the start of the name, so this is a prefix test. A
    // driver that will not even give its name is treated as limited too.
    if (!ask.DriverName(&driverName) || driverName.rfind(kLimitedDriverPrefix, 0) == 0) {
        values.limitedDriver = true;
        // Counts as identified although the device was asked nothing: the values stay as the
        // caller prepared them.
        return Identified;
    }
    return AskEverything(ask, values) ? Identified : IdentificationIncomplete;
}

}  // namespace Dromund::USB
