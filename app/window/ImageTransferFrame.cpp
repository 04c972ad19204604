#include "ImageTransferFrame.h"

#include "Accessibility.h"
#include "DesktopIdentity.h"
#include "GuiResources.h"
#include "LabelLayout.h"
#include "ProgressBarStyle.h"
#include "XRCPanel.h"
#include "platform/resources/Resource.h"
#include "session/DriverCheck.h"
#include "session/EmbeddedImage.h"
#include "session/ProgramInfo.h"
#include "session/ResourceIds.h"
#include "session/UserTexts.h"
#include "usb/streams/USBEventTypes.h"

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/iconbndl.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kStartupTimerId = 0;
constexpr int kStartupDelayMs = 500;

// The build label is a darker shade of the panel's red: 80 less red, 16 less
// green and blue, each wrapping around as a byte does.
wxColour BuildLabelColour(const wxColour& background)
{
    return wxColour(static_cast<unsigned char>(background.Red() - 80),
                    static_cast<unsigned char>(background.Green() - 16),
                    static_cast<unsigned char>(background.Blue() - 16), wxALPHA_OPAQUE);
}

// The layout object of that name and class inside panel; null when the
// layout has none.
template <typename Control>
Control* FindControl(wxWindow* panel, const char* name)
{
    return dynamic_cast<Control*>(panel->FindWindow(XRCID(name)));
}

// One of the PNGs the program carries; not IsOk() when it has none.
wxImage ResourceImage(const char* type, int id)
{
    const auto bytes = Platform::FindResource(type, id);
    if (!bytes)
        return wxImage();
    wxMemoryInputStream stream(bytes->data, bytes->size);
    return wxImage(stream, wxBITMAP_TYPE_PNG);
}

// What a screen reader says for the two short labels, which alone say
// little: "v1.08", "b245".
wxString OSVersionName(const wxString& version)
{
    return "OS version this program installs: " + version;
}

wxString BuildName(const wxString& build)
{
    return "Build of this program: " + build;
}

}  // namespace

wxBEGIN_EVENT_TABLE(CImageTransferFrame, wxDialog)
    EVT_BUTTON(XRCID("ID_UPDATE_BUTTON"), CImageTransferFrame::OnUpdateButton)
    EVT_BUTTON(XRCID("ID_OPEN_LOG_FOLDER_BUTTON"), CImageTransferFrame::OnOpenLogFolder)
    EVT_CLOSE(CImageTransferFrame::OnClose)
    EVT_TIMER(kStartupTimerId, CImageTransferFrame::OnStartupTimer)
wxEND_EVENT_TABLE()

CImageTransferFrame::CImageTransferFrame(const wxString& title, const SessionSettings& settings,
                                         Platform::IElevatedLauncher& installerLauncher, const wxPoint& position,
                                         const wxSize& size)
    : wxDialog(nullptr, wxID_ANY, title, position, size, wxDEFAULT_DIALOG_STYLE, "dialog"),
      startupTimer(this, kStartupTimerId),
      installerLauncher(installerLauncher),
      systemRoot(settings.systemRoot),
      session(std::make_unique<CUpdateSession>(static_cast<ISessionView&>(*this), settings,
                                               std::make_unique<CUSBBackend>(settings.transport)))
{
    DesktopIdentity::ClaimWindowClass(*this);
    BuildLayout();
    session->Start();
    startupTimer.StartOnce(kStartupDelayMs);
}

CImageTransferFrame::~CImageTransferFrame()
{
    session->Log().Write("end", "the window was closed");
    // The engine reports to the window's controls until it goes.
    session.reset();
    if (progressBar != nullptr)
        progressBar->Destroy();
    progressBar = nullptr;
    if (statusText != nullptr)
        statusText->Destroy();
    statusText = nullptr;
    startupTimer.Stop();
}

