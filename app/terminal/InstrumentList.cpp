#include "InstrumentList.h"

#include "session/DriverCheck.h"
#include "session/InstrumentIdentity.h"
#include "session/UserTexts.h"

CInstrumentListApp::CInstrumentListApp(const TransportOptions& transport, const std::filesystem::path& systemRoot,
                                       bool json, std::FILE* output)
    : transport(transport), systemRoot(systemRoot), json(json), output(output)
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
    wxAppConsole::OnRun();
    return exitCode;
}

int CInstrumentListApp::OnExit()
{
    scan.reset();
    return wxAppConsole::OnExit();
}

void CInstrumentListApp::Print(const CInstrumentScan::Result& result)
{
    if (!result.startError.empty()) {
        if (json)
            std::fprintf(output, "%s\n", nlohmann::ordered_json{{"error", result.startError}}.dump().c_str());
        else
            std::fprintf(output, "%s\n", result.startError.c_str());
        exitCode = kExitNoUSB;
        return;
    }
    std::fputs((json ? Json(result) : Text(result)).c_str(), output);
    std::fflush(output);
}

std::string CInstrumentListApp::Text(const CInstrumentScan::Result& result) const
{
    std::string text;
    for (const CInstrumentScan::Found& found : result.instruments)
        text += DescribeInstrument(found.path, found.info);
    for (const CInstrumentScan::Error& error : result.errors)
        text += error.line + "\n";
    if (result.permissionRefused)
        text += AccessRuleAdvice() + "\n";
    if (result.instruments.empty() && result.errors.empty())
        text += "No instrument found.\n";
    return text;
}

std::string CInstrumentListApp::AccessRuleAdvice() const
{
    return UserTexts::AccessRuleAdvice(DriverCheck::InstallRuleCommand(systemRoot)).utf8_string();
}

std::string CInstrumentListApp::Json(const CInstrumentScan::Result& result) const
{
    nlohmann::ordered_json document = {{"instruments", nlohmann::ordered_json::array()},
                                       {"errors", nlohmann::ordered_json::array()}};
    for (const CInstrumentScan::Found& found : result.instruments)
        document["instruments"].push_back(InstrumentJson(found.path, found.info));
    for (const CInstrumentScan::Error& error : result.errors) {
        nlohmann::ordered_json entry;
        if (!error.path.empty())
            entry["path"] = error.path;
        if (!error.node.empty())
            entry["node"] = error.node;
        entry["code"] = error.result.code;
        entry["systemError"] = error.result.systemError;
        entry["text"] = Dromund::USB::CUSBMan::ResultText(error.result);
        document["errors"].push_back(entry);
    }
    if (result.permissionRefused)
        document["advice"] = AccessRuleAdvice();
    return document.dump(2) + "\n";
}
