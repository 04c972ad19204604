#pragma once

#include "session/InstrumentScan.h"
#include "session/USBBackend.h"

#include <wx/app.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

// --list: one look at the USB (CInstrumentScan), printed as text or as one
// JSON document: every instrument identified on standard output, every error
// reported on standard error (in the document with the JSON), the command
// that installs the USB access rule when a device was refused, and what to
// try when an instrument did not identify itself.
// Exits 0 when it could look (even when it found none), 1 when the
// computer's USB cannot be reached or no instrument has the serial number
// asked for (the ones connected are named). GUI thread only (the thread of the
// console event loop).
class CInstrumentListApp : public wxAppConsole {
public:
    static constexpr int kExitListed = 0;
    static constexpr int kExitNoUSB = 1;
    static constexpr int kExitNotFound = 1;

    // systemRoot: where the installed driver installer is looked for, to
    // name it when a device is refused; empty for the system itself.
    CInstrumentListApp(const TransportOptions& transport, const std::filesystem::path& systemRoot, bool json,
                       std::FILE* output, std::FILE* errors);

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

private:
    void Print(const CInstrumentScan::Result& result);
    void Text(const CInstrumentScan::Result& result) const;
    std::string Json(const CInstrumentScan::Result& result) const;
    // Empty unless a serial number was asked for that no instrument has.
    std::string SerialNotFound(const CInstrumentScan::Result& result) const;
    std::string AccessRuleAdvice() const;

    const TransportOptions transport;
    const std::filesystem::path systemRoot;
    const bool json;
    std::FILE* const output;
    std::FILE* const errors;
    std::unique_ptr<CInstrumentScan> scan;
    int exitCode = kExitListed;
};
