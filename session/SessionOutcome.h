#pragma once

#include "engine/UpdateObserver.h"
#include "session/UpdateDecision.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// How an update session ended, as data: every front end shows it in its own
// way, none of them finds it again in the texts. GUI thread only.
struct SessionOutcome {
    enum class Kind {
        Updated,             // the instrument came back with the image's version and build
        UpToDate,            // it runs the OS the program carries already: nothing written
        RefusedOlder,        // the program carries an older OS: nothing written
        Failed,              // the update failed (cause says why)
        NotBack,             // it has not come back after a restart
        Interrupted,         // the user (or a signal) stopped the session
        NoInstrument,        // none was connected in time
        NotIdentified,       // the one connected did not say who it is: nothing written
        PermissionDenied,    // this user may not open it
        InUse,               // another program holds it
        SeveralInstruments,  // several are connected and none was chosen
        NoUSB,               // the computer's USB cannot be reached
        NoImage,             // the program carries no valid OS image
        NotStarted,          // the engine refused to start the update
    };

    Kind kind = Kind::Failed;
    // The result line: what came of the session in one sentence (with the
    // log named where it helps).
    std::string text;
    // Why, in plain words; empty after a success.
    std::string reason;
    // What the user can do now; empty when there is nothing to do.
    std::string nextStep;
    // The texts shown just before already say why, or already say what to
    // do: a front end need not show them again.
    bool reasonShown = false;
    bool nextStepShown = false;

    // What ended the update, when the engine did.
    FailureCause cause = FailureCause::None;
    std::optional<Kappel::Port::CPortError> portError;
    std::optional<uint32_t> resultCode;
    std::string reply;
    // The instrument's flash holds no complete OS.
    bool osIncomplete = false;

    // The instrument, as --list --json shows it, when one was connected.
    std::optional<nlohmann::ordered_json> instrument;
    // Its OS before the update and after it, when known.
    std::optional<OsVersion> versionBefore;
    std::optional<OsVersion> versionAfter;
    // The OS the program carries.
    std::optional<OsVersion> image;
    // The session's log; empty when none was written.
    std::string logPath;
    // Why the log lacks the session's later lines; empty when it has them all.
    std::string logIncomplete;
    // What an unattended session ends the process with: 0 updated or up to
    // date, 2 several instruments, 128 + N interrupted by signal N, 1 for
    // every other outcome.
    int exitCode = 1;

    bool IsFailure() const;
};

// A word for scripts and the log: "updated", "up-to-date", "refused-older",
// "failed", "no-instrument", "access-denied", "several-instruments",
// "interrupted", "no-usb". An instrument that is not back, a missing image
// and an update that could not start are "failed"; one in use by another
// program is "access-denied", as one that may not be opened; one that did
// not identify itself is "no-instrument", as none at all.
const char* OutcomeName(SessionOutcome::Kind kind);
// The exit code of an outcome of that kind (an interruption's is set from its
// signal).
int ExitCodeOf(SessionOutcome::Kind kind);
// The finer word for a failure ("lost-contact", "no-reply", "port-error",
// "refused", "not-in-update-mode", "no-image-transfer", "wrong-version",
// "out-of-turn", "unusable", "not-back", "in-use", "permission", "no-usb",
// "no-image", "not-started", "no-instrument", "not-identified", "interrupted"); null for the
// outcomes that are no failure.
const char* FailureName(const SessionOutcome& outcome);

// The reason and the next step of a failure the engine ended: the same words
// in every front end, whatever order the port's notices came in. name is
// the instrument's (its description, "Tessaly" when unknown).
void ExplainFailure(const UpdateEnd& end, const std::string& name, SessionOutcome& outcome);
