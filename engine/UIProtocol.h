#pragma once

#include "TimeoutHandler.h"
#include "UIFinish.h"
#include "protocol/ui/UIBase.h"

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Dromund::Protocol::UI {

// The client of the instrument's display: texts and progress on its own
// screen while the image is written. Its failures never reach the user; they
// only show in the return codes of later requests, and a reply that never
// comes is reported back as a failed one. GUI thread only.
class CUIProtocol : public Kappel::Protocol::UI::CUIBase, public Dromund::Port::CTimeoutHandler {
public:
    enum State {
        Ready = 1,
        AwaitInfo = 2,
        AwaitBegin = 3,
        AwaitEnd = 4,
        Broken = 5,
    };

    // Request results.
    static constexpr int kSent = 0;
    static constexpr int kNotReady = 2;
    static constexpr int kNoDisplay = 3;

    static constexpr uint32_t kSendBufferSize = 4096;
    static constexpr uint32_t kMaxItems = 8;

    CUIProtocol(Kappel::Port::CPortBase* port, IUIFinish* finish);
    ~CUIProtocol() override;

    int QueryInfo();
    int Begin();
    int End();
    int Progress(int percent);
    int Text(const wxString& text);

    int GetState() const { return state; }
    uint32_t GetItemCount() const { return itemCount; }

    void OnDisconnect() override;
    void OnError(const Kappel::Port::CPortError& error) override;

    void OnRpyInfo(const Kappel::Protocol::UI::CRpyInfo& message) override;
    void OnAckEnd(const Kappel::Protocol::UI::CAckEnd& message) override;
    void OnAckBegin(const Kappel::Protocol::UI::CAckBegin& message) override;

protected:
    void OnTimeout() override;

private:
    // Encodes message into the send buffer and hands it to the port.
    void SendMessage(Kappel::Port::CMsgBase& message);
    int SendAwaiting(Kappel::Port::CMsgBase& message, State next);

    std::vector<uint8_t> sendBuffer;
    uint32_t sendBufferSize = kSendBufferSize;
    IUIFinish* finish;
    Kappel::Port::CPortBase* registeredPort;
    int state = Ready;
    uint32_t itemCount = 0;
    std::array<DisplayItem, kMaxItems> items{};
};

}  // namespace Dromund::Protocol::UI
