/*
 * Runs one USB scan inside the console event loop and prints what it found. OnInit starts the
 * scan, whose callback prints the result and leaves the loop; OnRun then returns the exit code
 * that Print stored. The text and JSON forms take the missing-serial-number message from
 * SerialNotFound and the access advice from AccessRuleAdvice, so both say the same.
 */
#include "InstrumentList.h"

#include "JsonDocuments.h"

#include "session/DriverCheck.h"
#include "session/InstrumentIdentity.h"
#include "session/UserTexts.h"

CInstrumentListApp::CInstrumentListApp(const TransportOptions& transport, const std::filesystem::path& systemRoot,
                                       bool json, std::FILE* output, std::FILE* errors)
    : transport(transport), systemRoot(systemRoot), json(json), output(output), errors(errors)
{
}

bool CInstrumentListApp::OnInit()
{
    // The toolkit's own OnInit is not called: main() has read the command line.
    scan = std::make_unique<CInstrumentScan>(transport, [this](const CInstrumentScan::Result& result) {
        Print(result);
        ExitMainLoop();
    });
    scan->Start();
    return true;
}

int CInstrumentListApp::OnRun()
{
    // The base's return value is dropped: the process exits with what Print stored in exitCode.
    wxAppConsole::OnRun();
    return exitCode;
}

int CInstrumentListApp::OnExit()
{
    // The scan's callback captures this, so the scan is destroyed while the application still
    // exists and before the toolkit cleans up.
    scan.reset();
    return wxAppConsole::OnExit();
}

void CInstrumentListApp::Print(const CInstrumentScan::Result& result)
{
    if (!result.startError.empty()) {
        // The JSON for a scan that could not start is one line holding just the error, without the
        // program fields or the arrays of a completed scan.
        if (json)
            std::fprintf(output, "%s\n", nlohmann::ordered_json{{"error", result.startError}}.dump().c_str());
        else
            std::fprintf(errors, "%s\n", result.startError.c_str());
        exitCode = kExitNoUSB;
        return;
    }
    // Device errors in the result leave the exit code at 0; a missing serial number changes it.
    // The message itself is printed by Text or Json below.
    if (!SerialNotFound(result).empty())
        exitCode = kExitNotFound;
    if (json)
        std::fputs(Json(result).c_str(), output);
    else
        Text(result);
    std::fflush(output);
    std::fflush(errors);
}

std::string CInstrumentListApp::SerialNotFound(const CInstrumentScan::Result& result) const
{
    // Serial numbers are not compared here: any instrument in the result counts as the one asked
    // for.
    if (transport.serialNumber.empty() || !result.instruments.empty())
        return {};
    std::string text = "No instrument with serial number " + transport.serialNumber + " is connected";
    if (result.otherSerialNumbers.empty())
        return text + ".";
    text += "; connected:";
    // With C3 asked for and A1 and B2 connected, the text ends "C3 is connected; connected: A1,
    // B2."
    for (size_t i = 0; i < result.otherSerialNumbers.size(); ++i)
        text += (i == 0 ? " " : ", ") + result.otherSerialNumbers[i];
    return text + ".";
}

void CInstrumentListApp::Text(const CInstrumentScan::Result& result) const
{
    for (const CInstrumentScan::Found& found : result.instruments)
        std::fputs(DescribeInstrument(found.path, found.info).c_str(), output);
    for (const CInstrumentScan::Error& error : result.errors)
        std::fprintf(errors, "%s\n", error.line.c_str());
    if (result.permissionRefused)
        std::fprintf(errors, "%s\n", AccessRuleAdvice().c_str());
    if (result.notIdentified)
        std::fprintf(errors, "%s\n", UserTexts::NotIdentifiedNextStep().utf8_string().c_str());
    // Finding nothing counts as a normal answer and goes to the output stream, but only when
    // neither a missing serial number nor a device error already accounts for the empty list.
    if (const std::string missing = SerialNotFound(result); !missing.empty())
        std::fprintf(errors, "%s\n", missing.c_str());
    else if (result.instruments.empty() && result.errors.empty())
        std::fputs("No instrument found.\n", output);
}

std::string CInstrumentListApp::AccessRuleAdvice() const
{
    return UserTexts::PermissionAdvice(LookAtUserAccess(systemRoot), DriverCheck::InstallRuleCommand(systemRoot))
        .utf8_string();
}

std::string CInstrumentListApp::Json(const CInstrumentScan::Result& result) const
{
    nlohmann::ordered_json document = ProgramFields();
    // Both arrays are created up front so that they appear as [] when there is nothing to put in
    // them.
    document["instruments"] = nlohmann::ordered_json::array();
    document["errors"] = nlohmann::ordered_json::array();
    for (const CInstrumentScan::Found& found : result.instruments)
        document["instruments"].push_back(InstrumentJson(found.path, found.info));
    for (const CInstrumentScan::Error& error : result.errors) {
        nlohmann::ordered_json entry;
        // An empty path or node is left out of the entry, not written as null.
        if (!error.path.empty())
            entry["path"] = error.path;
        if (!error.node.empty())
            entry["node"] = error.node;
        // An instrument that did not identify itself gets a reason and a next step in place of
        // code and systemError, so a reader must not expect those two in each entry.
        if (error.notIdentified) {
            entry["notIdentified"] = true;
            entry["text"] = UserTexts::NotIdentifiedReason().utf8_string();
            entry["nextStep"] = UserTexts::NotIdentifiedNextStep().utf8_string();
        } else {
            entry["code"] = error.result.code;
            entry["systemError"] = error.result.systemError;
            entry["text"] = Dromund::USB::CUSBMan::ResultText(error.result);
        }
        document["errors"].push_back(entry);
    }
    // This entry carries a text and nothing else, as it belongs to no device.
    if (const std::string missing = SerialNotFound(result); !missing.empty())
        document["errors"].push_back({{"text", missing}});
    if (result.permissionRefused)
        document["advice"] = AccessRuleAdvice();
    return document.dump(2) + "\n";
}