void CImageTransferFrame::BuildLayout()
{
    if (!LoadGuiResources())
        throw std::runtime_error("the window's layout is missing from the program");
    myXRCPanel* panel = wxDynamicCast(wxXmlResource::Get()->LoadPanel(this, "ID_PANEL"), myXRCPanel);
    if (panel == nullptr)
        throw std::runtime_error("the window's layout has no panel ID_PANEL");

    osVersionText = FindControl<wxStaticText>(panel, "ID_OS_STATIC_TEXT");
    serialText = FindControl<wxStaticText>(panel, "ID_SERIAL_STATIC_TEXT");
    statusText = FindControl<wxStaticText>(panel, "ID_STATIC_TEXT");
    if (statusText != nullptr)
        statusWidth = statusText->GetMinSize().GetWidth();
    updateButton = FindControl<wxButton>(panel, "ID_UPDATE_BUTTON");
    progressBar = FindControl<wxGauge>(panel, "ID_PROGRESS_BAR");
    if (updateButton == nullptr || progressBar == nullptr)
        throw std::runtime_error("the window's layout lacks its button or progress bar");
    updateButton->Disable();
    StyleProgressBar(*progressBar);
    Accessibility::SetName(*progressBar, "Update progress");
    logPathText = FindControl<wxStaticText>(panel, "ID_LOG_PATH_TEXT");
    if (logPathText != nullptr)
        LabelLayout::ShowAsSelectablePath(*logPathText);
    openLogFolderButton = FindControl<wxButton>(panel, "ID_OPEN_LOG_FOLDER_BUTTON");
    SetLogoBitmaps();

    buildText = FindControl<wxStaticText>(panel, "ID_APP_BUILD_STATIC_TEXT");
    if (buildText == nullptr)
        AddBuildLabelOutside(panel);
    buildText->SetLabel(wxString::Format("b%d", ProgramInfo::kBuildNumber));
    Accessibility::SetName(*buildText, BuildName(buildText->GetLabel()));

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(panel, 1, wxEXPAND | wxALL, 0);
    SetSizerAndFit(sizer);

    SetWindowIcons();
}

