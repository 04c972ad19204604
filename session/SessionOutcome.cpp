/*
 * Puts the end of an update session into words, for people and for scripts. ExplainFailure() takes
 * what the engine reported when it stopped and fills in the outcome's cause, reason and next step,
 * with help from the sentence builders above it. The remaining functions map an outcome's kind to
 * a word or an exit code. FailureName() looks at the cause as well when the kind is plain Failed,
 * so for an update the engine ended, ExplainFailure() has to run first. Nothing is kept between
 * calls.
 */
#include "SessionOutcome.h"

#include "ProgramInfo.h"
#include "UserTexts.h"
#include "VersionText.h"
#include "protocol/instrument/InstrumentPort.h"
#include "protocol/port/PortError.h"

#include <wx/string.h>

namespace {

using Kind = SessionOutcome::Kind;

// format must hold exactly one %s, which takes the name. The name is an argument and not part of
// the format, so a percent sign in it is printed as it stands. A name that is not valid UTF-8
// comes out empty.
std::string Format(const char* format, const std::string& name)
{
    return wxString::Format(format, wxString::FromUTF8(name)).utf8_string();
}

std::string PortErrorReason(const Kappel::Port::CPortError& error, const std::string& name)
{
    const std::string code = " (port error " + std::to_string(error.code) + ")";
    // Codes up to the core's last are a frame that arrived damaged; above
    // it the transport failed.
    if (error.code <= Dromund::Port::kLastCoreError)
        return Format("ERROR: A message from the %s arrived damaged", name) + code + ".";
    return Format("ERROR: The USB connection to the %s failed", name) + code + ".";
}

// The sector and the result code are joined on after Format(), which takes the name alone. Sector
// 5 refused with code 3 ends in "refused to erase sector 5 of its flash (result code 3)." A number
// the engine did not give is shown as 0.
std::string RefusalReason(const UpdateEnd& end, const std::string& name)
{
    const std::string code = " (result code " + std::to_string(end.resultCode.value_or(0)) + ").";
    switch (end.refused) {
    case RefusedRequest::Erase:
        return Format("ERROR: The %s refused to erase sector ", name) + std::to_string(end.sector.value_or(0)) +
               " of its flash" + code;
    case RefusedRequest::TransferBegin:
        return Format("ERROR: The %s refused to take the new OS", name) + code;
    case RefusedRequest::TransferData:
        return Format("ERROR: The %s refused a part of the new OS", name) + code;
    // A refusal at the end of the transfer, or one that names no request, leaves the switch for
    // the general sentence below it.
    case RefusedRequest::TransferEnd:
    case RefusedRequest::None:
        break;
    }
    return Format("ERROR: The %s did not accept the new OS it received", name) + code;
}

std::string VersionAfter(const UpdateEnd& end)
{
    return VersionWithBuild({end.versionAfter, end.buildAfter});
}

}  // namespace

// RefusedOlder is no failure here, although ExitCodeOf() gives it 1. FailureName() returns null
// for the same three kinds, so a new kind that is no failure has to be added in both places.
bool SessionOutcome::IsFailure() const
{
    return kind != Kind::Updated && kind != Kind::UpToDate && kind != Kind::RefusedOlder;
}

// Several kinds share a word, so the kind cannot be got back from it; FailureName() tells them
// apart. The switch has no default, which lets a compiler warn of a kind left out, and the return
// after it covers a value outside the enum.
const char* OutcomeName(Kind kind)
{
    switch (kind) {
    case Kind::Updated:
        return "updated";
    case Kind::UpToDate:
        return "up-to-date";
    case Kind::RefusedOlder:
        return "refused-older";
    case Kind::Failed:
    case Kind::NotBack:
    case Kind::NoImage:
    case Kind::NotStarted:
        return "failed";
    case Kind::Interrupted:
        return "interrupted";
    case Kind::NoInstrument:
    case Kind::NotIdentified:
        return "no-instrument";
    case Kind::PermissionDenied:
    case Kind::InUse:
        return "access-denied";
    case Kind::SeveralInstruments:
        return "several-instruments";
    case Kind::NoUSB:
        return "no-usb";
    }
    return "failed";
}

// Interrupted falls under the default and gets 1 here; the code made from its signal, such as 130
// for SIGINT (128 + 2), has to be set afterwards.
int ExitCodeOf(Kind kind)
{
    switch (kind) {
    case Kind::Updated:
    case Kind::UpToDate:
        return 0;
    case Kind::SeveralInstruments:
        return 2;
    default:
        return 1;
    }
}

