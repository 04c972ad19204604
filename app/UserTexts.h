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
// Names the session's log after a failed update, so that it can be sent.
wxString SessionLogLine(const std::string& path);

}  // namespace UserTexts
