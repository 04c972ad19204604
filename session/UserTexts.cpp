/*
 * Turns states and results handed in by callers into finished wording; nothing here displays a
 * text, keeps state or probes the system. Many texts pass a format through WithModel, and longer
 * advice is joined from the smaller functions, so a shared sentence reads the same wherever it
 * appears. PermissionAdvice and InstallerResultText hold the main decisions: the first depends on
 * the order of its tests, the second on the installer's outcome. An empty string from
 * InstallerResultText or WriteAnywayQuestion means there is nothing to show.
 */
#include "UserTexts.h"

#include "ProgramInfo.h"
#include "UsbAccessGroup.h"
#include "VersionText.h"

#include "platform/text/PrintableText.h"

namespace UserTexts {

namespace {

// Supplies exactly one argument, so format must hold exactly one %s and any literal percent sign
// must be doubled. Texts that need the name twice, or other values as well, call wxString::Format
// themselves.
wxString WithModel(const char* format)
{
    return wxString::Format(format, ProgramInfo::kModelName);
}

// The start of the advice when no installer is installed to be named.
wxString NoInstallerInstalled()
{
    // Ends without a full stop because the callers continue the sentence with ", which brings the
    // rule".
    return "No korvel-driver-installer is installed: install the package tessaly-os-update-cli";
}

// Ends in a colon in both forms, so that SessionLogLine can append the path and SessionLogHeading
// can stand above it. An empty incomplete means the log is whole.
wxString LogOfThisSession(const std::string& incomplete)
{
    if (incomplete.empty())
        return "The log of this session:";
    return "The log of this session (incomplete: " + wxString::FromUTF8(incomplete) + "):";
}

}  // namespace

wxString Title()
{
    return WithModel(ProgramInfo::kTitleFormat);
}

wxString ConnectRequest()
{
    return WithModel("Please connect your %s to the USB port.");
}

wxString AccessDeniedCaption()
{
    return WithModel("Unable To Contact %s");
}

wxString AccessDeniedMessage()
{
    // The two halves are also used apart, by InUseStatus for one; here a blank line separates
    // them.
    return InUseReason() + "\n\n" + InUseNextStep();
}

wxString NoImageResource()
{
    return "ERROR: No OS resource! Please contact Aurin Keyboards.";
}

wxString ImageResourceNotFound()
{
    return "ERROR: Unable to find OS resource.";
}

wxString Seconds(int seconds)
{
    // Only 1 takes the singular: 0 gives "0 seconds" and 30 gives "30 seconds".
    return wxString::Format(seconds == 1 ? "%d second" : "%d seconds", seconds);
}

wxString NoInstrumentWithin(int seconds)
{
    return wxString::Format("ERROR: No %s connected within %s.", ProgramInfo::kModelName, Seconds(seconds));
}

wxString DevicesLeftOut(size_t leftOut, size_t taken)
{
    // The arguments go in the order of the text, not of the parameters: leftOut 2 and taken 4 read
    // "(4): 2 left out". Both are size_t, so the compiler would not notice a swap.
    return wxString::Format(
        "Warning: more devices are connected than this program takes at once (%zu): %zu left "
        "out. Update them after these.",
        taken, leftOut);
}

wxString DevicesLeftOutAtEnd(size_t leftOut)
{
    return wxString::Format(leftOut == 1 ? "%zu more device was connected and left out: update it now."
                                         : "%zu more devices were connected and left out: update them now.",
                            leftOut);
}

wxString InstallDriverQuestion()
{
    return "It is recommended that you install the latest version of the Korvel USB Driver.\n\n"
           "Do you want to start the installation now?";
}

// FromUTF8 gives an empty string for bytes that are not valid UTF-8, so a raw path could vanish
// from the line; escaping it first keeps it visible.
wxString SessionLogLine(const std::string& path, const std::string& incomplete)
{
    // A --log name may be any bytes; what is no UTF-8 is shown escaped.
    return LogOfThisSession(incomplete) + " " + wxString::FromUTF8(Platform::PrintableText(path));
}

wxString SessionLogHeading(const std::string& incomplete)
{
    return LogOfThisSession(incomplete);
}

wxString HowToInstallTheRule(const std::string& command)
{
    // An empty command means no installer was found to run, so the text names the package that
    // brings one and the desktop start as the other way.
    if (command.empty())
        return NoInstallerInstalled() +
               WithModel(
                   ", which brings the rule, or start this program on the desktop without --cli, which installs it "
                   "for the %s.");
    return "To install it, run:\n  " + wxString::FromUTF8(command);
}

wxString SessionLogWarning(const std::string& problem)
{
    return "Warning: " + wxString::FromUTF8(problem) + "; the update goes on without it.";
}

wxString AccessRuleAdvice(const std::string& command)
{
    // The group may be empty, which means that the rule serves the seat alone. The advice for
    // sessions without a seat then cannot offer a group to join.
    const wxString group = UsbAccess::kGroup;
    const wxString seatless =
        group.empty() ? wxString(
                            "\nIn a session without a seat (ssh, no desktop), the rule gives it to the user at "
                            "the computer alone: see the README for a group of your own.")
                      : "\nIn a session without a seat (ssh, no desktop), also join the group " + group +
                            " (sudo usermod -aG " + group + " $USER) and log in again.";
    // The group and the command are appended after formatting, so a percent sign in either is not
    // read as a format specifier.
    return WithModel("This user may not open the %s: it needs the USB access rule. ") + HowToInstallTheRule(command) +
           seatless;
}

// Each test relies on the ones before it having failed. With the rule installed, no seat and no
// group in this login, groupInAccount true leads to "log out and log in again", while false leads
// to the advice to join the group.
wxString PermissionAdvice(const UserAccess& access, const std::string& command)
{
    // Comes first because neither the seat nor the group gives access until the rule is there.
    if (!access.ruleInstalled)
        return AccessRuleAdvice(command);
    // Either one is enough under the rule. A user who has it and was still refused lacks nothing,
    // which leaves the instrument itself to be plugged in again.
    if (access.atSeat || access.groupInThisLogin)
        return AccessRuleNeedsReplug();
    const wxString group = UsbAccess::kGroup;
    const wxString refused = WithModel("This user may not open the %s. ");
    // Must precede the texts below, which name the group and would otherwise show a gap and an
    // incomplete usermod command.
    if (group.empty())
        return refused + WithModel(
                             "The USB access rule is installed, but it gives the %s only to the user at the "
                             "computer's seat (its desktop session), and this user is not at the seat. Log in at "
                             "the computer itself, or see the README for a group of your own.");
    // A process keeps the groups it was given at login, so a membership added later takes effect
    // only with a new login.
    if (access.groupInAccount)
        return refused + "The USB access rule is installed and this user is in the group " + group +
               ", but this login began before the user joined it. Log out and log in again.";
    return refused +
           WithModel(
               "The USB access rule is installed, but it gives the %s only to the user at the computer's seat (its "
               "desktop session) and to the group ") +
           group + ", and this user is neither. Log in at the computer itself, or join the group " + group +
           " (sudo usermod -aG " + group + " $USER) and log in again.";
}

wxString InstallingAccessRule()
{
    return WithModel("Installing the USB access rule for the %s...");
}

// The outcomes where the installer did not get to run end with byHand, so the user can still do it
// in a terminal. Failed shows the installer's own text instead, since repeating the command is no
// remedy by itself.
wxString InstallerResultText(const DriverCheck::InstallerResult& result, const std::string& command)
{
    using Outcome = DriverCheck::InstallerResult::Outcome;
    // The window is this program on the desktop, whose own try has just
    // failed: only the package is left to name.
    const wxString byHand =
        command.empty()
            ? "\n\n" + NoInstallerInstalled() + ", which brings the rule."
            : WithModel("\n\nTo install the USB access rule for the %s, run this command in a terminal:\n\n") +
                  wxString::FromUTF8(command);
    const wxString text = wxString::FromUTF8(result.text);
    switch (result.outcome) {
    case Outcome::Installed:
        return WithModel("The USB access rule for the %s is installed: access to the instrument is granted.");
    case Outcome::Failed:
        return WithModel("The USB access rule for the %s could not be installed:\n\n") + text;
    case Outcome::NotWritten:
    case Outcome::NotStarted:
        return "The driver installer could not be started: " + text + byHand;
    case Outcome::NoElevation:
        return "This computer has no pkexec to ask for the rights of the superuser." + byHand;
    case Outcome::NotAuthorized:
        // The reason may be missing: without it the sentence closes with a full stop, otherwise a
        // colon introduces it. The explicit wxString gives both branches the same type.
        return "The rights of the superuser could not be obtained" + (text.empty() ? wxString(".") : ": " + text) +
               byHand;
    // Leaves the switch for the empty return below, which tells the caller to show no report.
    case Outcome::Dismissed:
        break;
    }
    return {};
}

wxString AccessRuleNeedsReplug()
{
    // Names the model twice, so it cannot go through WithModel, which passes a single argument.
    return wxString::Format(
        "The USB access rule for the %s is installed, but the instrument connected now has not "
        "taken it yet.\n\nPlease unplug the %s and plug it in again.",
        ProgramInfo::kModelName, ProgramInfo::kModelName);
}

// Asks only where writing would repeat or downgrade the OS. Install needs no confirmation and
// yields an empty string; the image's version is shown only when it is the older one, as otherwise
// it equals the running one.
wxString WriteAnywayQuestion(UpdateDecision decision, const OsVersion& running, const OsVersion& image)
{
    const wxString version = wxString::FromUTF8(VersionWithBuild(running));
    switch (decision) {
    case UpdateDecision::Install:
        break;
    case UpdateDecision::AlreadyUpToDate:
        return WithModel("Your %s already runs ") + version +
               ", the OS this program carries.\n\nDo you want to write it again?";
    case UpdateDecision::ImageIsOlder:
        return WithModel("Your %s runs ") + version + ", which is newer than the OS this program carries (" +
               wxString::FromUTF8(VersionWithBuild(image)) + ").\n\nDo you want to replace it with the older OS?";
    }
    return {};
}

wxString ReplugToRetry()
{
    return WithModel("To try again, unplug your %s and plug it in again.");
}

wxString ReconnectBeforeUpdate()
{
    return WithModel("Your %s was disconnected before an update started. Please connect it again.");
}

wxString FinishInterruptedUpdate()
{
    // Tells the user to update again after replugging, because replugging alone does not put an OS
    // back.
    return WithModel(
        "Your %s has no OS now. Unplug it and plug it in again, then update it once more: that finishes the "
        "update.");
}

wxString NotBackReason()
{
    return WithModel("Your %s has not come back after restarting.");
}

wxString NotBackNextStep()
{
    return "Please unplug it and plug it in again.";
}

wxString ContactSupport()
{
    return "Please contact Aurin Keyboards.";
}

wxString ConnectAndRunAgain()
{
    return WithModel("Connect your %s to this computer by USB and switch it on, then run the program again.");
}

wxString NotIdentifiedReason()
{
    return WithModel("The %s connected did not identify itself.");
}

wxString NotIdentifiedNextStep()
{
    return "Please unplug it and plug it in again. Should it still not identify itself, switch it off and on again, "
           "or connect it to another USB port.";
}

wxString InUseReason()
{
    return WithModel(
        "Unable to contact the %s connected to the USB-port. The instrument appears to be in use by another "
        "application.");
}

wxString InUseNextStep()
{
    return "Please make sure that you have no other Aurin applications running, then re-connect instrument or "
           "restart this application.";
}

wxString InUseStatus()
{
    // Keeps the state and the advice on adjacent lines, with a single line break where
    // AccessDeniedMessage leaves a blank line.
    return WithModel("Your %s is connected, but another program is using it.\n") + InUseNextStep();
}

}  // namespace UserTexts
