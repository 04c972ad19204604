#pragma once

#include <wx/string.h>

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
wxString ReplugToRetry();

}  // namespace UserTexts
