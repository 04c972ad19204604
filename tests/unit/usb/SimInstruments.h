#pragma once

#include "sim/bus/ScriptedDevice.h"
#include "sim/bus/SimBus.h"
#include "usb/port/FactoryCallback.h"
#include "usb/streams/StreamCallback.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace UsbTest {

// The pipes of the instrument's WinUSB interface.
constexpr uint8_t kInterruptPipe = 0x81;
constexpr uint8_t kBulkInPipe = 0x82;
constexpr uint8_t kBulkOutPipe = 0x02;

// An instrument in its OS, as it identifies itself: product 56, OS version
// 108 build 362 (requests 4, 5), buffer 49,152 bytes.
Sim::SimDeviceIdentity InstrumentIdentity();
std::shared_ptr<Sim::CScriptedDevice> MakeInstrument(Sim::SimDeviceIdentity identity = InstrumentIdentity());
// A legacy-driver device with Latin-1 strings and an interface vendor string.
std::shared_ptr<Sim::CScriptedDevice> MakeLegacyInstrument(uint16_t productId = 7);

struct PluggedDevice {
    std::string path;
    std::shared_ptr<Sim::CScriptedDevice> model;
    std::shared_ptr<Sim::CSimDevice> device;
};

PluggedDevice PlugWinUSB(Sim::CSimBus& bus, std::shared_ptr<Sim::CScriptedDevice> model = MakeInstrument());
PluggedDevice PlugLegacy(Sim::CSimBus& bus, size_t tableRow, std::shared_ptr<Sim::CScriptedDevice> model,
                         const std::string& driverName = "KVTESSERA");

// Records the factory listener's calls as lines: "added 0", "removed 0",
// "device error 3: 2/16", "not identified 0", "error 16/5". Thread-safe.
class CFactoryLog : public Dromund::USB::IFactoryCallback {
public:
    void OnDeviceAdded(uint8_t slot) override;
    void OnDeviceRemoved(uint8_t slot) override;
    void OnDeviceError(uint8_t slot, Dromund::USB::USBResult result) override;
    void OnDeviceNotIdentified(uint8_t slot) override;
    void OnError(Dromund::USB::USBResult result) override;

    std::vector<std::string> Lines() const;
    void Clear();

private:
    void Add(std::string line);
    mutable std::mutex lock;
    std::vector<std::string> lines;
};

// Records one slot's stream listener calls with copies of their data.
// Thread-safe.
class CStreamLog : public Dromund::USB::IStreamCallback {
public:
    struct Data {
        Dromund::USB::USBResult result;
        std::vector<uint8_t> bytes;
    };
    struct Write {
        Dromund::USB::USBResult result;
        size_t bytesWritten;
        uint64_t userValue;
        int32_t sequence;
    };

    void OnInterruptData(Dromund::USB::USBResult result, const uint8_t* data, size_t length) override;
    void OnReadData(Dromund::USB::USBResult result, const uint8_t* data, size_t length) override;
    void OnWriteDone(Dromund::USB::USBResult result, size_t bytesWritten, uint64_t userValue,
                     int32_t sequence) override;
    void OnStreamError(Dromund::USB::USBResult result) override;
    void OnClosed() override;

    std::vector<Data> Reads() const;
    std::vector<Data> Interrupts() const;
    std::vector<Write> Writes() const;
    std::vector<Dromund::USB::USBResult> Errors() const;
    int ClosedCount() const;

private:
    mutable std::mutex lock;
    std::vector<Data> reads;
    std::vector<Data> interrupts;
    std::vector<Write> writes;
    std::vector<Dromund::USB::USBResult> errors;
    int closed = 0;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values);

}  // namespace UsbTest