void CImageTransferFrame::AddBuildLabelOutside(wxPanel* panel)
{
    buildText = new wxStaticText(this, wxID_ANY, "b666", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    const wxColour background = panel->GetBackgroundColour();
    buildText->SetBackgroundColour(background);
    buildText->SetForegroundColour(BuildLabelColour(background));
}

void CImageTransferFrame::SetWindowIcons()
{
    wxIconBundle icons;
    for (const int size : ResourceIds::kIconSizes) {
        const wxImage image = ResourceImage(ResourceIds::kIconType, size);
        if (!image.IsOk())
            continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    if (!icons.IsEmpty())
        SetIcons(icons);
}

// The layout shows the logo at its own size; on a screen at double scale
// GTK takes the one drawn at twice it, pixel for pixel.
void CImageTransferFrame::SetLogoBitmaps()
{
    auto* logo = FindControl<wxStaticBitmap>(this, "ID_LOGO");
    if (logo == nullptr)
        return;
    Accessibility::SetName(*logo, ProgramInfo::kModelName);
    const wxImage single = ResourceImage(ResourceIds::kLogoType, ResourceIds::kLogoId);
    const wxImage twice = ResourceImage(ResourceIds::kLogoType, ResourceIds::kDoubleLogoId);
    if (single.IsOk() && twice.IsOk())
        logo->SetBitmap(wxBitmapBundle::FromBitmaps(wxBitmap(single), wxBitmap(twice)));
}

void CImageTransferFrame::SetProgress(int percent)
{
    progressBar->SetValue(percent);
}

void CImageTransferFrame::ShowMessage(const wxString& text)
{
    ShowStatus(text);
}

void CImageTransferFrame::ShowStatus(const wxString& text)
{
    if (!failureShown)
        SetStatusLine(text);
}

void CImageTransferFrame::SetStatusLine(const wxString& text)
{
    if (statusText == nullptr)
        return;
    statusText->SetLabel(text);
    FitLabels();
}

// GTK's label wraps a long text within its width but keeps the height of one
// line, so the last lines would be cut off: give each the height of the lines
// GTK makes of it and fit the window around them, growing or shrinking back.
void CImageTransferFrame::FitLabels()
{
    bool changed = false;
    for (wxStaticText* label : {statusText, logPathText}) {
        if (label == nullptr || !label->IsShown())
            continue;
        const wxSize needed(statusWidth, LabelLayout::HeightForWidth(*label, statusWidth));
        if (needed == label->GetMinSize())
            continue;
        label->SetMinSize(needed);
        changed = true;
    }
    if (changed)
        GetSizer()->SetSizeHints(this);
}

void CImageTransferFrame::ShowLogPath(const std::string& path)
{
    if (logPathText == nullptr || openLogFolderButton == nullptr)
        return;
    const bool shown = !path.empty();
    logFolder = std::filesystem::path(path).parent_path();
    logPathText->SetLabelText(wxString::FromUTF8(path));
    logPathText->Show(shown);
    openLogFolderButton->Show(shown);
    FitLabels();
    GetSizer()->SetSizeHints(this);
}

void CImageTransferFrame::ClearFailure()
{
    if (!failureShown)
        return;
    failureShown = false;
    ShowLogPath({});
    if (statusText != nullptr)
        Accessibility::SetAlert(*statusText, false);
}

void CImageTransferFrame::ShowImageVersion(const wxString& text)
{
    if (osVersionText == nullptr)
        return;
    osVersionText->SetLabel(text);
    Accessibility::SetName(*osVersionText, OSVersionName(text));
}

void CImageTransferFrame::EnableUpdate(bool enable)
{
    if (enable)
        ClearFailure();
    if (updateDone && !enable) {
        updateDone = false;
        updateButton->SetLabel("Send");
    }
    updateButton->Enable(enable);
    // Return or Space then presses it, without a Tab first.
    if (enable)
        updateButton->SetFocus();
}

void CImageTransferFrame::ShowVersionSummary(const wxString&) {}

void CImageTransferFrame::ShowMessage(TextKind kind, const wxString& text)
{
    if (kind == TextKind::Warning || kind == TextKind::Notice) {
        std::fprintf(stderr, "tessaly-os-update: %s\n", text.utf8_string().c_str());
        return;
    }
    ShowMessage(text);
}

void CImageTransferFrame::ShowStatus(TextKind kind, const wxString& text)
{
    if (kind == TextKind::Warning || kind == TextKind::Notice) {
        std::fprintf(stderr, "tessaly-os-update: %s\n", text.utf8_string().c_str());
        return;
    }
    ShowStatus(text);
}

// Each instrument plugged in is first asked for its versions: what it says
// from then on is news.
void CImageTransferFrame::StateChanged(int, int to)
{
    if (to == CUpdateEngine::AwaitOSVersion)
        ClearFailure();
}

void CImageTransferFrame::Traffic(bool, const nlohmann::ordered_json&) {}
void CImageTransferFrame::InstrumentChosen(const nlohmann::ordered_json&, const std::string&) {}
void CImageTransferFrame::Candidate(const nlohmann::ordered_json&, const std::string&) {}

void CImageTransferFrame::InstrumentsConnected(const std::string& serialNumber, size_t count)
{
    if (serialText == nullptr)
        return;
    const bool show = count > 1 && !serialNumber.empty();
    const wxString label = show ? "Serial number: " + wxString::FromUTF8(serialNumber) : wxString();
    if (show == serialText->IsShown() && label == serialText->GetLabel())
        return;
    serialText->SetLabel(label);
    serialText->Show(show);
    GetSizer()->SetSizeHints(this);
    serialText->GetParent()->Layout();
}

void CImageTransferFrame::SessionEnded(const SessionOutcome& outcome)
{
    switch (outcome.kind) {
    case SessionOutcome::Kind::Updated:
        UpdateFinished();
        break;
    case SessionOutcome::Kind::NotBack:
        // The status line says it, and the engine waits for the instrument.
        break;
    default:
        UpdateFailed(outcome);
        break;
    }
}

void CImageTransferFrame::UpdateFinished()
{
    updateButton->SetLabel("Done");
    updateDone = true;
    updateButton->Enable();
    updateButton->SetFocus();
}

void CImageTransferFrame::UpdateFailed(const SessionOutcome& outcome)
{
    // The engine takes no new update until the instrument has been replugged;
    // the button stays disabled till then, so say so under the error, and
    // where the whole story is, for the user to send.
    if (statusText == nullptr)
        return;
    wxString text = statusText->GetLabel();
    if (!outcome.reasonShown && !outcome.reason.empty())
        text += "\n" + wxString::FromUTF8(outcome.reason);
    if (!outcome.nextStepShown && !outcome.nextStep.empty())
        text += "\n" + wxString::FromUTF8(outcome.nextStep);
    if (!outcome.logPath.empty()) {
        text += "\n" + UserTexts::SessionLogHeading(outcome.logIncomplete);
        // A layout without a place for the path has it on the status line.
        if (logPathText == nullptr)
            text += "\n" + wxString::FromUTF8(outcome.logPath);
    }
    // Nothing is being written any more: a full bar would read as success.
    progressBar->SetValue(0);
    SetStatusLine(text);
    ShowLogPath(outcome.logPath);
    failureShown = true;
    // The one thing to do now is to send the log, and a screen reader says
    // what went wrong first.
    if (openLogFolderButton != nullptr && openLogFolderButton->IsShown())
        openLogFolderButton->SetFocus();
    Accessibility::SetAlert(*statusText, true);
}

void CImageTransferFrame::OnUpdateButton(wxCommandEvent&)
{
    if (updateDone) {
        Destroy();
        return;
    }
    updateButton->Disable();
    session->StartUpdate();
}

void CImageTransferFrame::OnClose(wxCloseEvent& event)
{
    // After a failed image transfer the engine still counts as busy, but
    // nothing is in progress that quitting would break.
    if (!session->IsUpdating()) {
        Destroy();
        return;
    }
    wxMessageDialog question(this, "Update is in progress. Are you sure you want to quit?", "Aurin Update Tool",
                             wxYES_NO | wxICON_QUESTION);
    switch (question.ShowModal()) {
    case wxID_YES:
        Destroy();
        break;
    case wxID_NO:
        if (event.CanVeto())
            event.Veto();
        else
            Destroy();
        break;
    default:
        break;
    }
}

// The desktop's default file manager, through xdg-open, given the folder
// as its one argument.
void CImageTransferFrame::OnOpenLogFolder(wxCommandEvent&)
{
    if (wxLaunchDefaultApplication(wxString::FromUTF8(logFolder.string())))
        return;
    wxMessageDialog problem(
        this, "No file manager could be started for the folder " + wxString::FromUTF8(logFolder.string()) + ".",
        GetTitle(), wxOK | wxICON_EXCLAMATION);
    problem.ShowModal();
}

// Its log lines go to standard output, as the driver tools' always do.
void CImageTransferFrame::OnStartupTimer(wxTimerEvent&)
{
    if (session->InstalledDriverIsOlder(DriverCheck::Log::ToStandardOutput))
        OfferDriverInstaller();
}

void CImageTransferFrame::OfferDriverInstaller()
{
    // The start's question and a refusal's can meet; one question is enough.
    if (installerLaunch.IsRunning() || driverQuestionOpen)
        return;
    wxMessageDialog question(this, UserTexts::InstallDriverQuestion(), GetTitle(), wxYES_NO | wxICON_INFORMATION);
    driverQuestionOpen = true;
    const int answer = question.ShowModal();
    driverQuestionOpen = false;
    if (answer != wxID_YES)
        return;
    // The program must hold no device while the driver is replaced.
    session->Suspend();
    RunDriverInstaller(DriverCheck::kPackagedDriverVersion);
}

// The window goes on drawing while the system asks for the password; without
// an engine there is nothing for the button to do until the installer ends.
void CImageTransferFrame::RunDriverInstaller(const std::string& version)
{
    updateButton->Disable();
    ClearFailure();
    ShowStatus(UserTexts::InstallingAccessRule());
    installerLaunch.Start(installerLauncher, version, systemRoot,
                          [this](const DriverCheck::InstallerResult& result) { OnInstallerEnded(result); });
}

// Whatever became of the installer, the window goes on as after start, and
// says how it went.
void CImageTransferFrame::OnInstallerEnded(const DriverCheck::InstallerResult& result)
{
    const bool installed = result.outcome == DriverCheck::InstallerResult::Outcome::Installed;
    accessRuleInstalled = accessRuleInstalled || installed;
    session->Resume();
    const wxString text = UserTexts::InstallerResultText(result, session->InstallRuleCommand());
    if (text.empty())
        return;
    wxMessageDialog report(this, text, GetTitle(), wxOK | (installed ? wxICON_INFORMATION : wxICON_EXCLAMATION));
    report.ShowModal();
}

void CImageTransferFrame::PermissionDenied(const std::string&)
{
    if (!accessRuleInstalled) {
        OfferDriverInstaller();
        return;
    }
    wxMessageDialog replug(this, UserTexts::AccessRuleNeedsReplug(), GetTitle(), wxOK | wxICON_INFORMATION);
    replug.ShowModal();
}

void CImageTransferFrame::InstrumentInUse()
{
    wxMessageDialog warning(this, UserTexts::AccessDeniedMessage(), UserTexts::AccessDeniedCaption(),
                            wxOK | wxICON_EXCLAMATION);
    warning.ShowModal();
}
