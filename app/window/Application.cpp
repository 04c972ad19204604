#include "Application.h"

#include "session/ProgramInfo.h"

#include <wx/config.h>
#include <wx/image.h>
#include <wx/xrc/xmlres.h>

namespace Dromund {

wxIMPLEMENT_CLASS(CApplication, wxApp);

wxBEGIN_EVENT_TABLE(CApplication, wxApp)
wxEND_EVENT_TABLE()

CApplication::CApplication(const wxString& appName, int version, int build, int revision)
    : appName(appName), version(version), build(build), revision(revision)
{
}

bool CApplication::OnInit()
{
    // The toolkit's own OnInit is not called: it would read the command line,
    // which main() has already read with the program's own options.
    SetVendorName(ProgramInfo::kVendorName);
    SetAppName(appName);
    config = wxConfigBase::Get(true);

    // wxImage ignores a handler it already has.
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);

    wxXmlResource::Get()->InitAllHandlers();
    return true;
}

int CApplication::OnExit()
{
    if (config != nullptr && wxConfigBase::Get(false) == config)
        wxConfigBase::Set(nullptr);
    delete config;
    config = nullptr;
    return wxApp::OnExit();
}

}  // namespace Dromund
