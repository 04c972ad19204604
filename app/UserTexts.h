#pragma once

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
wxString NoInstrumentWithin(int seconds);
wxString InstallDriverQuestion();
wxString InstallDriverHint();
// Names the session's log after a failed update, so that it can be sent:
// in one line for the terminal; for the window's narrow status, with the
// directory (the home as ~) and the file name on lines of their own.
wxString SessionLogLine(const std::string& path);
wxString SessionLogLines(const std::string& path);
wxString ReplugToRetry();

}  // namespace UserTexts
