#pragma once

#include "protocol/port/PortError.h"

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <string>

// What a text the engine or the session shows is to its user, fixed where
// the text is made.
enum class TextKind {
    Progress,  // a step of the update under way: "Sending update..."
    Status,    // where things stand: "Your current OS is v1.07, build 340."
    Warning,   // something the user should act on; things go on
    Notice,    // something the user may want to know; things go on as they are
    Error,     // why the update failed or cannot start
    NextStep,  // what the user can do now
    Verdict,   // the end of a verified update; a front end that ends with its own result line shows it there
};

// Why an update ended without being verified.
enum class FailureCause {
    None,
    LostContact,      // the instrument left the bus (unplugged), or its transfers failed for want of it
    NoReply,          // a reply never came
    PortError,        // the port reported an error: a damaged frame, a failed transfer
    Refused,          // the instrument refused a request (resultCode, reply)
    NotInUpdateMode,  // it did not restart into its update mode
    NoImageTransfer,  // it lacks the image-transfer protocol
    WrongVersion,     // it reports another version after the update (versionAfter)
    OutOfTurn,        // a reply or a connect came in a state that does not expect it
    Unusable,         // it reports a buffer or a flash the update cannot work with
    NotBack,          // it has not come back after restarting; the engine keeps waiting
};

// Which of the image transfer's requests the instrument refused.
enum class RefusedRequest { None, Erase, TransferBegin, TransferData, TransferEnd };

// The reply that carries the refusal of that request ("CAckErase"); empty
// for None.
const char* RefusalReplyName(RefusedRequest request);

// How an update ended, as the engine knows it. GUI thread only.
struct UpdateEnd {
    static constexpr uint32_t kUnknown = 0xFFFF;

    bool verified = false;
    FailureCause cause = FailureCause::None;
    // The port's error, when one ended it.
    std::optional<Kappel::Port::CPortError> portError;
    // The instrument's refusal: which request, its result code, and the
    // sector when it was an erase.
    RefusedRequest refused = RefusedRequest::None;
    std::optional<uint32_t> resultCode;
    std::optional<uint32_t> sector;
    // The flash was changed and holds no complete OS: the instrument starts
    // in its update mode until an update finishes.
    bool osIncomplete = false;
    // The text shown just before says why in plain words.
    bool reasonShown = false;
    // What the instrument reported after its last restart.
    uint32_t versionAfter = kUnknown;
    uint32_t buildAfter = kUnknown;
};

// What the engine and its clients say while they work: every text with its
// kind, the progress, the button's state, every change of the engine's state.
// Each of them is given the one it reports to. Called on the GUI thread from
// inside the engine, so none of them may call back into it.
class IUpdateReport {
public:
    virtual void SetProgress(int percent) = 0;
    // A progress message or an error; the window shows it in its status line.
    virtual void ShowMessage(TextKind kind, const wxString& text) = 0;
    // Replaces the window's status line.
    virtual void ShowStatus(TextKind kind, const wxString& text) = 0;
    virtual void ShowImageVersion(const wxString& text) = 0;
    virtual void EnableUpdate(bool enable) = 0;
    // A one-line summary of the instrument's program versions.
    virtual void ShowVersionSummary(const wxString& text) = 0;
    virtual void StateChanged(int from, int to) = 0;
    virtual ~IUpdateReport() = default;
};

// Whom the engine tells how an update ended: once for each end, after the
// texts that say why.
class IUpdateObserver : public IUpdateReport {
public:
    virtual void UpdateEnded(const UpdateEnd& end) = 0;
};
