#pragma once

#include "SimFlash.h"
#include "SimIdentity.h"
#include "SimLink.h"
#include "SimSettings.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kappel::Port {
class CMsgBase;
}

namespace Sim {

class CSimControl;
class CSimImageTransfer;
class CSimDisplay;
class CSimInstrumentPort;

// Protocol id and message type of one frame the instrument received or sent.
struct SimFrameKind {
    uint32_t protocol = 0;
    uint32_t type = 0;
    bool operator==(const SimFrameKind& other) const { return protocol == other.protocol && type == other.type; }
};

// What the instrument's own display was sent during the update.
struct SimDisplayLog {
    bool taken = false;  // between an accepted begin and end
    int begins = 0;
    int ends = 0;
    std::vector<std::string> texts;
    std::vector<uint32_t> progress;
    std::vector<uint32_t> progressSecond;  // the second value of each progress request
};

// The simulated instrument: the firmware side of the control, image-transfer
// and UI protocols, a flash that must be erased before it is written, reboots
// that make it vanish and come back, installation of the received image on the
// reboot into its OS, and the faults and timing of its settings.
// Driven on one thread: the link's (see ISimLink).
class CSimInstrument {
public:
    explicit CSimInstrument(const SimSettings& settings = {}, const SimIdentity& identity = {});
    ~CSimInstrument();

    CSimInstrument(const CSimInstrument&) = delete;
    CSimInstrument& operator=(const CSimInstrument&) = delete;

    // The link it is plugged into; PlugIn makes it appear there.
    void SetLink(ISimLink* link);
    // Before the first PlugIn: the program it runs when it appears, e.g. an
    // instrument left in update mode by an earlier, broken update.
    void StartIn(uint32_t mode) { runningMode = mode; }
    void PlugIn();
    // Pulled out; stays away until plugged in again.
    void Unplug();
    bool IsAttached() const { return attached; }

    // One bulk OUT transfer from the host.
    void ReceiveFromHost(const std::vector<uint8_t>& frame);

    // What identification reads.
    const SimIdentity& Identity() const { return identity; }
    const SimSettings& Settings() const { return settings; }
    // The buffer size identification reports (the instrument's own buffer,
    // unless the settings make it report another).
    uint32_t ReportedBufferSize() const { return settings.bufferSize.value_or(identity.bufferSize); }
    uint32_t RunningMode() const { return runningMode; }
    SimProgramVersion RunningVersion() const;
    SimProgramVersion ModeVersion(uint32_t mode) const;

    // What the tests look at.
    const SimFlash& Flash() const { return flash; }
    const SimDisplayLog& Display() const { return display; }
    uint32_t RequestsReceived() const { return static_cast<uint32_t>(requests.size()); }
    // Every request received and every reply sent, in order, also those a
    // fault dropped, cut off or corrupted: what the settings' numbers count.
    const std::vector<SimFrameKind>& Requests() const { return requests; }
    const std::vector<SimFrameKind>& Replies() const { return replies; }
    uint32_t RebootCount() const { return reboots; }

    // For the protocol handlers: send message to the host after delay (plus
    // the link's transfer time).
    void Reply(Kappel::Port::CMsgBase& message, std::chrono::microseconds delay = {});
    void Reboot(uint32_t mode);
    SimFlash& MutableFlash() { return flash; }
    SimDisplayLog& MutableDisplay() { return display; }
    uint32_t NextDataChunk() { return ++dataChunks; }
    // How long the flash needs to program length bytes.
    std::chrono::microseconds WriteTime(uint32_t length) const;

private:
    void Handle(const std::vector<uint8_t>& frame);
    void QueueToHost(std::vector<uint8_t> frame, std::chrono::microseconds delay);
    void FinishReboot(uint32_t mode);
    // Reads the container the flash received; true when it carries a valid
    // OS, whose version and build then become the installed OS.
    bool InstallReceivedImage();
    std::chrono::microseconds LinkTime(size_t bytes) const;

    SimSettings settings;
    SimIdentity identity;
    SimFlash flash;
    SimDisplayLog display;
    ISimLink* link = nullptr;
    bool attached = false;
    bool rebooting = false;
    uint32_t connection = 0;  // counts attachments, so late replies to an old one are lost
    uint32_t runningMode = ModeOS;
    bool osInstalled = true;  // false after an interrupted update, until an image is installed
    std::vector<SimFrameKind> requests;
    std::vector<SimFrameKind> replies;
    uint32_t dataChunks = 0;
    uint32_t reboots = 0;
    std::chrono::microseconds pendingDelay{0};
    std::vector<uint8_t> sendBuffer;
    std::unique_ptr<CSimInstrumentPort> port;
    std::unique_ptr<CSimControl> control;
    std::unique_ptr<CSimImageTransfer> imageTransfer;
    std::unique_ptr<CSimDisplay> uiDisplay;
};

}  // namespace Sim
