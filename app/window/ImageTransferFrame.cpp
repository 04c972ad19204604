#include "ImageTransferFrame.h"

#include "DialogQueue.h"
#include "GuiResources.h"
#include "WrappedText.h"
#include "XRCPanel.h"
#include "platform/resources/Resource.h"
#include "session/DriverCheck.h"
#include "session/EmbeddedImage.h"
#include "session/ProgramInfo.h"
#include "session/ResourceIds.h"
#include "session/UserTexts.h"
#include "usb/streams/USBEventTypes.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/iconbndl.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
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

}  // namespace

wxBEGIN_EVENT_TABLE(CImageTransferFrame, wxDialog)
    EVT_BUTTON(XRCID("ID_UPDATE_BUTTON"), CImageTransferFrame::OnUpdateButton)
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
    statusText = FindControl<wxStaticText>(panel, "ID_STATIC_TEXT");
    if (statusText != nullptr)
        statusWidth = statusText->GetMinSize().GetWidth();
    updateButton = FindControl<wxButton>(panel, "ID_UPDATE_BUTTON");
    progressBar = FindControl<wxGauge>(panel, "ID_PROGRESS_BAR");
    if (updateButton == nullptr || progressBar == nullptr)
        throw std::runtime_error("the window's layout lacks its button or progress bar");
    updateButton->Disable();

    buildText = FindControl<wxStaticText>(panel, "ID_APP_BUILD_STATIC_TEXT");
    if (buildText == nullptr)
        AddBuildLabelOutside(panel);
    buildText->SetLabel(wxString::Format("b%d", ProgramInfo::kBuildNumber));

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
        const auto bytes = Platform::FindResource(ResourceIds::kIconType, size);
        if (!bytes)
            continue;
        wxMemoryInputStream stream(bytes->data, bytes->size);
        const wxImage image(stream, wxBITMAP_TYPE_PNG);
        if (!image.IsOk())
            continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    if (!icons.IsEmpty())
        SetIcons(icons);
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
    FitStatusLine();
}

// GTK's label wraps a long text within its width but keeps the height of one
// line, so the last lines would be cut off: give it the lines it needs and
// fit the window around them, growing or shrinking back.
void CImageTransferFrame::FitStatusLine()
{
    const wxSize needed(statusWidth, WrappedTextHeight(*statusText, statusText->GetLabelText(), statusWidth));
    if (needed == statusText->GetMinSize())
        return;
    statusText->SetMinSize(needed);
    GetSizer()->SetSizeHints(this);
}

void CImageTransferFrame::ShowImageVersion(const wxString& text)
{
    if (osVersionText != nullptr)
        osVersionText->SetLabel(text);
}

void CImageTransferFrame::EnableUpdate(bool enable)
{
    if (enable)
        failureShown = false;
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
        failureShown = false;
}

void CImageTransferFrame::Traffic(bool, const nlohmann::ordered_json&) {}
void CImageTransferFrame::InstrumentChosen(const nlohmann::ordered_json&, const std::string&) {}
void CImageTransferFrame::Candidate(const nlohmann::ordered_json&, const std::string&) {}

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
    if (!outcome.logPath.empty())
        text += "\n" + UserTexts::SessionLogLines(outcome.logPath, outcome.logIncomplete);
    SetStatusLine(text);
    failureShown = true;
}

void CImageTransferFrame::OnUpdateButton(wxCommandEvent&)
{
    if (updateDone) {
        Destroy();
        return;
    }
    if (!WriteConfirmed())
        return;
    updateButton->Disable();
    session->StartUpdate();
}

// Going back to an older OS, or writing the same one again, is rarely meant:
// the user says so first. Any key but a deliberate Yes keeps the OS there.
bool CImageTransferFrame::WriteConfirmed()
{
    const auto& running = session->RunningOS();
    const auto& image = session->ImageOS();
    if (!running || !image)
        return true;
    const wxString question = UserTexts::WriteAnywayQuestion(session->Decision(), *running, *image);
    return question.empty() ||
           dialogs.Show(question, GetTitle(), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxID_YES;
}

void CImageTransferFrame::OnClose(wxCloseEvent& event)
{
    // After a failed image transfer the engine still counts as busy, but
    // nothing is in progress that quitting would break.
    if (!session->IsUpdating()) {
        Destroy();
        return;
    }
    // Quitting abandons the flash write and may leave the instrument without
    // an OS: only a deliberate Yes quits, never a Return, Space or Escape.
    switch (dialogs.Show("Update is in progress. Are you sure you want to quit?", "Aurin Update Tool",
                         wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION)) {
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

// Its log lines go to standard output, as the driver tools' always do.
void CImageTransferFrame::OnStartupTimer(wxTimerEvent&)
{
    if (session->InstalledDriverIsOlder(DriverCheck::Log::ToStandardOutput))
        OfferDriverInstaller();
}

void CImageTransferFrame::OfferDriverInstaller()
{
    // The start's question and a refusal's can meet; one question is enough.
    if (installerLaunch.IsRunning() || driverQuestionAsked)
        return;
    driverQuestionAsked = true;
    dialogs.ShowInTurn([this] {
        const int answer = dialogs.Show(UserTexts::InstallDriverQuestion(), GetTitle(), wxYES_NO | wxICON_INFORMATION);
        driverQuestionAsked = false;
        if (answer != wxID_YES)
            return;
        // The program must hold no device while the driver is replaced.
        session->Suspend();
        RunDriverInstaller(DriverCheck::kPackagedDriverVersion);
    });
}

// The window goes on drawing while the system asks for the password; without
// an engine there is nothing for the button to do until the installer ends.
void CImageTransferFrame::RunDriverInstaller(const std::string& version)
{
    updateButton->Disable();
    // What waits to be said of the instrument let go is out of date: the
    // rebuilt chain tells it again.
    dialogs.DropWaiting();
    failureShown = false;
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
    dialogs.ShowInTurn([this, text, installed] {
        dialogs.Show(text, GetTitle(), wxOK | (installed ? wxICON_INFORMATION : wxICON_EXCLAMATION));
    });
}

void CImageTransferFrame::PermissionDenied(const std::string&)
{
    if (!accessRuleInstalled) {
        OfferDriverInstaller();
        return;
    }
    dialogs.ShowInTurn(
        [this] { dialogs.Show(UserTexts::AccessRuleNeedsReplug(), GetTitle(), wxOK | wxICON_INFORMATION); });
}

void CImageTransferFrame::InstrumentInUse()
{
    dialogs.ShowInTurn([this] {
        dialogs.Show(UserTexts::AccessDeniedMessage(), UserTexts::AccessDeniedCaption(), wxOK | wxICON_EXCLAMATION);
    });
}
