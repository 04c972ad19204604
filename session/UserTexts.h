#pragma once

#include "DriverCheck.h"
#include "UserAccess.h"

#include <wx/string.h>

#include <string>

// Texts both front ends show, with the model's name filled in.
namespace UserTexts {

wxString Title();
wxString ConnectRequest();
wxString AccessDeniedCaption();
wxString AccessDeniedMessage();
wxString NoImageResource();
wxString ImageResourceNotFound();
// "1 second", "30 seconds".
wxString Seconds(int seconds);
wxString NoInstrumentWithin(int seconds);
// More devices connected than the program takes at once (taken): the rest
// were left out, said when the instruments are taken and again at the end.
wxString DevicesLeftOut(size_t leftOut, size_t taken);
wxString DevicesLeftOutAtEnd(size_t leftOut);
wxString InstallDriverQuestion();
// Names the session's log after a failed update, so that it can be sent:
// in one line for the terminal; for the window, the words above the path,
// which it shows apart. A log that stopped taking lines is named
// incomplete, with why (incomplete: "No space left on device").
wxString SessionLogLine(const std::string& path, const std::string& incomplete = {});
wxString SessionLogHeading(const std::string& incomplete = {});
// The warning about a log that cannot be written (problem: why).
wxString SessionLogWarning(const std::string& problem);
wxString ReplugToRetry();
// After a failure that left the instrument's flash without a complete OS.
wxString FinishInterruptedUpdate();
// The two halves of the engine's text when the instrument does not come back.
wxString NotBackReason();
wxString NotBackNextStep();
wxString ContactSupport();
wxString ConnectAndRunAgain();
// The two halves of what is said of an instrument that answered
// identification only in part.
wxString NotIdentifiedReason();
wxString NotIdentifiedNextStep();
// The two halves of the message about an instrument in use by another program.
wxString InUseReason();
wxString InUseNextStep();

// What to do when the instrument is refused for lack of permission: the
// command that installs the USB access rule (or, without one installed, how
// to get it), and the group for sessions without a seat.
wxString AccessRuleAdvice(const std::string& command);
// What to do when the instrument is refused for lack of permission, as far
// as access tells: the rule missing (AccessRuleAdvice); the rule installed
// while this user is neither at the seat nor in the rule's group (log in at
// the seat or join the group), or joined it since this login began (log in
// again); the rule installed and this user entitled to it (the instrument
// has not taken the rule yet: AccessRuleNeedsReplug).
wxString PermissionAdvice(const UserAccess& access, const std::string& command);
// How to install the USB access rule by hand: the command, or without one
// installed, how to get it.
wxString HowToInstallTheRule(const std::string& command);
wxString InstallingAccessRule();
// The window's report of a driver installer run with command as the way to
// do it by hand; empty when there is nothing to report (the user closed the
// password prompt).
wxString InstallerResultText(const DriverCheck::InstallerResult& result, const std::string& command);
// The rule is installed, but the instrument plugged in now was refused again.
wxString AccessRuleNeedsReplug();

}  // namespace UserTexts