// The kind decides first, and only Failed goes on to the second switch: InUse gives "in-use"
// whatever the cause, while Failed with the cause NoReply gives "no-reply". Test the result for
// null before making a string of it.
const char* FailureName(const SessionOutcome& outcome)
{
    switch (outcome.kind) {
    case Kind::Updated:
    case Kind::UpToDate:
    case Kind::RefusedOlder:
        return nullptr;
    case Kind::NotBack:
        return "not-back";
    case Kind::Interrupted:
        return "interrupted";
    case Kind::NoInstrument:
        return "no-instrument";
    case Kind::NotIdentified:
        return "not-identified";
    case Kind::PermissionDenied:
        return "permission";
    case Kind::InUse:
        return "in-use";
    case Kind::SeveralInstruments:
        return "several-instruments";
    case Kind::NoUSB:
        return "no-usb";
    case Kind::NoImage:
        return "no-image";
    case Kind::NotStarted:
        return "not-started";
    case Kind::Failed:
        break;
    }
    switch (outcome.cause) {
    case FailureCause::LostContact:
        return "lost-contact";
    case FailureCause::NoReply:
        return "no-reply";
    case FailureCause::PortError:
        return "port-error";
    case FailureCause::Refused:
        return "refused";
    case FailureCause::NotInUpdateMode:
        return "not-in-update-mode";
    case FailureCause::NoImageTransfer:
        return "no-image-transfer";
    case FailureCause::WrongVersion:
        return "wrong-version";
    case FailureCause::OutOfTurn:
        return "out-of-turn";
    case FailureCause::Unusable:
        return "unusable";
    case FailureCause::NotBack:
        return "not-back";
    case FailureCause::None:
        break;
    }
    return "failed";
}

// Leaves kind, text and exitCode for the caller to set. It expects a fresh outcome: after a lost
// contact portError is not touched, so one from an earlier use would stay.
void ExplainFailure(const UpdateEnd& end, const std::string& name, SessionOutcome& outcome)
{
    outcome.cause = end.cause;
    // Which of the port's errors comes first when the instrument goes away
    // (a read's, a write's, or none before the unplug) is chance: a lost
    // contact names none, so that the same unplug always reads the same.
    if (end.cause != FailureCause::LostContact)
        outcome.portError = end.portError;
    outcome.resultCode = end.resultCode;
    outcome.reply = RefusalReplyName(end.refused);
    outcome.osIncomplete = end.osIncomplete;
    // What the engine said before it stopped is the reason itself when it is
    // in plain words and certain; a programmer's text, or one that depends on
    // which of the port's notices came first, is followed by the plain one.
    outcome.reasonShown = end.reasonShown;
    // Cases that set reasonShown to true override the engine's own flag copied above; the others
    // keep it.
    switch (end.cause) {
    case FailureCause::LostContact:
        outcome.reason = Format("ERROR: Lost contact with %s.", name);
        break;
    case FailureCause::NoReply:
        outcome.reason = Format("ERROR: The %s stopped answering.", name);
        break;
    case FailureCause::PortError:
        outcome.reason = PortErrorReason(end.portError.value_or(Kappel::Port::CPortError{}), name);
        break;
    case FailureCause::Refused:
        // The engine's text names the refusal in plain words; the result
        // code is for the log and for scripts.
        outcome.reason = RefusalReason(end, name);
        outcome.reasonShown = true;
        break;
    case FailureCause::NotInUpdateMode:
        outcome.reason = Format("ERROR: The %s did not restart into its update mode.", name);
        break;
    case FailureCause::NoImageTransfer:
        outcome.reason = Format("ERROR: The %s cannot take an OS update: it lacks the image-transfer protocol.", name);
        break;
    case FailureCause::WrongVersion:
        outcome.reason = Format("ERROR: After the update the %s reports ", name) + VersionAfter(end) +
                         ", not the OS this program carries.";
        outcome.reasonShown = true;
        break;
    case FailureCause::OutOfTurn:
        outcome.reason = Format("ERROR: The %s answered out of turn.", name);
        break;
    case FailureCause::Unusable:
        // The engine's text names what it reports, and whom to contact.
        outcome.reason = Format("ERROR: The %s reports a memory the update cannot use.", name);
        outcome.reasonShown = true;
        break;
    case FailureCause::NotBack:
        // The engine's text says both.
        outcome.reason = UserTexts::NotBackReason().utf8_string();
        outcome.reasonShown = true;
        break;
    case FailureCause::None:
        outcome.reason = "ERROR: The update failed.";
        break;
    }
    outcome.nextStepShown = false;
    // The first match wins, so the order matters. An instrument that is not back gets its own step
    // even when its OS is incomplete. An incomplete OS in turn comes before the general advice:
    // contact lost with osIncomplete set leads to finishing the update, not to the plain replug
    // hint.
    if (end.cause == FailureCause::NotBack) {
        outcome.nextStep = UserTexts::NotBackNextStep().utf8_string();
        outcome.nextStepShown = true;
    } else if (end.osIncomplete) {
        outcome.nextStep = UserTexts::FinishInterruptedUpdate().utf8_string();
    } else if (end.cause == FailureCause::Unusable || end.cause == FailureCause::NoImageTransfer) {
        outcome.nextStep = UserTexts::ContactSupport().utf8_string();
        // Only the engine's text about an unusable memory has already named whom to contact; for a
        // missing image-transfer protocol the step still has to be shown.
        outcome.nextStepShown = end.cause == FailureCause::Unusable;
    } else {
        outcome.nextStep = UserTexts::ReplugToRetry().utf8_string();
    }
}
