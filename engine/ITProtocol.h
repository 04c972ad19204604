#pragma once

#include "ITFinish.h"
#include "TimeoutHandler.h"
#include "UIFinish.h"
#include "UpdateObserver.h"
#include "protocol/it/ITBase.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Dromund::Protocol::UI {
class CUIProtocol;
}

// Writes the OS image into the instrument's flash: memory query, erase of the
// sectors the image needs one at a time, the transfer in chunks with a running
// checksum, and the outcome to the engine. Mirrors texts and progress on the
// instrument's display when it offers one. One client per update; it never
// restarts. GUI thread only.
class CITProtocol : public Kappel::Protocol::IT::CITBase,
                    public Dromund::Protocol::UI::IUIFinish,
                    public Dromund::Port::CTimeoutHandler {
public:
    enum State {
        Created = 0,
        Done = 1,
        Failed = 2,
        AwaitUIInfo = 3,
        SendingData = 4,
        ShowingErasing = 5,
        StartingErase = 6,
        ErasingNext = 7,
        ShowingReceiving = 8,
        AwaitMemoryInfo = 9,
        AwaitErase = 11,
        AwaitXfrBegin = 12,
        AwaitXfrData = 14,
        AwaitXfrEnd = 15,
        PausingAfterErase = 16,
    };

    static constexpr uint32_t kMaxChunkSize = 65536;
    // The instrument needs a moment after its last erase before it takes data.
    static constexpr int kPauseAfterEraseMs = 50;

    // The pause after the last erase: kPauseAfterEraseMs, unless a test that
    // plays the instrument itself shortened it. The program never changes it.
    static int PauseAfterEraseMs();
    static void SetPauseAfterEraseMsForTests(int milliseconds);

    // report hears the client's texts and progress, and how the transfer
    // failed; its success goes to finish.
    CITProtocol(Kappel::Port::CPortBase* port, IITFinish* finish, IUpdateObserver* report, uint8_t* sendBuffer,
                uint32_t sendBufferSize, bool uiEnabled, uint32_t itVersion);
    ~CITProtocol() override;

    bool WriteImage(const uint8_t* data, uint32_t size);

    int GetState() const { return state; }
    bool HasFailed() const { return state == Failed; }
    // Whether an erase was sent: from then on the flash holds no complete OS
    // until the transfer is closed.
    bool HasChangedFlash() const { return flashChanged; }
    uint32_t GetChunkSize() const { return chunkSize; }
    uint32_t GetSectorsNeeded() const { return sectorsNeeded; }

    void OnDisconnect() override;
    void OnError(const Kappel::Port::CPortError& error) override;

    // The replies to what the client sends. Any other message falls to the
    // family's do-nothing callback, so the timer of what the client waits for
    // keeps running.
    void OnAckErase(const Kappel::Protocol::IT::CAckErase& message) override;
    void OnAckXfrEnd(const Kappel::Protocol::IT::CAckXfrEnd& message) override;
    void OnAckXfrData(const Kappel::Protocol::IT::CAckXfrData& message) override;
    void OnAckXfrBegin(const Kappel::Protocol::IT::CAckXfrBegin& message) override;
    void OnRpyInfo(const Kappel::Protocol::IT::CRpyInfo& message) override;

    void AfterUIBegin(bool error) override;
    void AfterUIEnd(bool error) override;
    void OnInfoRecevied(bool error, uint32_t count, const Dromund::Protocol::UI::DisplayItem* items) override;

protected:
    void OnTimeout() override;

private:
    void SendMessage(Kappel::Port::CMsgBase& message);
    void StateBroken(const char* what);
    // Enters Failed and tells how, once; call after the failure's text.
    void Fail(FailureCause cause);
    void Fail(UpdateEnd end);
    void Refused(RefusedRequest request, uint32_t resultCode);
    void QueryMemoryInfo();
    void EraseFirstSector();
    void EraseNextSector();
    void SendEraseRequest();
    // After the pause that follows the last erase.
    void StartReceiving();
    void BeginTransfer();
    void HandleDataAccepted();
    void SendNextChunk();
    void Finish();
    // Failed or done. A display request that fails as it is sent fails the
    // client on the spot, so each step that follows one (but the display's
    // end, which a done client awaits) returns early then: nothing is said
    // after the end.
    bool IsOver() const;
    void AfterUIText();
    void AfterUIProgress();

    uint32_t sectorsNeeded = 0;
    uint32_t sectorIndex = 0;
    uint32_t flashAddress = 0;
    uint32_t dataChecksum = 0;
    uint32_t bytesLeft = 0;
    uint32_t bytesSent = 0;
    const uint8_t* imageData = nullptr;
    uint32_t imageSize = 0;
    IUpdateObserver* report;
    IITFinish* finish;
    Kappel::Port::CPortBase* usbPort;
    int state = Created;
    std::unique_ptr<Dromund::Protocol::UI::CUIProtocol> uiClient;
    // The pause after the last erase runs on a timer, not in a sleep: the
    // thread drives every other instrument's update meanwhile.
    wxTimer pauseTimer;
    std::vector<uint8_t> chunkBuffer;
    uint32_t chunkSize;
    uint8_t* sendBuffer;
    uint32_t sendBufferSize;
    bool uiEnabled;
    bool uiShowsText = false;
    bool succeeded = false;
    bool flashChanged = false;
};
