#pragma once

#include <wx/app.h>

class wxConfigBase;

namespace Dromund {

// What every program of ours does with the toolkit before its own window
// appears, and undoes at exit. Knows nothing about updates.
class CApplication : public wxApp {
public:
    CApplication(const wxString& appName, int version, int build, int revision);

    // Framework initialisation; always true.
    bool OnInit() override;
    int OnExit() override;

    int GetVersion() const { return version; }
    int GetBuild() const { return build; }
    int GetRevision() const { return revision; }

private:
    wxString appName;
    wxConfigBase* config = nullptr;
    int version;
    int build;
    int revision;

    wxDECLARE_CLASS(CApplication);
    wxDECLARE_EVENT_TABLE();
};

}  // namespace Dromund
